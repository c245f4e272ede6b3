// The contacts, voicemail and settings views with something chosen, photographed in the wide
// (1280 x 800) and the narrow (700 x 800) window, English and Polish, light and dark, and read
// for the platform's grey #EFEFEF: wherever no content is drawn the theme's own surfaces show.
// The pictures are kept under build/test-artifacts/desktop-people/.
#include "desktop_people_fixture.h"

#include "app/desktop_shell/desktop_settings_screen.h"
#include "app/screens/contacts/desktop_contact_detail.h"
#include "app/screens/contacts/desktop_contacts_area.h"
#include "app/screens/voicemail/desktop_voicemail_pane.h"
#include "app/screens/voicemail/desktop_voicemail_view.h"

#include "support/fake_pbx/fake_pbx_history.h"

#include <QImage>

using namespace halvestra;

namespace {

// These lie on either side of the 720 px from which the settings screen is expected to be wide.
constexpr QSize wide(1280, 800);
constexpr QSize narrow(700, 800);

// Counts exact matches of the opaque colour, so a neighbouring shade such as #EEEEEE is not
// counted, and a single pixel left unpainted by the theme is enough to raise the result above
// zero.
qsizetype platformGreyPixels(const QImage &shot)
{
    qsizetype grey = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixel(x, y) == qRgb(0xEF, 0xEF, 0xEF))
                ++grey;
        }
    }
    return grey;
}

} // namespace

class DesktopPeoplePhotographs : public DesktopPeopleTest
{
protected:
    std::unique_ptr<FakePbxHistory> history;

    void SetUp() override
    {
        DesktopPeopleTest::SetUp();
        // The history fake is attached to app->pbx, so it can be made only after the base SetUp
        // has built the app.
        history = std::make_unique<FakePbxHistory>(app->pbx);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The numbers tie the calls to the entries that the scenes choose: 102 is s2 in the team,
        // with two calls, and +48221001020 is client k1, with one. Call times count back from the
        // present, so their dates in the pictures differ from one run to the next, while the
        // voicemail dates below are fixed.
        history->calls = {
            FakePbxHistory::call("c1", "inbound", "102", now.addSecs(-3600), "answered", 125),
            FakePbxHistory::call("c2", "outbound", "+48221001020", now.addDays(-1), "answered", 62),
            FakePbxHistory::call("c3", "inbound", "102", now.addDays(-3), "missed", 0)};
        directory->team = {
            FakePbxDirectory::member("s1", "Anna Kowalczyk", "101", "available", true),
            FakePbxDirectory::member("s2", "Łukasz Żak", "102", "busy"),
            FakePbxDirectory::member("s3", "Celina Wójcik", "+48 600-111-222", "away"),
        };
        directory->contacts = {
            FakePbxDirectory::client("k1", "Grzegorz Nowicki", "+48221001020", "Nowicki i Syn")};
        // One mailbox with a number and one without, each holding one message, so the voicemail
        // list has two rows when no mailbox is picked.
        voicemailPbx->mailboxes = {
            FakePbxVoicemail::mailbox("own", "Anna Kowalczyk", "101", true),
            FakePbxVoicemail::mailbox("sales", "Sales", std::nullopt, false, true)};
        voicemailPbx->items = {FakePbxVoicemail::message("v-1", "own", "Grzegorz Nowicki",
                                                         "+48221001020", "2026-03-02T08:30:00Z", 41,
                                                         false),
                               FakePbxVoicemail::message("v-2", "sales", std::nullopt, "600100200",
                                                         "2026-03-01T12:00:00Z", 20, true)};
        // Both messages share one recording. The lengths given above, 41 and 20, are set
        // separately and are not derived from it.
        const QByteArray wav = FakePbxVoicemail::toneThenSilence(300, 300, 8000);
        voicemailPbx->recordings = {{"v-1", wav}, {"v-2", wav}};
        // Signing in comes last, so whatever the app fetches from here on finds the fakes already
        // filled.
        app->signIn();
    }
    void TearDown() override
    {
        // The base TearDown destroys the app and knows nothing of history, which therefore has to
        // go first.
        history.reset();
        DesktopPeopleTest::TearDown();
    }

    // Waits until the view shows what the scene chose; false when it never does.
    using Scene = std::function<bool(QSize size, const char *language, bool dark)>;

