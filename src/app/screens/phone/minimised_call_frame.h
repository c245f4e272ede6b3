#pragma once

#include <QWidget>

namespace halvestra {

// The frame around every page on a phone. For now it holds the page alone; the call strip
// shown while a call is minimised arrives with telephony.
class MinimisedCallFrame : public QWidget
{
    Q_OBJECT
public:
    explicit MinimisedCallFrame(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }

private:
    QWidget *m_child;
};

} // namespace halvestra
