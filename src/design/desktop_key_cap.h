#pragma once

#include <QWidget>

namespace halvestra {

// One key of a shortcut as a small raised cap: "Ctrl", "K", "Esc".
class DesktopKeyCap : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopKeyCap(const QString &label, QWidget *parent = nullptr);
    const QString &label() const { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
};

} // namespace halvestra
