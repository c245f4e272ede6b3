/*
 * Tests the router and its view with a small route table whose pages are plain labels and with
 * redirects written by each test. A location is matched to a route, may be redirected, and ends as
 * an entry on a stack; the view then shows the page of the top entry, inside the shell where the
 * route belongs there. Each test that builds a router calls start() before it reads a location or
 * attaches a view.
 */
#include "app/router/location.h"
#include "app/router/not_found_page.h"
#include "app/router/router.h"
#include "app/router/router_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QStackedLayout>

#include <QPointer>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// The label carries two marks: its text is the full location and its object name the pattern. A
// test can thus tell the route "/chat/c/:id" from the address "/chat/c/5" it was opened with.
GoRoute page(const QString &path)
{
    GoRoute r;
    r.path = path;
    r.build = [](const RouteMatch &m, QWidget *parent) -> QWidget * {
        auto *label = new QLabel(m.location, parent);
        label->setObjectName(m.pattern);
        return label;
    };
    return r;
}

class TestShell : public ShellView
{
public:
    using ShellView::ShellView;
    void showPage(const RouteMatch &match, QWidget *p) override
    {
        locations.append(match.location);
        // The same page may be handed over again and must not be deleted then. One destroyed
        // elsewhere reads as null through the QPointer, so it is not deleted twice.
        if (current && current != p)
            delete current;
        current = p;
        p->setParent(this);
    }
    QStringList locations;
    QPointer<QWidget> current;
};

// Has routes outside the shell, inside it, and declared inside but shown above it. The order
// counts: a test expects the shell at index 3, so further routes belong after it.
RouteTable table()
{
    ShellRoute shell;
    shell.build = [](QWidget *parent) -> ShellView * { return new TestShell(parent); };
    GoRoute detail = page(QStringLiteral("/chat/c/:id"));
    detail.aboveShell = true;
    shell.routes = {page(QStringLiteral("/chat")), detail, page(QStringLiteral("/history")),
                    page(QStringLiteral("/files/space/:spaceId"))};
    return {page(QStringLiteral("/splash")), page(QStringLiteral("/connect")),
            page(QStringLiteral("/chat/c/:id/thread/:rootId")), shell};
}

} // namespace

// A trailing slash is ignored, yet a parameter must not be empty: "/history/" matches and
// "/chat/c/" does not. Segments are compared whole, which rules out "/historyx".
TEST(RouterPatterns, ParamsQueryAndSegments)
{
    struct Case
    {
        const char *pattern;
        const char *path;
        bool matches;
        QHash<QString, QString> params;
    };
    const Case cases[] = {
        {"/history", "/history", true, {}},
        {"/history", "/history/", true, {}},
        {"/history", "/historyx", false, {}},
        {"/history", "/history/1", false, {}},
        {"/chat/c/:id", "/chat/c/42", true, {{"id", "42"}}},
        {"/chat/c/:id", "/chat/c/", false, {}},
        {"/chat/c/:id", "/chat/c/a%20b", true, {{"id", "a b"}}},
        {"/chat/c/:id/thread/:rootId", "/chat/c/7/thread/9", true, {{"id", "7"}, {"rootId", "9"}}},
        {"/chat/c/:id/thread/:rootId", "/chat/c/7/thread", false, {}},
        {"/", "/", true, {}},
    };
    for (const Case &c : cases) {
        auto got = matchPathPattern(QString::fromUtf8(c.pattern), QString::fromUtf8(c.path));
        EXPECT_EQ(got.has_value(), c.matches) << c.pattern << " " << c.path;
        if (got && c.matches) {
            EXPECT_EQ(*got, c.params) << c.pattern << " " << c.path;
        }
    }

    // The query has to be split at "&" before it is decoded; decoded first, "x=a%26b" would fall
    // apart into "x=a" and "b". A name without "=" still counts as present.
    const ParsedLocation l = parseLocation(QStringLiteral("/files/space/7?folder=3&x=a%26b&flag"));
    EXPECT_EQ(l.path, QStringLiteral("/files/space/7"));
    EXPECT_EQ(l.query, QStringLiteral("folder=3&x=a%26b&flag"));
    EXPECT_EQ(l.queryValue(QStringLiteral("folder")), QStringLiteral("3"));
    EXPECT_EQ(l.queryValue(QStringLiteral("x")), QStringLiteral("a&b"));
    EXPECT_TRUE(l.hasQueryValue(QStringLiteral("flag")));
    EXPECT_FALSE(l.hasQueryValue(QStringLiteral("y")));
}

