#pragma once

#include "runtime/providers/provider_container.h"

#include <QObject>
#include <QString>

#include <memory>

namespace halvestra {

// Places below the app ask the router to show a location through this; the app's router follows
// every request for the whole run.
class RouteRequests : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Replaces the location, as a tap on a tab does.
    void go(const QString &location) { Q_EMIT goRequested(location); }

Q_SIGNALS:
    void goRequested(const QString &location);
};

extern const Provider<std::shared_ptr<RouteRequests>> routeRequestsProvider;

} // namespace halvestra
