#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;

namespace halvestra {

// The compact desktop search field: 36 high on the muted fill with a search glyph; every edit
// reports the whole text, and nothing sets the text from outside.
class DesktopSearchField : public QWidget
{
    Q_OBJECT
public:
    static constexpr int fieldHeight = 36;

    DesktopSearchField(const QString &hint, std::function<void(const QString &)> onChanged,
                       QWidget *parent = nullptr);
    QString text() const;
    QLineEdit *edit() const { return m_edit; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void syncLook();

    QLineEdit *m_edit;
};

} // namespace halvestra