TEST(Router, GoResolvesParamsQueryAndExtra)
{
    Router router(table(), QStringLiteral("/splash"), {});
    router.start();
    EXPECT_EQ(router.location(), QStringLiteral("/splash"));

    router.go(QStringLiteral("/files/space/s1?folder=f2"), 3);
    const RouterEntry &e = router.entries().back();
    EXPECT_EQ(e.match.pattern, QStringLiteral("/files/space/:spaceId"));
    EXPECT_EQ(e.match.param(QStringLiteral("spaceId")), QStringLiteral("s1"));
    EXPECT_EQ(e.match.queryValue(QStringLiteral("folder")), QStringLiteral("f2"));
    EXPECT_EQ(e.match.path, QStringLiteral("/files/space/s1"));
    EXPECT_EQ(router.location(), QStringLiteral("/files/space/s1?folder=f2"));
    ASSERT_TRUE(e.match.extra.has_value());
    EXPECT_EQ(std::any_cast<int>(e.match.extra), 3);
    // The place of the shell in table(), after splash at 0, connect at 1 and the thread at 2. It
    // equals the extra only by chance.
    EXPECT_EQ(e.shell, 3);
}

// A push leaves location() with the page underneath, while visibleLocation() follows the top of
// the stack.
TEST(Router, PushPopAndVisibleLocation)
{
    Router router(table(), QStringLiteral("/history"), {});
    router.start();
    router.push(QStringLiteral("/chat/c/1?x=1"));
    EXPECT_EQ(router.location(), QStringLiteral("/history"));
    EXPECT_EQ(router.visibleLocation(), QStringLiteral("/chat/c/1?x=1"));
    EXPECT_TRUE(router.entries().back().pushed);
    ASSERT_TRUE(router.canPop());
    router.pop();
    EXPECT_EQ(router.visibleLocation(), QStringLiteral("/history"));
    EXPECT_FALSE(router.canPop());
    router.pop(); // nothing left to pop: stays
    EXPECT_EQ(router.visibleLocation(), QStringLiteral("/history"));

    router.push(QStringLiteral("/chat/c/2"));
    router.go(QStringLiteral("/chat")); // go replaces the whole stack
    EXPECT_EQ(router.entries().size(), 1u);
    EXPECT_EQ(router.visibleLocation(), QStringLiteral("/chat"));
}

TEST(Router, NotFoundKeepsLocationAndShowsThePage)
{
    Router router(table(), QStringLiteral("/nowhere?a=1"), {});
    router.start();
    ASSERT_EQ(router.entries().size(), 1u);
    // An unknown location still gets an entry, but with a null route, so code that reads the route
    // has to check it first.
    EXPECT_EQ(router.entries().front().route, nullptr);
    EXPECT_EQ(router.location(), QStringLiteral("/nowhere?a=1"));
    RouterView view(&router);
    auto *notFound = qobject_cast<NotFoundPage *>(view.visiblePage());
    ASSERT_NE(notFound, nullptr);
    EXPECT_EQ(notFound->location(), QStringLiteral("/nowhere?a=1"));
}

