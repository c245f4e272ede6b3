#pragma once

#include "channels/channel_hub.h"
#include "channels/host_interface.h"
#include "features/desktop/mac_desktop_system.h"
#include "host/desktop_channel.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QWidget>

#include <memory>

// The real channel between the two deliverables: the library's desktop system on the library
// end of the host's messenger, reached through the plain-function boundary, and the host's
// DesktopChannel with its notifications on the given bus.
struct HostChannel
{
    explicit HostChannel(const QDBusConnection &bus)
        : host(hub.hostEnd(), &window, bus, nullptr)
        , libraryEnd(halvestra::exportMessenger(hub.libraryEnd()))
        , library(libraryEnd)
        , events(&library, &halvestra::DesktopSystem::noticeEvent)
    {}

    QList<halvestra::DesktopNoticeEvent> noticeEvents() const
    {
        QList<halvestra::DesktopNoticeEvent> list;
        for (const QList<QVariant> &args : events)
            list.append(args.at(0).value<halvestra::DesktopNoticeEvent>());
        return list;
    }

    halvestra::ChannelHub hub;
    QWidget window;
    halvestra::DesktopChannel host;
    halvestra::HostMessengerClient libraryEnd;
    halvestra::MacDesktopSystem library;
    QSignalSpy events;
};
