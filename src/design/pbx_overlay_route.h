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

// What a route ends with: a value, or nothing when it was dismissed.
struct PbxRouteOutcome
{
    bool done = false;
    std::optional<std::any> value;
    std::coroutine_handle<> waiter;
};

// co_await on a route's result. The awaiting coroutine resumes on a later turn of the event loop,
// after the route has left the screen; no nested event loop runs meanwhile.
struct PbxRouteAwaiter
{
    std::shared_ptr<PbxRouteOutcome> outcome;
    bool await_ready() const noexcept { return outcome->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { outcome->waiter = h; }
    std::optional<std::any> await_resume() const { return outcome->value; }
};

// One modal layer over the window: a barrier (tinted or clear) and its content. Clicking the
// barrier or pressing Escape dismisses it when it is dismissible.
class PbxOverlayRoute : public QWidget
{
    Q_OBJECT
public:
    explicit PbxOverlayRoute(QWidget *layer);
    ~PbxOverlayRoute() override;

    // Closes with a value (or with nothing) and leaves the screen.
    void close(std::optional<std::any> value);
    void dismiss() { close(std::nullopt); }
    bool isClosed() const { return m_outcome->done; }
    PbxRouteAwaiter result() const { return PbxRouteAwaiter{m_outcome}; }

    void setBarrier(std::function<QColor(const PbxTheme &)> color) { m_barrier = std::move(color); }
    void setDismissible(bool on) { m_dismissible = on; }
    // The content; clicks outside it reach the barrier.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

Q_SIGNALS:
    void closed();

protected:
    // Places the content inside the route's rectangle.
    virtual void placeContent();
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab cycles inside the route: the page underneath is not reachable while it is open.
    bool focusNextPrevChild(bool next) override;

private:
    std::shared_ptr<PbxRouteOutcome> m_outcome;
    std::function<QColor(const PbxTheme &)> m_barrier;
    bool m_dismissible = true;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_previousFocus;
};

// The index a route of choices closed with, or none when it was dismissed.
std::optional<int> pbxChosenIndex(const std::optional<std::any> &result);

} // namespace halvestra
