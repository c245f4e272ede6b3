/*
 * Declares a bar whose height depends on its width, so a caller that sizes it should ask
 * heightForWidth for the width it will really use.
 */
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <any>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace halvestra {

struct PbxTheme;
class PbxSnack;

// The floating snack bar on the brand surface.
class PbxSnack : public QWidget
{
    Q_OBJECT
public:
    PbxSnack(const QString &text, const QString &actionLabel, std::function<void()> onAction,
             QWidget *parent);
    QString text() const { return m_text; }
    // Null when the snack was built with an empty action label. The snack is the button's parent
    // and deletes it.
    class PbxButton *actionButton() const { return m_action; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void actionPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_text;
    class PbxText *m_label;
    class PbxButton *m_action = nullptr;
};

} // namespace halvestra