TEST(Router, RedirectChainsUpToTheLimitAndNoFurther)
{
    // "/r0" -> "/r1" -> ... -> "/rN" -> "/connect": N+1 redirects in a row.
    for (int hops : {4, 5, 6}) {
        RouteTable routes = table();
        for (int i = 0; i <= hops; ++i)
            routes.push_back(page(QStringLiteral("/r%1").arg(i)));
        // With hops at 4 the path runs r0, r1, r2, r3, r4 and then "/connect", which makes five
        // redirects. "/connect" does not start with "/r", so the empty answer there ends the
        // chain.
        Router router(std::move(routes), QStringLiteral("/r0"), [hops](const RouteMatch &m) {
            if (!m.path.startsWith(u"/r"))
                return std::optional<QString>();
            const int i = m.path.mid(2).toInt();
            return std::optional<QString>(i < hops ? QStringLiteral("/r%1").arg(i + 1)
                                                   : QStringLiteral("/connect"));
        });
        router.start();
        const RouterEntry &e = router.entries().front();
        if (hops + 1 <= Router::defaultRedirectLimit) {
            EXPECT_EQ(router.location(), QStringLiteral("/connect")) << hops;
            EXPECT_TRUE(e.error.isEmpty());
        } else {
            // Past the limit the entry has no route and carries the reason, instead of settling on
            // the page reached so far.
            EXPECT_EQ(e.route, nullptr) << hops;
            EXPECT_TRUE(e.error.contains(QStringLiteral("Too many redirects")))
                << e.error.toStdString();
        }
    }
}

TEST(Router, RedirectLoopIsReportedNotFollowed)
{
    int calls = 0;
    Router router(table(), QStringLiteral("/splash"), [&calls](const RouteMatch &m) {
        ++calls;
        return std::optional<QString>(m.path == u"/splash" ? QStringLiteral("/connect")
                                                           : QStringLiteral("/splash"));
    });
    router.start();
    EXPECT_EQ(router.entries().front().route, nullptr);
    EXPECT_TRUE(router.entries().front().error.contains(QStringLiteral("loop")));
    // One call for "/splash" and one for "/connect" lead back to the start; the bound allows one
    // more and no further circling.
    EXPECT_LE(calls, 3);
}

TEST(Router, RedirectSeesPathWithoutQueryAndKeepsExtra)
{
    QStringList seen;
    Router router(table(), QStringLiteral("/splash"), [&seen](const RouteMatch &m) {
        seen.append(m.path);
        if (m.path == u"/chat")
            return std::optional<QString>(QStringLiteral("/history?from=chat"));
        return std::optional<QString>();
    });
    router.start();
    router.go(QStringLiteral("/chat?q=1"), QStringLiteral("payload"));
    // The first element comes from start() on "/splash" and is dropped. The redirect's target
    // replaces the whole location, so q=1 is gone, while the extra travels on.
    EXPECT_EQ(seen.mid(1), (QStringList{"/chat", "/history"}));
    EXPECT_EQ(router.location(), QStringLiteral("/history?from=chat"));
    EXPECT_EQ(std::any_cast<QString>(router.entries().front().match.extra),
              QStringLiteral("payload"));
}

// The router-wide redirect is empty here, so the route alone decides. It sees the extra in the
// match and can refuse or open the same location.
TEST(Router, RouteLevelRedirectRunsAfterTheRouterWide)
{
    RouteTable routes = table();
    GoRoute login = page(QStringLiteral("/login"));
    login.redirect = [](const RouteMatch &m) {
        return m.extra.has_value() ? std::optional<QString>() : QStringLiteral("/connect");
    };
    routes.push_back(login);
    Router router(std::move(routes), QStringLiteral("/splash"), {});
    router.start();
    router.go(QStringLiteral("/login"));
    EXPECT_EQ(router.location(), QStringLiteral("/connect"));
    router.go(QStringLiteral("/login"), 1);
    EXPECT_EQ(router.location(), QStringLiteral("/login"));
}

