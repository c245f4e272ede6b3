// The real halvestra on the test display, signed in to a fake PBX with calls, people, voicemail,
// queues, conference rooms, chat and files: every view the desktop window shows today is
// photographed in the narrow (700 x 800) and the wide (1280 x 800) layout, in English and Polish,
// light and dark, and read pixel by pixel: no page shows a colour outside the theme's tokens where
// a surface belongs (the platform's grey #EFEFEF least of all). A colleague's call then shows the
// narrow call screen and the wide call dock, whose status must be whole after a brandSuccess dot.
// The pictures are kept under build/test-artifacts/desktop-views/.
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/desktop/desktop_preferences.h"
#include "features/desktop/desktop_preferences_controller.h"
#include "l10n/app_localizations.h"
#include "platform/keychain/platform_secure_key_value_storage.h"
#include "runtime/theme_mode.h"

#include "support/app_process/app_process.h"
#include "support/app_process/stored_app_session.h"
#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/fake_pbx/fake_pbx_directory.h"
#include "support/fake_pbx/fake_pbx_history.h"
#include "support/fake_pbx/fake_pbx_phone.h"
#include "support/fake_pbx/fake_pbx_queues.h"
#include "support/fake_pbx/fake_pbx_voicemail.h"
#include "support/phone_network/phone_network.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include "talvenet/grammar/grammar.h"

#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

constexpr QSize narrow(700, 800);
constexpr QSize wide(1280, 800);
// The rail of the wide layout; the page starts right of it.
constexpr int railWidth = 84;

QString artefact(const QString &name)
{
    const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/desktop-views");
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

bool near(const QColor &a, const QColor &b, int tolerance = 2)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// The colours a page area may show where no content is: the page and the surfaces on it.
QList<QColor> surfaceTokens(const PbxColors &c)
{
    return {c.background, c.surface, c.raised, c.muted, c.primarySoft, c.border};
}

bool isSurfaceToken(const QColor &colour, const PbxColors &c)
{
    for (const QColor &token : surfaceTokens(c)) {
        if (near(colour, token))
            return true;
    }
    return false;
}

// How a view is reached from anywhere: a shortcut, or (for the calls views without one) the
// narrow layout's segmented bar, by the segment's place.
struct View
{
    const char *name;
    const char *chord;
    int segment = -1;
};

// The views that have landed, in the order they are visited.
const View views[] = {
    {"history", "ctrl+2"},      {"dialer", "ctrl+d"},   {"conferences", nullptr, 2},
    {"voicemail", nullptr, 3},  {"queues", nullptr, 4}, {"contacts", "ctrl+3"},
    {"settings", "ctrl+comma"}, {"chat", "ctrl+1"},     {"files", "ctrl+4"},
};
constexpr int segments = 5;

} // namespace

class DesktopViewsProcess : public AppProcessTest
{
protected:
    FakePbx pbx;
    FakePbxHistory history{pbx};
    FakePbxDirectory directory{pbx};
    FakePbxVoicemail voicemail{pbx};
    FakePbxQueues queues{pbx};
    FakePbxChat chat{pbx};
    std::unique_ptr<FakePbxPhone> routes;
    std::unique_ptr<PhoneNetwork> network;
    QString window;
    bool ready = false;

    void SetUp() override
    {
        if (!requireDisplay(true))
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is missing (scripts/setup.sh installs it)";
        if (!PhoneNetwork::available())
            GTEST_SKIP() << "kamailio or openssl is not installed";
        talvenet::Grammar::setOutputSink([](std::string_view) {});
        network = std::make_unique<PhoneNetwork>();
        ASSERT_TRUE(network->start()) << network->kamailio().log().toStdString();
        routes = std::make_unique<FakePbxPhone>(pbx);
        network->provision(*routes, QStringLiteral("101"));
        seed();
        clearAppSession();
        ready = true;
    }
    void TearDown() override
    {
        stop();
        if (ready)
            clearAppSession();
        routes.reset();
        network.reset();
        talvenet::Grammar::setOutputSink(nullptr);
    }

