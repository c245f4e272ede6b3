/*
 * Turns locations into a stack of resolved entries. A call such as go or push ends in navigate,
 * which runs one operation at a time and queues those made meanwhile; apply resolves the location
 * through matchOf and the redirects, changes the stack and emits changed. The first entry is the
 * base, the rest are pushed on top of it. Entries point to routes inside m_table, so the table
 * must stay unchanged while they exist.
 */
#include "app/router/router.h"

#include <QSet>

namespace halvestra {

// The first item wins when a name is repeated: with a=1 and a=2 the value is 1.
QString RouteMatch::queryValue(const QString &name) const
{
    for (const auto &item : queryItems)
        if (item.first == name)
            return item.second;
    return {};
}

bool RouteMatch::hasQueryValue(const QString &name) const
{
    for (const auto &item : queryItems)
        if (item.first == name)
            return true;
    return false;
}

Router::Router(RouteTable table, QString initialLocation, Redirect redirect, int redirectLimit,
               QObject *parent)
    : QObject(parent)
    , m_table(std::move(table))
    , m_initial(std::move(initialLocation))
    , m_redirect(std::move(redirect))
    , m_redirectLimit(redirectLimit)
{}

Router::~Router() = default;

void Router::start()
{
    if (m_started)
        return;
    // Set before navigating, so a go made from a changed handler navigates instead of only
    // replacing m_initial.
    m_started = true;
    navigate(Kind::go, m_initial, {});
}

void Router::go(const QString &location, std::any extra)
{
    if (!m_started) {
        m_initial = location;
        return;
    }
    navigate(Kind::go, location, std::move(extra));
}

void Router::push(const QString &location, std::any extra)
{
    if (!m_started) {
        m_initial = location;
        return;
    }
    navigate(Kind::push, location, std::move(extra));
}

bool Router::canPop() const
{
    return m_entries.size() > 1;
}

void Router::pop()
{
    if (canPop())
        navigate(Kind::pop, {}, {});
}

void Router::refresh()
{
    if (!m_started || m_entries.empty())
        return;
    navigate(Kind::refresh, {}, {});
}

QString Router::location() const
{
    return m_entries.empty() ? m_initial : m_entries.front().match.location;
}

QString Router::visibleLocation() const
{
    return m_entries.empty() ? m_initial : m_entries.back().match.location;
}

// The table is searched in order and the first matching pattern wins, so a specific route must
// stand before a general one that also fits. With no match, route stays null and shell -1, but
// path, query and extra are still filled in for the redirects and the error page.
RouteMatch Router::matchOf(const QString &location, const std::any &extra, const GoRoute **route,
                           int *shell) const
{
    const ParsedLocation parsed = parseLocation(location);
    RouteMatch match;
    match.location = parsed.query.isEmpty() ? parsed.path : parsed.path + u'?' + parsed.query;
    match.path = parsed.path;
    match.queryItems = parsed.queryItems;
    match.extra = extra;
    *route = nullptr;
    *shell = -1;
    auto tryRoute = [&](const GoRoute &candidate) {
        auto params = matchPathPattern(candidate.path, parsed.path);
        if (!params)
            return false;
        match.pattern = candidate.path;
        match.params = std::move(*params);
        *route = &candidate;
        return true;
    };
    for (int i = 0; i < int(m_table.size()); ++i) {
        if (const auto *page = std::get_if<GoRoute>(&m_table[i])) {
            if (tryRoute(*page))
                return match;
        } else {
            for (const GoRoute &child : std::get<ShellRoute>(m_table[i]).routes) {
                if (tryRoute(child)) {
                    *shell = i;
                    return match;
                }
            }
        }
    }
    return match;
}

RouterEntry Router::resolve(QString location, std::any extra) const
{
    // The redirect sees the path without the query; "stay" is none or the same location.
    auto isStay = [](const std::optional<QString> &next, const RouteMatch &m) {
        return !next || *next == m.path || *next == m.location;
    };
    // Holds paths without queries, so being sent from /a to /b and then back to /a?x=1 counts as a
    // loop.
    QSet<QString> seen;
    int redirects = 0;
    while (true) {
        RouterEntry entry;
        entry.match = matchOf(location, extra, &entry.route, &entry.shell);
        seen.insert(entry.match.path);

        std::optional<QString> next;
        if (m_redirect)
            next = m_redirect(entry.match);
        // The route's own redirect is asked only once the router-wide one has settled on this
        // location. If it moves on, both are asked again for the new one.
        if (isStay(next, entry.match) && entry.route && entry.route->redirect)
            next = entry.route->redirect(entry.match);

        if (isStay(next, entry.match)) {
            if (!entry.route)
                entry.error = QStringLiteral("No page for %1").arg(entry.match.location);
            entry.pageKey = entry.route && entry.route->pageKey ? entry.route->pageKey(entry.match)
                                                                : entry.match.path;
            return entry;
        }
        ++redirects;
        const QString nextPath = parseLocation(*next).path;
        QString failure;
        // With a limit of 5 the fifth redirect is still followed and the sixth fails.
        if (redirects > m_redirectLimit)
            failure = QStringLiteral("Too many redirects (more than %1), last to %2")
                          .arg(m_redirectLimit)
                          .arg(*next);
        else if (seen.contains(nextPath))
            failure = QStringLiteral("Redirect loop at %1").arg(*next);
        if (!failure.isEmpty()) {
            RouterEntry failed;
            failed.match = entry.match;
            failed.match.pattern.clear();
            failed.route = nullptr;
            failed.shell = -1;
            failed.error = failure;
            failed.pageKey = entry.match.path;
            return failed;
        }
        location = *next;
    }
}

// A handler of changed may navigate again. Its request waits in m_pending until the running apply
// has returned, so the stack isn't altered in the middle of an emit, and requests run in the order
// they were made.
void Router::navigate(Kind kind, const QString &location, std::any extra)
{
    if (m_busy) {
        m_pending.push_back({kind, location, std::move(extra)});
        return;
    }
    m_busy = true;
    apply(kind, location, std::move(extra));
    while (!m_pending.empty()) {
        Pending next = std::move(m_pending.front());
        m_pending.erase(m_pending.begin());
        apply(next.kind, next.location, std::move(next.extra));
    }
    m_busy = false;
}

void Router::apply(Kind kind, const QString &location, std::any extra)
{
    if (kind == Kind::pop) {
        // Checked again because the stack may have shrunk while the pop waited: of two pops queued
        // on two entries, the second does nothing.
        if (!canPop())
            return;
        m_entries.pop_back();
        Q_EMIT changed();
        return;
    }
    if (kind == Kind::refresh) {
        if (m_entries.empty())
            return;
        // Only the base is resolved again. If it now leads elsewhere, the new entry replaces the
        // whole stack, pushed pages included.
        const RouterEntry &base = m_entries.front();
        RouterEntry again = resolve(base.match.location, base.match.extra);
        if (again.match.location == base.match.location && again.route == base.route &&
            again.error == base.error) {
            return; // stays: the stack and its pages are kept
        }
        again.serial = ++m_serial;
        m_entries = {std::move(again)};
        Q_EMIT changed();
        return;
    }
    RouterEntry entry = resolve(location, std::move(extra));
    // Every resolved navigation gets a new serial, even to the same location, so RouterView then
    // decides by route, key and extra whether to keep the page.
    entry.serial = ++m_serial;
    if (kind == Kind::push && !m_entries.empty()) {
        entry.pushed = true;
        m_entries.push_back(std::move(entry));
    } else {
        m_entries = {std::move(entry)};
    }
    Q_EMIT changed();
}

} // namespace halvestra