TEST(Router, RefreshReRunsTheRedirectAndKeepsPagesWhenItStays)
{
    bool signedIn = false;
    Router router(table(), QStringLiteral("/history"), [&signedIn](const RouteMatch &m) {
        if (!signedIn && m.path != u"/connect")
            return std::optional<QString>(QStringLiteral("/connect"));
        if (signedIn && m.path == u"/connect")
            return std::optional<QString>(QStringLiteral("/history"));
        return std::optional<QString>();
    });
    int changes = 0;
    // Connected before start(), so the first settled location is counted. That is the 1 expected
    // below: the redirect from "/history" to "/connect" adds no signal of its own.
    QObject::connect(&router, &Router::changed, [&changes] { ++changes; });
    router.start();
    EXPECT_EQ(router.location(), QStringLiteral("/connect"));
    RouterView view(&router);
    QWidget *before = view.visiblePage();

    router.refresh(); // nothing changed: no new page, no signal
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(view.visiblePage(), before);

    signedIn = true;
    router.refresh();
    EXPECT_EQ(router.location(), QStringLiteral("/history"));
    EXPECT_EQ(changes, 2);
}

TEST(Router, NavigationDuringChangeIsAppliedAfterIt)
{
    Router router(table(), QStringLiteral("/splash"), {});
    router.start();
    QStringList order;
    bool once = true;
    QObject::connect(&router, &Router::changed, [&] {
        order.append(router.location());
        if (once) {
            once = false;
            router.go(QStringLiteral("/history"));
            order.append(QStringLiteral("after go: ") + router.location());
        }
    });
    // A go() made inside a handler waits until the running change has been delivered, so the
    // location still reads "/connect" right after it.
    router.go(QStringLiteral("/connect"));
    EXPECT_EQ(order, (QStringList{"/connect", "after go: /connect", "/history"}));
}

TEST(RouterView, ShellWrapsChildrenAndStaysAcrossTabs)
{
    Router router(table(), QStringLiteral("/history"), {});
    router.start();
    RouterView view(&router);
    auto *shell = dynamic_cast<TestShell *>(view.visibleShell());
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->current, view.visiblePage());
    EXPECT_EQ(view.visiblePage()->objectName(), QStringLiteral("/history"));

    router.go(QStringLiteral("/chat"));
    EXPECT_EQ(view.visibleShell(), shell); // same shell, new child page
    EXPECT_EQ(view.visiblePage()->objectName(), QStringLiteral("/chat"));
    EXPECT_EQ(shell->locations, (QStringList{"/history", "/chat"}));

    // A page marked above the shell is shown without it.
    router.push(QStringLiteral("/chat/c/5"));
    // The shell is set aside and not destroyed: the same pointer is back after the pop.
    EXPECT_EQ(view.visibleShell(), nullptr);
    EXPECT_EQ(view.visiblePage()->objectName(), QStringLiteral("/chat/c/:id"));
    router.pop();
    EXPECT_EQ(view.visibleShell(), shell);

    // Outside the shell: the shell goes.
    QPointer<ShellView> gone = shell;
    router.go(QStringLiteral("/connect"));
    EXPECT_EQ(view.visibleShell(), nullptr);
    // No event loop runs in the test, so the pending deletion of the shell has to be delivered by
    // hand before the QPointer can read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

TEST(RouterView, SameLocationWithoutExtraKeepsThePageButNewExtraRebuildsIt)
{
    Router router(table(), QStringLiteral("/connect"), {});
    router.start();
    RouterView view(&router);
    // A QPointer turns null when the page is destroyed; a raw pointer could compare equal by
    // accident if the new page got the old address.
    QPointer<QWidget> first = view.visiblePage();
    router.go(QStringLiteral("/connect"));
    EXPECT_EQ(view.visiblePage(), first.data());
    router.go(QStringLiteral("/connect"), 1);
    EXPECT_NE(view.visiblePage(), first.data());
}