    // A working day's worth of everything the views list.
    void seed()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const struct
        {
            const char *direction;
            const char *who;
            const char *disposition;
            int seconds;
        } calls[] = {
            {"inbound", "+48221001020", "answered", 107}, {"outbound", "102", "answered", 62},
            {"inbound", "+48600111222", "missed", 0},     {"internal", "103", "answered", 11},
            {"outbound", "+48221001020", "busy", 0},      {"inbound", "104", "answered", 671}};
        int i = 0;
        for (const auto &call : calls) {
            history.calls.append(FakePbxHistory::call(
                QStringLiteral("c%1").arg(i), QString::fromLatin1(call.direction),
                QString::fromLatin1(call.who), now.addSecs(-5400LL * (i + 1)),
                QString::fromLatin1(call.disposition), call.seconds));
            ++i;
        }
        directory.team = {
            FakePbxDirectory::member(QStringLiteral("s1"), QStringLiteral("Anna Kowalczyk"),
                                     QStringLiteral("101"), QStringLiteral("available"), true),
            FakePbxDirectory::member(QStringLiteral("s2"), QStringLiteral("Bartek Nowak"),
                                     QStringLiteral("102"), QStringLiteral("busy")),
            FakePbxDirectory::member(QStringLiteral("s3"), QStringLiteral("Celina Wójcik"),
                                     QStringLiteral("103"), QStringLiteral("away")),
            FakePbxDirectory::member(QStringLiteral("s4"), QStringLiteral("Dariusz Zieliński"),
                                     QStringLiteral("104"), QStringLiteral("unavailable")),
        };
        directory.contacts = {FakePbxDirectory::client(
            QStringLiteral("k1"), QStringLiteral("Grzegorz Nowicki"),
            QStringLiteral("+48221001020"), QStringLiteral("Nowicki i Syn"))};
        history.rooms =
            QJsonArray{FakePbxHistory::room(QStringLiteral("r1"), QStringLiteral("Sales weekly"),
                                            QStringLiteral("801"), true, 10),
                       FakePbxHistory::room(QStringLiteral("r2"), QStringLiteral("Support"),
                                            QStringLiteral("802"), false, 25)};
        voicemail.mailboxes = {FakePbxVoicemail::mailbox(
            QStringLiteral("m1"), QStringLiteral("Anna"), QStringLiteral("101"), true)};
        voicemail.items = {FakePbxVoicemail::message(
            QStringLiteral("v1"), QStringLiteral("m1"), QStringLiteral("Grzegorz Nowicki"),
            QStringLiteral("+48221001020"), FakePbxQueues::wireTime(now.addSecs(-3600)), 41,
            false)};
        queues.pauseReasons = {
            FakePbxQueues::reason(QStringLiteral("r-1"), QStringLiteral("Lunch"))};
        queues.today = FakePbxQueues::figures(12, 2, 3725, 2, 90);
        queues.queues = {FakePbxQueues::queue(QStringLiteral("q1"), QStringLiteral("Sales"),
                                              QStringLiteral("901"), true),
                         FakePbxQueues::queue(QStringLiteral("q2"), QStringLiteral("Support"),
                                              QStringLiteral("902"), false)};
        QJsonObject status = chat.chatOnStatus();
        status.insert(QStringLiteral("filesEnabled"), true);
        chat.status = status;
    }

    // The session an earlier sign-in left, in this language, and the theme chosen in the
    // preferences, without the mini window during calls.
    void storeSession(const QString &language, bool dark)
    {
        storeAppSession(pbx, language);
        PlatformSecureKeyValueStorage storage;
        DesktopPreferences preferences;
        preferences.themeMode = dark ? ThemeMode::dark : ThemeMode::light;
        // The views are photographed in the main window: a call must not shrink it to the mini
        // window when the focus leaves it (on a busy machine the call's picture once caught the
        // 340 x 206 mini window instead).
        preferences.miniWindowDuringCall = false;
        runSync(storage.write(QString::fromLatin1(desktopPreferencesKey),
                              QString::fromUtf8(preferences.toJson().toJson())));
    }

    void resize(QSize size)
    {
        run(QStringLiteral("xdotool"),
            {"windowsize", window, QString::number(size.width()), QString::number(size.height())});
    }
    void type(const QString &chord)
    {
        if (const QString now = mappedWindow(); !now.isEmpty())
            window = now;
        run(QStringLiteral("xdotool"), {"windowfocus", "--sync", window});
        run(QStringLiteral("xdotool"), {"key", "--clearmodifiers", chord});
    }
    void click(QPoint at)
    {
        run(QStringLiteral("xdotool"), {"mousemove", "--window", window, QString::number(at.x()),
                                        QString::number(at.y()), "click", "1"});
        // The pointer leaves, so no hover look stays in the next picture.
        run(QStringLiteral("xdotool"), {"mousemove", "--window", window, "2", "2"});
    }
    QImage photograph(const QString &name) const
    {
        return AppProcessTest::photograph(window, artefact(name));
    }
    // A picture of the given size that has held still for half a second (lists fade in). A
    // loaded machine takes seconds for each picture and longer to relayout after a resize.
    QImage settled(const QString &name, QSize size)
    {
        QImage shot;
        waitUntil(
            [&] {
                const QImage first = photograph(name);
                waitUntil([] { return false; }, 500ms);
                shot = photograph(name);
                return !shot.isNull() && shot.size() == size && shot == first;
            },
            60s);
        return shot;
    }

    // The vertical middle of the narrow calls views' segmented bar: the first band of rows in the
    // quiet fill, read right of the last segment's label.
    static int segmentedBar(const QImage &shot, const PbxColors &c)
    {
        const int x = shot.width() - 40;
        int top = -1;
        for (int y = 40; y < shot.height() / 2; ++y) {
            const bool band = near(shot.pixelColor(x, y), c.muted);
            if (band && top < 0)
                top = y;
            if (!band && top >= 0) {
                if (y - top > 20)
                    return (top + y) / 2;
                top = -1;
            }
        }
        return -1;
    }

    // No platform grey anywhere, and the page's own margin is a surface token from top to bottom.
    static void expectThemedPage(const QImage &shot, const PbxColors &c, bool isWide,
                                 const std::string &what)
    {
        qsizetype grey = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (shot.pixel(x, y) == qRgb(0xEF, 0xEF, 0xEF))
                    ++grey;
            }
        }
        EXPECT_EQ(grey, 0) << what;
        const int x = isWide ? railWidth + 3 : 3;
        for (int y = 4; y < shot.height() - 4; y += 8) {
            const QColor seen = shot.pixelColor(x, y);
            EXPECT_TRUE(isSurfaceToken(seen, c))
                << what << " at " << x << "," << y << ": " << seen.name().toStdString();
        }
        if (isWide) {
            // The rail is the brand surface.
            EXPECT_TRUE(near(shot.pixelColor(railWidth / 2, shot.height() / 2), c.brand)) << what;
        }
    }

    // Every landed view in both layouts.
    void visitViews(const QString &tag, const PbxColors &c)
    {
        for (const View &view : views) {
            const std::string what = tag.toStdString() + " " + view.name;
            resize(narrow);
            settled(QStringLiteral("probe.png"), narrow);
            if (view.chord) {
                type(QString::fromLatin1(view.chord));
            } else {
                type(QStringLiteral("ctrl+2"));
                const QImage calls = settled(QStringLiteral("probe.png"), narrow);
                const int y = segmentedBar(calls, c);
                ASSERT_GT(y, 0) << what;
                const int left = 20;
                const int span = narrow.width() - 40;
                click(QPoint(left + span * (2 * view.segment + 1) / (2 * segments), y));
            }
            const QString base = QStringLiteral("%1-%2").arg(QLatin1String(view.name), tag);
            const QImage small = settled(base + QStringLiteral("-narrow.png"), narrow);
            ASSERT_EQ(small.size(), narrow) << what;
            expectThemedPage(small, c, false, what + " narrow");
            resize(wide);
            const QImage large = settled(base + QStringLiteral("-wide.png"), wide);
            ASSERT_EQ(large.size(), wide) << what;
            expectThemedPage(large, c, true, what + " wide");
        }
    }

    // A colleague calls and the app answers: the narrow call screen, then the wide dock.
    void visitCall(const QString &tag, const PbxColors &c, const QString &connected)
    {
        auto alice = network->peer("alice", 880);
        alice->autoAnswer = false;
        ASSERT_TRUE(network->registered(*alice)) << network->kamailio().log().toStdString();
        // The calls section, whose dock slot holds the call dock in the wide layout.
        resize(narrow);
        type(QStringLiteral("ctrl+2"));
        settled(QStringLiteral("probe.png"), narrow);
        EXPECT_TRUE(runSync(alice->helper->call("101", true)));
        ASSERT_TRUE(waitUntil([&] { return alice->hears("call:PROGRESS"); }, 20s));
        ASSERT_TRUE(waitUntil(
            [&] {
                type(QStringLiteral("ctrl+shift+a"));
                return waitUntil([&] { return alice->hears("call:CONFIRMED"); }, 2s);
            },
            30s));

        // The call screen fits the smallest window: End call keeps clear of the bottom edge.
        const QImage screen = settled(QStringLiteral("call-%1-narrow.png").arg(tag), narrow);
        ASSERT_EQ(screen.size(), narrow);
        int lowestEnd = -1;
        int dots = 0;
        for (int y = 0; y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); ++x) {
                if (near(screen.pixelColor(x, y), c.brandDanger, 1))
                    lowestEnd = y;
                if (near(screen.pixelColor(x, y), c.brandSuccess, 1))
                    ++dots;
            }
        }
        EXPECT_GT(lowestEnd, 0);
        EXPECT_LT(lowestEnd, narrow.height() - 16) << tag.toStdString();
        EXPECT_GT(dots, 20) << "the live dot of the call screen";

        resize(wide);
        const QImage large = settled(QStringLiteral("call-%1-wide.png").arg(tag), wide);
        ASSERT_EQ(large.size(), wide)
            << "window " << window.toStdString() << " of\n"
            << run(QStringLiteral("xwininfo"), {"-root", "-children"}).toStdString();
        expectDockStatus(large, c, connected, tag.toStdString());
        type(QStringLiteral("ctrl+shift+e"));
        EXPECT_TRUE(waitUntil([&] { return alice->hears("call:ENDED"); }, 20s));
    }

    // The dock's status: a brandSuccess dot, then the whole status text (its ink as wide as the
    // text laid out here in the same style; an ellipsis would leave it narrower).
    static void expectDockStatus(const QImage &shot, const PbxColors &c, const QString &status,
                                 const std::string &what)
    {
        QRect dot;
        for (int y = shot.height() / 3; y < shot.height(); ++y) {
            for (int x = railWidth; x < shot.width(); ++x) {
                if (near(shot.pixelColor(x, y), c.brandSuccess, 1))
                    dot |= QRect(x, y, 1, 1);
            }
        }
        ASSERT_FALSE(dot.isNull()) << what << ": no brandSuccess dot in the dock";
        EXPECT_NEAR(dot.width(), 8, 2) << what;
        EXPECT_NEAR(dot.height(), 8, 2) << what;
        int inkRight = dot.right();
        for (int x = dot.right() + 1; x < shot.width(); ++x) {
            for (int y = dot.top() - 4; y <= dot.bottom() + 4; ++y) {
                if (!near(shot.pixelColor(x, y), c.brand, 12))
                    inkRight = x;
            }
            if (x - inkRight > 12)
                break;
        }
        const qreal expected =
            pbxTextWidth(status, PbxTheme::light().text.bodySmall.withColor(c.onBrandMuted));
        const int ink = inkRight - (dot.right() + 8);
        EXPECT_GE(ink, expected - 3)
            << what << ": the status is cut (" << ink << " of " << expected << " px)";
    }

    // The Kamailio log has an INVITE whose Request-URI matches.
    bool invited(const QString &pattern)
    {
        const QRegularExpression ruri(QStringLiteral("invite ruri=<sip:") + pattern + u'@');
        return waitUntil(
            [&] { return ruri.match(QString::fromUtf8(network->kamailio().log())).hasMatch(); },
            2s);
    }
    // Clicks until the Kamailio log shows the call, then ends it.
    void callBy(QPoint at, const QString &pattern, const std::string &what)
    {
        EXPECT_TRUE(waitUntil(
            [&] {
                click(at);
                return invited(pattern);
            },
            40s))
            << what;
        type(QStringLiteral("ctrl+shift+e"));
    }
    static int pixelsNear(const QImage &shot, QRect area, const QColor &colour)
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                count += near(shot.pixelColor(x, y), colour, 3) ? 1 : 0;
        }
        return count;
    }

    // The wide calls section: its column with counts, a call's detail, the rooms with a room's
    // panel, the queues ready, on a break and after a call; calls from the dock, a room and a new
    // conference reach Kamailio, queue commands the fake PBX.
    void visitCallsArea(const QString &tag, const PbxColors &c)
    {
        // The column (x 84 to 404): a 56-px title, 8 px, then 40-px items 2 px apart.
        const auto item = [](int index) {
            return QPoint(railWidth + 120, 56 + 8 + index * 42 + 20);
        };
        const QString base = QStringLiteral("calls-area-%1-").arg(tag);
        resize(wide);
        type(QStringLiteral("ctrl+2"));
        const QImage column = settled(base + QStringLiteral("column.png"), wide);
        // The Missed badge, in the danger tone (its soft fill), counts the unanswered incoming
        // calls.
        EXPECT_GT(pixelsNear(column, QRect(railWidth, item(1).y() - 12, 320, 24), c.dangerSoft), 40)
            << "no Missed badge";

        // A row of the table opens its detail beside the recent calls.
        click(QPoint(404 + 200, 64 + 36 + 36 + 26));
        settled(base + QStringLiteral("detail-1280.png"), wide);
        resize(QSize(899, 800));
        settled(base + QStringLiteral("detail-899.png"), QSize(899, 800));
        resize(wide);
        settled(QStringLiteral("probe.png"), wide);

        // A colleague's name typed in the chat column's dock calls their number.
        type(QStringLiteral("ctrl+1"));
        settled(QStringLiteral("probe.png"), wide);
        click(QPoint(railWidth + 100, wide.height() - 16 - 18));
        run(QStringLiteral("xdotool"), {"type", "--window", window, "zielin"});
        type(QStringLiteral("Return"));
        EXPECT_TRUE(waitUntil([&] { return invited(QStringLiteral("104")); }, 20s))
            << "the dock's call";
        type(QStringLiteral("ctrl+shift+e"));

        // Conferences: a room's panel, Join and a new conference.
        type(QStringLiteral("ctrl+2"));
        settled(QStringLiteral("probe.png"), wide);
        click(item(4));
        settled(QStringLiteral("probe.png"), wide);
        click(QPoint(404 + 150, 64 + 1 + 36 + 1 + 30));
        settled(base + QStringLiteral("conferences.png"), wide);
        // The table leaves 40 % of its 876 px to the panel; the row's Join sits at its end.
        const int tableRight = wide.width() - 350 - 1;
        callBy(QPoint(tableRight - 20 - 30, 64 + 1 + 36 + 1 + 30), QStringLiteral("801"), "Join");
        callBy(QPoint(tableRight - 20 - 50, 32), QStringLiteral("\\*88[0-9]{6}"), "New conference");

        // Queues: ready, log in to all, a break, back to work, after a call.
        click(item(3));
        settled(base + QStringLiteral("queues-ready.png"), wide);
        const int mainRight = wide.width() - 320 - 1 - 24;
        const auto commands = [&] {
            return pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/queues/commands"));
        };
        const qsizetype before = commands().size();
        EXPECT_TRUE(waitUntil(
            [&] {
                // Inside "Log in to all" in both languages (Polish words are longer).
                click(QPoint(mainRight - 230, 64 + 1 + 20 + 18));
                return waitUntil([&] { return commands().size() > before; }, 2s);
            },
            20s));
        if (commands().size() > before) {
            EXPECT_TRUE(commands().last().body.contains("login-all"));
        }
        queues.pause = QJsonObject{
            {QStringLiteral("reasonId"), QStringLiteral("r-1")},
            {QStringLiteral("reasonLabel"), QStringLiteral("Lunch")},
            {QStringLiteral("since"), FakePbxQueues::wireTime(queues.pbxNow().addSecs(-90))}};
        ++queues.stateVersion;
        waitUntil([] { return false; }, 6s);
        settled(base + QStringLiteral("queues-break.png"), wide);
        const auto pauses = [&] {
            return pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/queues/pause"));
        };
        EXPECT_TRUE(waitUntil(
            [&] {
                click(QPoint(wide.width() - 20 - 60, 32));
                return waitUntil([&] { return !pauses().isEmpty(); }, 2s);
            },
            20s))
            << "Back to work";
        queues.pause = QJsonValue::Null;
        queues.wrapUpUntil = FakePbxQueues::wireTime(queues.pbxNow().addSecs(300));
        ++queues.stateVersion;
        waitUntil([] { return false; }, 6s);
        settled(base + QStringLiteral("queues-wrap-up.png"), wide);
        queues.wrapUpUntil = QJsonValue::Null;
        ++queues.stateVersion;

        // Without the PBX the dock says that ringing returns with it.
        network->kamailio().stop();
        waitUntil([] { return false; }, 8s);
        click(item(0));
        settled(base + QStringLiteral("pbx-note.png"), wide);
        ASSERT_TRUE(network->kamailio().start()) << network->kamailio().log().toStdString();
    }

    void runIn(const QString &language, bool dark)
    {
        storeSession(language, dark);
        start({}, environmentWithSoundServer());
        ASSERT_TRUE(waitUntil([&] { return !(window = mappedWindow()).isEmpty(); }, 20s));
        run(QStringLiteral("xdotool"), {"windowfocus", "--sync", window});
        ASSERT_TRUE(waitUntil(
            [&] {
                return !pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/calls")).isEmpty();
            },
            30s));
        ASSERT_TRUE(
            waitUntil([&] { return network->kamailio().log().contains("au=<101-a1>"); }, 30s))
            << network->kamailio().log().toStdString();
        const PbxColors &c = dark ? PbxTheme::dark().colors : PbxTheme::light().colors;
        const QString tag = language + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
        visitViews(tag, c);
        const AppLocalizations &l10n = lookupAppLocalizations(language);
        visitCall(tag, c, l10n.desktopDockConnected());
        if (!dark)
            visitCallsArea(tag, c);
        EXPECT_EQ(app.state(), QProcess::Running);
        stop();
        clearAppSession();
    }
};

// One test: the runs share the user's keychain, so they must not run side by side.
TEST_F(DesktopViewsProcess, EveryLandedViewIsThemedInBothLayoutsLanguagesAndThemes)
{
    for (const bool dark : {false, true}) {
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("pl")}) {
            SCOPED_TRACE((language + (dark ? " dark" : " light")).toStdString());
            runIn(language, dark);
            if (HasFatalFailure())
                return;
        }
    }
}