    bool contacts(QSize size, const char *language, bool dark, DesktopContactsArea::Tab tab,
                  const QString &id)
    {
        auto *area = open<DesktopContactsArea>(
            size, language,
            [this](QWidget *parent) {
                return new DesktopContactsArea(*app->container, new QWidget(parent), parent);
            },
            dark);
        // The tab is set before the choice because the id belongs to that tab's entries: s2 is in
        // the team and k1 among the clients.
        area->setTab(tab);
        area->select(id);
        // A pane too narrow for the name beside the buttons puts the buttons on a row below.
        return waitUntil([&] {
            // The detail is asked for anew on each try, as it can be null until the choice has
            // been taken in. The last condition works both ways: at 700 px the buttons must be
            // under the name, and at 1280 px they must not be.
            return area->detail() && !area->rows().isEmpty() &&
                   area->detail()->buttonsUnderName() == (size == narrow);
        });
    }
    bool voicemailPane(QSize size, const char *language, bool dark)
    {
        auto *view = open<DesktopVoicemailView>(
            size, language,
            [this](QWidget *parent) { return new DesktopVoicemailView(*app->container, parent); },
            dark);
        // The choice waits for both rows, so that v-1 is in the list when it is selected. If they
        // never come, the scene reports false and the test stops there.
        if (!waitUntil([&] { return view->rows().size() == 2; }))
            return false;
        view->select(QStringLiteral("v-1"));
        return waitUntil([&] { return view->pane() && view->pane()->message().id == "v-1"; });
    }
    bool settings(QSize size, const char *language, bool dark, DesktopSettingsSection section)
    {
        auto *screen = open<DesktopSettingsScreen>(
            size, language,
            [this](QWidget *parent) { return new DesktopSettingsScreen(*app->container, parent); },
            dark);
        screen->selectSection(section);
        // At 1280 px the screen must become wide and at 700 px it must not, so the wait also
        // covers a layout that settles only after the window is shown.
        return waitUntil([&] { return screen->isWide() == (size.width() >= 720); });
    }
};

// Seven scenes in two sizes, two languages and two themes make 56 pictures. Each scene opens a new
// window, but the app, its sign-in and the data in the fakes are shared by all of them, so a scene
// must not change anything that a later one relies on.
TEST_F(DesktopPeoplePhotographs, ChosenEntriesAreThemedInBothSizesLanguagesAndThemes)
{
    const struct
    {
        const char *name;
        Scene scene;
    } scenes[] = {
        {"contacts-colleague",
         [&](QSize s, const char *l, bool d) {
             return contacts(s, l, d, DesktopContactsArea::Tab::team, QStringLiteral("s2"));
         }},
        {"contacts-client",
         [&](QSize s, const char *l, bool d) {
             return contacts(s, l, d, DesktopContactsArea::Tab::clients, QStringLiteral("k1"));
         }},
        {"voicemail-pane", [&](QSize s, const char *l, bool d) { return voicemailPane(s, l, d); }},
        {"settings-sound",
         [&](QSize s, const char *l, bool d) {
             return settings(s, l, d, DesktopSettingsSection::sound);
         }},
        {"settings-notifications",
         [&](QSize s, const char *l, bool d) {
             return settings(s, l, d, DesktopSettingsSection::notifications);
         }},
        {"settings-shortcuts",
         [&](QSize s, const char *l, bool d) {
             return settings(s, l, d, DesktopSettingsSection::shortcuts);
         }},
        {"settings-general",
         [&](QSize s, const char *l, bool d) {
             return settings(s, l, d, DesktopSettingsSection::general);
         }},
    };
    for (const auto &scene : scenes) {
        for (const QSize size : {wide, narrow}) {
            for (const char *language : {"en", "pl"}) {
                for (const bool dark : {false, true}) {
                    const QString name =
                        QStringLiteral("%1-%2-%3-%4")
                            .arg(QLatin1String(scene.name), QLatin1String(language),
                                 dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                 size == wide ? QStringLiteral("wide") : QStringLiteral("narrow"));
                    // The name serves both the failure message and the picture, for example
                    // contacts-client-pl-dark-narrow, so a failed check leads straight to its
                    // file.
                    SCOPED_TRACE(name.toStdString());
                    // A scene that never settles ends the whole test, since its picture would
                    // prove nothing. The colour checks below only record a failure and let the
                    // remaining combinations run.
                    ASSERT_TRUE(scene.scene(size, language, dark));
                    // Lists and cards rebuilt on the last change show on the next turns.
                    QCoreApplication::processEvents();
                    QCoreApplication::processEvents();
                    shoot(name);
                    // This is a second grab, taken after the one that shoot saved. The checks read
                    // it directly and do not depend on the file having been written.
                    const QImage shot = window->grab().toImage();
                    EXPECT_EQ(platformGreyPixels(shot), 0);
                    const PbxColors &c = dark ? PbxTheme::dark().colors : PbxTheme::light().colors;
                    // Two pixels in from the left and bottom edges: in an image 800 high this is
                    // the point (2, 797). It lies clear of the outermost pixels and should show a
                    // plain surface of the view.
                    const QColor corner = shot.pixelColor(2, shot.height() - 3);
                    // Either surface colour of the current theme will do. A light colour under the
                    // dark theme fails here even if it is not the platform grey counted above.
                    EXPECT_TRUE(corner == c.background || corner == c.surface)
                        << corner.name().toStdString();
                }
            }
        }
    }
}
