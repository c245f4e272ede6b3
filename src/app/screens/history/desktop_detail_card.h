#pragma once

#include <QWidget>

class QVBoxLayout;

namespace halvestra {

// A titled panel of the call detail page: the heading above its content, on a panel rounded 16
// with a thin border.
class DesktopDetailCard : public QWidget
{
    Q_OBJECT
public:
    DesktopDetailCard(const QString &title, QWidget *parent = nullptr);
    QVBoxLayout *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_content;
};

} // namespace halvestra
