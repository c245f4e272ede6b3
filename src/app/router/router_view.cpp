/*
 * Mirrors the router's entries as widgets in a stacked layout. Each changed signal runs sync,
 * which compares the entries with m_built by position, keeps, refills or builds a widget for each,
 * removes what is left over and raises the last one. In a Built record, top and page are the same
 * widget unless a shell surrounds the page.
 */
#include "app/router/router_view.h"

#include "app/router/not_found_page.h"
#include "app/router/router.h"

#include <QStackedLayout>

namespace halvestra {

RouterView::RouterView(Router *router, QWidget *parent)
    : QWidget(parent)
    , m_router(router)
    , m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    connect(router, &Router::changed, this, &RouterView::sync);
    sync();
}

RouterView::~RouterView() = default;

void RouterView::rebuildAll()
{
    // Deleting a shell also deletes the page inside it, its child. Clearing m_built then leaves
    // sync nothing to reuse, so the pages are built anew.
    for (Built &built : m_built)
        delete built.top.data();
    m_built.clear();
    sync();
}

QWidget *RouterView::visiblePage() const
{
    return m_built.empty() ? nullptr : m_built.back().page.data();
}

ShellView *RouterView::visibleShell() const
{
    if (m_built.empty() || m_built.back().top == m_built.back().page)
        return nullptr;
    return qobject_cast<ShellView *>(m_built.back().top.data());
}

QWidget *RouterView::buildPage(const RouterEntry &entry, QWidget *parent)
{
    if (!entry.route || !entry.route->build)
        return new NotFoundPage(entry.match.location, entry.error, parent);
    return entry.route->build(entry.match, parent);
}

void RouterView::sync()
{
    if (!m_router)
        return;
    const std::vector<RouterEntry> &entries = m_router->entries();
    std::vector<Built> next;
    next.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const RouterEntry &entry = entries[i];
        const bool inShell = entry.shell >= 0 && entry.route && !entry.route->aboveShell;
        Built *old = i < m_built.size() ? &m_built[i] : nullptr;
        // An equal serial means the very same entry, for example the base after a pop. After a new
        // navigation the page is kept only with the same route and key and no extra on either
        // side, because a page receives its extra when it is built.
        const bool samePage = old && old->page &&
                              (old->serial == entry.serial ||
                               (old->route == entry.route && old->key == entry.pageKey &&
                                !old->hadExtra && !entry.match.extra.has_value()));
        const int shellIndex = inShell ? entry.shell : -1;
        Built built;
        built.serial = entry.serial;
        built.route = entry.route;
        built.key = entry.pageKey;
        built.hadExtra = entry.match.extra.has_value();
        built.shell = shellIndex;
        if (samePage && old->shell == shellIndex) {
            built.top = old->top;
            built.page = old->page;
            // showPage runs even for a kept page, so the shell hears of the new match.
            if (auto *shell = qobject_cast<ShellView *>(built.top.data()))
                shell->showPage(entry.match, built.page);
            // Clearing the old record keeps the cleanup loop below from deleting widgets that
            // moved to the new one.
            old->top = nullptr;
            old->page = nullptr;
        } else if (inShell && old && old->shell == shellIndex && old->top != old->page) {
            // Same shell, new child page: the shell stays, the page inside it changes.
            auto *shell = qobject_cast<ShellView *>(old->top.data());
            built.top = shell;
            built.page = buildPage(entry, shell);
            shell->showPage(entry.match, built.page);
            old->top = nullptr;
            old->page = nullptr;
        } else if (inShell) {
            // Reuse goes by position in the stack, so an entry pushed into the same shell route as
            // the base gets a shell of its own.
            const auto &shellRoute = std::get<ShellRoute>(m_router->table()[entry.shell]);
            ShellView *shell = shellRoute.build(this);
            built.top = shell;
            built.page = buildPage(entry, shell);
            shell->showPage(entry.match, built.page);
            m_stack->addWidget(shell);
        } else {
            built.page = buildPage(entry, this);
            built.top = built.page;
        }
        if (built.top && m_stack->indexOf(built.top) < 0)
            m_stack->addWidget(built.top);
        next.push_back(std::move(built));
    }
    for (Built &stale : m_built)
        if (stale.top) {
            m_stack->removeWidget(stale.top);
            stale.top->hide();
            // Deferred, because sync may be running inside a handler of the page being removed.
            stale.top->deleteLater();
        }
    m_built = std::move(next);
    if (!m_built.empty() && m_built.back().top)
        m_stack->setCurrentWidget(m_built.back().top);
    Q_EMIT pageShown();
}

} // namespace halvestra
