/*
 * Pins the texts, buttons and progress values that the update views show for a given update state,
 * in English and Polish. The tests build a state by hand, pass it to a content function and
 * compare the plain data it returns, so no widget, download or timer is involved. The panel's
 * cases run as a table through one parameterised test, while notes, progress, rail, nudge and
 * settings row each have checks of their own.
 */
#include "app/desktop_updates/update_view_content.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace halvestra;
using P = DesktopUpdatePhase;
using A = UpdateAction;

namespace {

const AppLocalizations &en()
{
    return lookupAppLocalizations(u"en");
}

const AppLocalizations &pl()
{
    return lookupAppLocalizations(u"pl");
}

// Every state gets an offer of 2.4.0, even in phases that show none. The default size of 1536
// bytes is 1.5 x 1024 and reads "1.5 KB"; nullopt means the size is unknown, which is not the same
// as 0. The two note lines use different bullet marks on purpose of the notes test.
DesktopUpdateState in(P phase, std::optional<qint64> size = 1536)
{
    DesktopUpdateState state;
    state.phase = phase;
    state.offer =
        DesktopUpdateOffer{QStringLiteral("2.4.0"), QStringLiteral("- Faster\n* Safer"), size};
    return state;
}

// Gives a braced list a type. Inside the call's parentheses its commas also do not split the
// arguments of EXPECT_EQ.
QList<UpdateButton> buttons(std::initializer_list<UpdateButton> list)
{
    return list;
}

struct PanelCase
{
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char *name;
    bool polish;
    DesktopUpdateState state;
    bool call;
    // Empty stands for an unknown version.
    QString appVersion;
    QString title;
    // Compared with the subtitle when the panel shows notes, and with the text in the other
    // layouts.
    QString subtitleOrText;
    QList<UpdateButton> buttons;
};

class PanelTable : public ::testing::TestWithParam<PanelCase>
{};

TEST_P(PanelTable, Shows)
{
    const PanelCase &c = GetParam();
    // The language code is passed beside the strings and has to match them: the Polish row expects
    // "1,5 KB" where the English one expects "1.5 KB".
    const auto content = updatePanelContent(c.polish ? pl() : en(), c.state, c.call, c.appVersion,
                                            c.polish ? QStringLiteral("pl") : QStringLiteral("en"));
    EXPECT_EQ(content.title, c.title);
    // The body kind tells which of the two fields the case describes, so one column serves every
    // layout.
    EXPECT_EQ(content.body == UpdatePanelContent::Body::notes ? content.subtitle : content.text,
              c.subtitleOrText);
    EXPECT_EQ(content.buttons, c.buttons);
}

// Keeps the offer from in(), since a failed update can still be retried.
DesktopUpdateState failed(DesktopUpdateFailure failure)
{
    DesktopUpdateState state = in(P::failed);
    state.failure = failure;
    return state;
}

DesktopUpdateState counting(int seconds)
{
    DesktopUpdateState state = in(P::countdown);
    state.secondsLeft = seconds;
    return state;
}

// In a button, the last value says whether it is enabled. A running call changes the offer's
// button to "update after the call", and in the ready phase it disables the restart. A size of 0
// is still printed, as "0 B", while an unknown app version empties the offer's subtitle. Closing
// after a failure uses dismissAndClose, whereas the other panels use plain close. A phase without
// a layout of its own, such as checking, gets the general text.
const PanelCase panelCases[] = {
    {"AvailableEnglish", false, in(P::available), false, QStringLiteral("2.3.1"),
     QStringLiteral("Halvestra 2.4.0 update"),
     QStringLiteral("You have version 2.3.1. Download: 1.5 KB."),
     buttons({{QStringLiteral("Not now"), false, A::close, true},
              {QStringLiteral("Update and restart"), true, A::update, true}})},
    {"AvailablePolishDuringCall", true, in(P::available), true, QStringLiteral("2.3.1"),
     QStringLiteral("Aktualizacja Halvestra 2.4.0"),
     QStringLiteral("Masz wersję 2.3.1. Pobranie: 1,5 KB."),
     buttons({{QStringLiteral("Nie teraz"), false, A::close, true},
              {QStringLiteral("Zaktualizuj po rozmowie"), true, A::update, true}})},
    {"AvailableSizeZero", false, in(P::available, 0), false, QStringLiteral("2.3.1"),
     QStringLiteral("Halvestra 2.4.0 update"),
     QStringLiteral("You have version 2.3.1. Download: 0 B."),
     buttons({{QStringLiteral("Not now"), false, A::close, true},
              {QStringLiteral("Update and restart"), true, A::update, true}})},
    {"AvailableVersionUnknown", false, in(P::available), false, QString(),
     QStringLiteral("Halvestra 2.4.0 update"), QString(),
     buttons({{QStringLiteral("Not now"), false, A::close, true},
              {QStringLiteral("Update and restart"), true, A::update, true}})},
    {"Downloading", false, in(P::downloading), false, QStringLiteral("2.3.1"),
     QStringLiteral("Downloading Halvestra 2.4.0"),
     QStringLiteral("You can keep working. The restart happens on its own."),
     buttons({{QStringLiteral("Cancel"), false, A::cancelDownload, true}})},
    {"WaitingForCall", true, in(P::waitingForCall), true, QStringLiteral("2.3.1"),
     QStringLiteral("Aktualizacja po zakończeniu rozmowy"),
     QStringLiteral("Wersja 2.4.0 jest pobrana. Halvestra uruchomi się ponownie, gdy się "
                    "rozłączysz."),
     buttons({{QStringLiteral("Zamknij"), false, A::close, true}})},
    {"Countdown", false, counting(5), false, QStringLiteral("2.3.1"),
     QStringLiteral("Halvestra restarts in 5 s"),
     QStringLiteral("Version 2.4.0 is downloaded and checked. If someone calls, the countdown "
                    "stops."),
     buttons({{QStringLiteral("Cancel"), false, A::stopCountdown, true},
              {QStringLiteral("Restart now"), true, A::restartNow, true}})},
    {"ReadyDuringCallDisablesRestart", false, in(P::ready), true, QStringLiteral("2.3.1"),
     QStringLiteral("Version 2.4.0 is waiting for a restart"),
     QStringLiteral("Version 2.4.0 is downloaded and checked. If someone calls, the countdown "
                    "stops."),
     buttons({{QStringLiteral("Close"), false, A::close, true},
              {QStringLiteral("Restart now"), true, A::restartNow, false}})},
    {"Installing",
     true,
     in(P::installing),
     false,
     QStringLiteral("2.3.1"),
     QStringLiteral("Uruchamianie ponownie"),
     QStringLiteral("Instaluję wersję 2.4.0. Halvestra za chwilę się otworzy."),
     {}},
    {"FailedNetwork", false, failed(DesktopUpdateFailure::network), false, QStringLiteral("2.3.1"),
     QStringLiteral("The update could not be downloaded"),
     QStringLiteral("The update server could not be reached. Check the internet and try again. "
                    "Halvestra keeps running version 2.3.1."),
     buttons({{QStringLiteral("Close"), false, A::dismissAndClose, true},
              {QStringLiteral("Try again"), true, A::retry, true}})},
    {"FailedSignaturePolish", true, failed(DesktopUpdateFailure::signature), false,
     QStringLiteral("2.3.1"), QStringLiteral("Aktualizacja odrzucona"),
     QStringLiteral("Pobrany plik nie ma prawidłowego podpisu Halvestra, więc został usunięty i "
                    "nic nie zainstalowano. Spróbuj później. Jeśli błąd wróci, powiedz "
                    "administratorowi."),
     buttons({{QStringLiteral("Zamknij"), false, A::dismissAndClose, true},
              {QStringLiteral("Spróbuj ponownie"), true, A::retry, true}})},
    {"FailedOtherVersionUnknown", false, failed(DesktopUpdateFailure::other), false, QString(),
     QStringLiteral("The update could not be downloaded"),
     QStringLiteral("Something stopped the update. Try again. Halvestra keeps running version ."),
     buttons({{QStringLiteral("Close"), false, A::dismissAndClose, true},
              {QStringLiteral("Try again"), true, A::retry, true}})},
    {"CheckingShowsTheGeneralLayout", false, in(P::checking), false, QStringLiteral("2.3.1"),
     QStringLiteral("App updates"),
     QStringLiteral("Halvestra checks for new versions itself and asks before downloading "
                    "anything. It restarts after the download, never during a call."),
     buttons({{QStringLiteral("Close"), false, A::close, true}})},
};

// Names each test after its case, so a failure shows the case and not an index.
INSTANTIATE_TEST_SUITE_P(UpdatePanel, PanelTable, ::testing::ValuesIn(panelCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(UpdatePanel, NotesWithoutEntriesAndProgressLines)
{
    DesktopUpdateState state = in(P::available);
    // Blank lines and lines of spaces are not entries, so nothing is left and the standard
    // sentence takes their place.
    state.offer->notes = QStringLiteral("\n  \n");
    EXPECT_EQ(updatePanelContent(en(), state, false, {}, QStringLiteral("en")).changes,
              QStringList{QStringLiteral("Fixes and improvements.")});
    // The leading "- " and "* " are both stripped.
    EXPECT_EQ(updatePanelContent(en(), in(P::available), false, {}, QStringLiteral("en")).changes,
              (QStringList{QStringLiteral("Faster"), QStringLiteral("Safer")}));

    // Without an expected total there is neither a fraction nor a progress line, even though 4000
    // bytes have arrived.
    state = in(P::downloading, std::nullopt);
    state.received = 4000;
    auto content = updatePanelContent(en(), state, false, {}, QStringLiteral("en"));
    EXPECT_FALSE(content.progress);
    EXPECT_TRUE(content.progressLine.isEmpty());
    // With a total, 5632 / 1024 gives 5.5 KB and 25600 / 1024 gives 25 KB. The fraction is 5632 /
    // 25600 = 0.22, which the rail shows as "22%".
    state.expected = 25'600;
    state.received = 5'632;
    content = updatePanelContent(pl(), state, false, {}, QStringLiteral("pl"));
    EXPECT_EQ(content.progressLine, QStringLiteral("5,5 KB z 25 KB"));
    EXPECT_DOUBLE_EQ(*content.progress, 0.22);
    EXPECT_EQ(updateRailLabel(pl(), state), QStringLiteral("22%"));
}

TEST(UpdateRail, LabelAndName)
{
    DesktopUpdateState state = in(P::downloading, std::nullopt);
    // No total means no percentage, so the label falls back to a word.
    EXPECT_EQ(updateRailLabel(en(), state), QStringLiteral("Update"));
    state.expected = 1000;
    // 426 of 1000 is 42.6 percent; the label rounds to 43 and does not cut down to 42.
    state.received = 426;
    EXPECT_EQ(updateRailLabel(en(), state), QStringLiteral("43%"));
    EXPECT_EQ(updateRailName(pl(), state), QStringLiteral("Dostępna wersja 2.4.0"));
    // Without an offer there is no version to name, and the general wording is used.
    state.offer.reset();
    EXPECT_EQ(updateRailName(pl(), state), QStringLiteral("Aktualizuj"));
}

// The nudge appears for an offer not yet shown and for a countdown. An empty result means no
// nudge.
TEST(UpdateNudge, OfferOnceThenCountdown)
{
    DesktopUpdateState state = in(P::available);
    const auto offer = updateNudgeContent(en(), state);
    // Must be fatal, because the lines below dereference the optional.
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->title, QStringLiteral("Version 2.4.0 is available"));
    EXPECT_FALSE(offer->live);
    EXPECT_EQ(offer->buttons,
              buttons({{QStringLiteral("Later"), false, A::dismiss, true},
                       {QStringLiteral("What's new and update"), true, A::dismissAndOpen, true}}));
    // Once the offer has been shown, the same available state gives nothing more.
    state.nudged = true;
    EXPECT_FALSE(updateNudgeContent(en(), state));
    const auto countdown = updateNudgeContent(pl(), counting(3));
    ASSERT_TRUE(countdown);
    EXPECT_EQ(countdown->title, QStringLiteral("Halvestra uruchomi się ponownie za 3 s"));
    // The countdown's text changes as the seconds run down, and it is marked live; the standing
    // offer above is not.
    EXPECT_TRUE(countdown->live);
    // These phases stay silent even though in() gives each of them an offer.
    for (P phase : {P::idle, P::upToDate, P::downloading, P::ready, P::failed})
        EXPECT_FALSE(updateNudgeContent(en(), in(phase)));
}

TEST(UpdateSettings, RowsByState)
{
    // With updates unsupported, the third argument, the row just states the version in its body
    // and has no control.
    const auto unsupported = updateSettingsContent(pl(), {}, false, QStringLiteral("2.3.1"));
    EXPECT_EQ(unsupported.title, QStringLiteral("Halvestra"));
    EXPECT_EQ(unsupported.body, QStringLiteral("Wersja 2.3.1"));
    EXPECT_FALSE(unsupported.control);
    // An unknown version leaves the body unset, not empty.
    EXPECT_EQ(updateSettingsContent(en(), {}, false, {}).body, std::nullopt);

    DesktopUpdateState state;
    // With updates supported the version moves into the title, which leaves the body free for the
    // status.
    auto row = updateSettingsContent(en(), state, true, QStringLiteral("2.3.1"));
    EXPECT_EQ(row.title, QStringLiteral("Halvestra 2.3.1"));
    EXPECT_EQ(row.control,
              (UpdateButton{QStringLiteral("Check for updates"), false, A::checkNow, true}));
    state.phase = P::checking;
    row = updateSettingsContent(en(), state, true, {});
    EXPECT_EQ(row.body, QStringLiteral("Checking..."));
    // The button stays in place during a check but is disabled, so a second check cannot be
    // started from it.
    EXPECT_FALSE(row.control->enabled);
    state.phase = P::checkFailed;
    EXPECT_EQ(updateSettingsContent(en(), state, true, {}).body,
              QStringLiteral("Could not check. Try again later."));
    state.phase = P::upToDate;
    // A fixed time makes the expected text exact; the row prints the hour and minute and leaves
    // out the date.
    state.checkedAt = QDateTime(QDate(2026, 3, 2), QTime(14, 30));
    EXPECT_EQ(updateSettingsContent(pl(), state, true, {}).body,
              QStringLiteral("Masz najnowszą wersję. Sprawdzono o 14:30."));
    // A failed update still counts as an available version here: the row offers it again and its
    // button opens the dialog instead of starting a check.
    row = updateSettingsContent(pl(), in(P::failed), true, {});
    EXPECT_EQ(row.body, QStringLiteral("Dostępna wersja 2.4.0."));
    EXPECT_EQ(row.control,
              (UpdateButton{QStringLiteral("Zaktualizuj"), true, A::openDialog, true}));
}

} // namespace
