#pragma once

#include "design/pbx_snack.h"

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

class PbxOverlayRoute;
struct PbxTheme;

// Schedules a callback after a delay and returns a function that cancels it. The snack's clock;
// tests give a manual one.
using PbxScheduler =
    std::function<std::function<void()>(std::chrono::milliseconds, std::function<void()>)>;
// Real timers owned by `owner`: a callback still pending when the owner goes goes with it.
PbxScheduler pbxTimerScheduler(QObject *owner);

// The layer above a window's content that holds menus, dialogs, sheets and the snack.
class PbxOverlayLayer : public QWidget
{
    Q_OBJECT
public:
    // The layer of the context's window, made on first use.
    static PbxOverlayLayer *of(QWidget *context);

    QList<PbxOverlayRoute *> routes() const;
    PbxOverlayRoute *topRoute() const;
    void adopt(PbxOverlayRoute *route);

    // Shows a snack, replacing the visible one at once.
    void showSnack(const QString &text, const QString &actionLabel, std::function<void()> onAction);
    // Shows a snack without an action after the visible one has gone.
    void queueSnack(const QString &text);
    PbxSnack *snack() const { return m_snack; }
    int queuedSnacks() const { return int(m_queue.size()); }
    void setScheduler(PbxScheduler scheduler) { m_scheduler = std::move(scheduler); }
    static constexpr std::chrono::milliseconds snackDuration{4000};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PbxOverlayLayer(QWidget *window);
    void sync();

    void snackGone();

    QPointer<PbxSnack> m_snack;
    QStringList m_queue;
    std::function<void()> m_cancelSnackTimer;
    PbxScheduler m_scheduler;
};

} // namespace halvestra
