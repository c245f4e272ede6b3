#pragma once

#include "runtime/providers/provider_container.h"

#include <QObject>
#include <QString>

#include <any>
#include <functional>
#include <memory>

namespace halvestra {

// Screens and places below the app ask the router for locations through this (names and
// builders in `routes.h`); the app's router follows every request for the whole run and keeps
// `canPop` true while a pushed page can be left.
class RouteRequests : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Replaces the location, as a tap on a tab does.
    void go(const QString &location) { Q_EMIT goRequested(location); }
    // Opens `location` above the current page; `extra` travels with it to the page.
    void push(const QString &location, std::any extra = {})
    {
        Q_EMIT pushRequested(location, std::move(extra));
    }
    // Leaves the topmost pushed page; nothing happens when there is none.
    void pop() { Q_EMIT popRequested(); }
    // Leaves the topmost pushed page, or goes to `fallback` when there is none.
    void popOr(const QString &fallback)
    {
        if (m_canPop)
            pop();
        else
            go(fallback);
    }
    // The topmost pushed page gives way to `location` (pushed on the base page if none was).
    void replace(const QString &location, std::any extra = {})
    {
        if (m_canPop)
            pop();
        push(location, std::move(extra));
    }

    bool canPop() const { return m_canPop; }
    // The router's fact, told on each of its changes.
    void setCanPop(bool canPop) { m_canPop = canPop; }

Q_SIGNALS:
    void goRequested(const QString &location);
    void pushRequested(const QString &location, const std::any &extra);
    void popRequested();

private:
    bool m_canPop = false;
};

extern const Provider<std::shared_ptr<RouteRequests>> routeRequestsProvider;

// An action (a tap) that replaces the location while the container lives.
std::function<void()> goTo(ProviderContainer &container, QString location);
// The back action of a page: leaves it while it is pushed; none when nothing is below it.
std::function<void()> backAction(ProviderContainer &container);

} // namespace halvestra
