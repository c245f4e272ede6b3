#pragma once

#include "app/router/location.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace halvestra {

// One resolved navigation: what a page builder and the redirects see.
struct RouteMatch
{
    QString location; // path and query as navigated ("/files/space/7?folder=3")
    QString path;     // the matched location: the path without the query
    QString pattern;  // the route's pattern; empty when no route matched
    QHash<QString, QString> params;
    QList<QPair<QString, QString>> queryItems;
    std::any extra; // the object passed along with the navigation

    QString param(const QString &name) const { return params.value(name); }
    QString queryValue(const QString &name) const;
    bool hasQueryValue(const QString &name) const;
};

// A page route. `build` makes the page as a child of `parent`; it is called only for matches
// of this route.
struct GoRoute
{
    QString path;
    std::function<QWidget *(const RouteMatch &, QWidget *parent)> build;
    // Runs after the router-wide redirect; returns a new location or none to stay.
    std::function<std::optional<QString>(const RouteMatch &)> redirect = {};
    // Pages with equal keys (and no extra) are kept across navigations; default: the path.
    std::function<QString(const RouteMatch &)> pageKey = {};
    // Inside a shell: the page opens above the shell instead of inside it.
    bool aboveShell = false;
    // Tab pages replace each other without animation.
    bool noTransition = false;
};

// The frame a shell route draws around the page of its current child route.
class ShellView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Called on every navigation inside the shell; the shell takes ownership of `page` and
    // drops the previous page unless it is the same widget.
    virtual void showPage(const RouteMatch &match, QWidget *page) = 0;
};

struct ShellRoute
{
    std::function<ShellView *(QWidget *parent)> build;
    std::vector<GoRoute> routes;
};

using RouteEntry = std::variant<GoRoute, ShellRoute>;
using RouteTable = std::vector<RouteEntry>;

// One page of the router's stack: the base entry of the last `go`, then pushed entries.
struct RouterEntry
{
    RouteMatch match;
    const GoRoute *route = nullptr; // null: the not-found (or redirect failure) page
    int shell = -1;                 // index of the shell route in the table, or -1
    bool pushed = false;
    QString pageKey;
    QString error; // why no page could be shown
    quint64 serial = 0;
};

// Declarative navigation: a table of routes, one router-wide redirect run for every navigation
// and every refresh, `go` (replace) and `push`/`pop` (stack), the visible location.
class Router : public QObject
{
    Q_OBJECT
public:
    // The router-wide redirect: a new location, or none to stay.
    using Redirect = std::function<std::optional<QString>(const RouteMatch &)>;
    static constexpr int defaultRedirectLimit = 5;

    Router(RouteTable table, QString initialLocation, Redirect redirect,
           int redirectLimit = defaultRedirectLimit, QObject *parent = nullptr);
    ~Router() override;

    // Resolves the initial location; navigations made before this are resolved by it too.
    void start();
    bool started() const { return m_started; }

    void go(const QString &location, std::any extra = {});
    void push(const QString &location, std::any extra = {});
    bool canPop() const;
    void pop();
    // Runs the redirect again on the current location (a watched state changed).
    void refresh();

    // The location of the base entry (path and query).
    QString location() const;
    // What the user sees: the topmost pushed entry, else the base entry.
    QString visibleLocation() const;
    const std::vector<RouterEntry> &entries() const { return m_entries; }
    const RouteTable &table() const { return m_table; }
    int redirectLimit() const { return m_redirectLimit; }

Q_SIGNALS:
    void changed();

private:
    enum class Kind { go, push, pop, refresh };
    RouterEntry resolve(QString location, std::any extra) const;
    RouteMatch matchOf(const QString &location, const std::any &extra, const GoRoute **route,
                       int *shell) const;
    void navigate(Kind kind, const QString &location, std::any extra);
    void apply(Kind kind, const QString &location, std::any extra);

    RouteTable m_table;
    QString m_initial;
    Redirect m_redirect;
    int m_redirectLimit;
    std::vector<RouterEntry> m_entries;
    quint64 m_serial = 0;
    bool m_started = false;
    bool m_busy = false;
    struct Pending
    {
        Kind kind;
        QString location;
        std::any extra;
    };
    std::vector<Pending> m_pending;
};

} // namespace halvestra
