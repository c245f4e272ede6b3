#pragma once

#include "features/desktop/desktop_notice.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace halvestra {

// The one seam through which the desktop app reaches the operating system for everything but
// window control: notices and the answers to them, attention, opening files, launch at login.
class DesktopSystem : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopSystem() override;

    // Makes notices possible; true when they may be shown.
    virtual QCoro::Task<bool> prepareNotices() = 0;
    // Posts the notice, replacing one with the same id.
    virtual QCoro::Task<void> showNotice(DesktopNotice notice) = 0;
    // Withdraws the notice with this id, shown or pending.
    virtual QCoro::Task<void> closeNotice(QString id) = 0;
    // True starts drawing the user's attention to the app, false stops.
    virtual QCoro::Task<void> requestAttention(bool on) = 0;
    // Opens a local file with its default application; true when the system accepted it.
    virtual QCoro::Task<bool> openFile(QString path) = 0;
    // Whether the app starts at login; nullopt when the system cannot tell.
    virtual QCoro::Task<std::optional<bool>> launchAtLogin() = 0;
    // Registers or unregisters; true on success.
    virtual QCoro::Task<bool> setLaunchAtLogin(bool enabled) = 0;

Q_SIGNALS:
    // The broadcast stream of the user's clicks on notices: nobody listening, the event is lost.
    void noticeEvent(const halvestra::DesktopNoticeEvent &event);
};

// The desktop system of this run, made on first read and kept for the whole run. Every system
// gets the channel client for now: its host answers with this machine's own services.
extern const Provider<std::shared_ptr<DesktopSystem>> desktopSystemProvider;

} // namespace halvestra
