#pragma once

#include <QPointer>
#include <QWidget>

namespace halvestra {

// The application's request for the user's attention, drawn on the main window (the window
// manager's urgency mark). At most one request is pending at a time.
class WindowAttention
{
public:
    explicit WindowAttention(QWidget *window);

    // true starts a request unless one is pending; anything else cancels the pending one.
    void request(bool on);
    bool pending() const { return m_pending; }

private:
    QPointer<QWidget> m_window;
    bool m_pending = false;
};

} // namespace halvestra
