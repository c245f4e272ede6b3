#pragma once

#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace halvestra {

class BinaryMessenger;
class MethodChannel;

// The one seam through which the desktop app reaches the operating system for what is not
// window control. Launch at login is here now; notices, attention and opening files join it.
class DesktopSystem : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopSystem() override;

    // Whether the app is registered to start at login; none when the system cannot tell.
    virtual QCoro::Task<std::optional<bool>> launchAtLogin() = 0;
    // Registers or unregisters; true on success.
    virtual QCoro::Task<bool> setLaunchAtLogin(bool enabled) = 0;
};

// The client of the native host's desktop channel ("io.tamor.halvestra/desktop"). Failures of
// the channel reach the caller unchanged; null replies read as the protocol says.
class MacDesktopSystem final : public DesktopSystem
{
    Q_OBJECT
public:
    // Without a messenger (no native host) every call fails as a missing service would.
    explicit MacDesktopSystem(BinaryMessenger *messenger);
    ~MacDesktopSystem() override;

    QCoro::Task<std::optional<bool>> launchAtLogin() override;
    QCoro::Task<bool> setLaunchAtLogin(bool enabled) override;

private:
    std::unique_ptr<MethodChannel> m_channel;
};

// Made on first read and kept for the run. On Linux the native host serves the desktop channel,
// so this is the channel client.
extern const Provider<std::shared_ptr<DesktopSystem>> desktopSystemProvider;

} // namespace halvestra
