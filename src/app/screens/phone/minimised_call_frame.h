#pragma once

#include <QWidget>

namespace halvestra {

class CallStrip;
class ProviderContainer;

// The frame around every page on a phone: while the call screen is minimised a call strip sits
// above the page. The page itself stays the same widget, so it keeps its state while the strip
// comes and goes.
class MinimisedCallFrame : public QWidget
{
    Q_OBJECT
public:
    MinimisedCallFrame(ProviderContainer &container, QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    CallStrip *strip() const { return m_strip; }

private:
    void follow(bool minimised);

    ProviderContainer &m_container;
    QWidget *m_child;
    CallStrip *m_strip = nullptr;
};

} // namespace halvestra
