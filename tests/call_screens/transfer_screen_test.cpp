// The transfer screen: what it offers for a query, what can be chosen, and what each choice
// asks of the phone controller, for both purposes and both forms.
#include "call_screens_fixture.h"

#include "app/router/app_router.h"
#include "app/screens/call/transfer_screen.h"
#include "app/screens/call/transfer_target_row.h"
#include "app/screens/contacts/team_member_summary.h"
#include "design/notice.h"
#include "design/pbx_search_field.h"
#include "design/pbx_spinner.h"
#include "features/contacts/directory_lists.h"

#include <QLineEdit>

using namespace halvestra;

namespace {

// Makes a state of an established call in which just the number varies. With 202 the other party
// is also a row of the team list; 600100200 belongs to a caller whose number finds no row.
PhoneState withCaller(const QString &number)
{
    PhoneState s;
    s.status = PhoneStatus::inCall;
    s.remoteName = QStringLiteral("Bartek Nowak");
    s.remoteNumber = number;
    return s;
}

} // namespace

// Finds the screen's parts by object or accessible name, so the tests act on the widgets a user
// sees. A typical test makes the app, sets the phone state, opens the screen, waits for rows, then
// types or clicks and settles.
class TransferScreenTest : public CallScreensTest
{
protected:
    // Counts close requests over the whole test and is not reset by openScreen, so a second screen
    // in one test brings it from 1 to 2.
    int closes = 0;
    TransferScreen *screen = nullptr;

    TransferScreen *openScreen(ConsultationPurpose purpose, bool asSheet = false,
                               const char *language = "en")
    {
        screen = open<TransferScreen>(
            [&](QWidget *w) {
                return new TransferScreen(
                    container(), purpose, asSheet, [this] { ++closes; }, w);
            },
            language);
        return screen;
    }
    void waitForRows()
    {
        // A fatal assertion ends just the function it stands in, so after a timeout here the
        // calling test still goes on to its next line.
        ASSERT_TRUE(waitUntil([&] { return !visible<TransferTargetRow>().isEmpty(); }));
    }
    void type(const QString &text)
    {
        QLineEdit *edit = window->findChild<PbxSearchField *>()->edit();
        // Each query replaces the one before. Without the clear, typing 10 after OLA would search
        // for both together.
        edit->clear();
        QTest::keyClicks(edit, text);
        settle();
    }
    QList<TransferTargetRow *> rows() const { return visible<TransferTargetRow>(); }
    QStringList rowNames() const
    {
        QStringList names;
        for (TransferTargetRow *row : rows())
            names.append(row->accessibleName());
        return names;
    }
    // Finds a row by its exact accessible name among the visible ones and gives null when a query
    // hides it, so a test must bring the row into view before it clicks.
    TransferTargetRow *row(const QString &name) const
    {
        for (TransferTargetRow *r : rows()) {
            if (r->accessibleName() == name)
                return r;
        }
        return nullptr;
    }
    QString footnote() const { return named<PbxText>("transfer-footnote")->text(); }
    PbxButton *talkFirst() const { return named<PbxButton>("transfer-talk-first"); }
    // Null when the screen adds a person, as that purpose has no such button.
    PbxButton *transferNow() const { return named<PbxButton>("transfer-now"); }
};

TEST_F(TransferScreenTest, TypedNumberRowFollowsTheDigitPattern)
{
    struct Case
    {
        QString query;
        std::optional<QString> typed;
    };
    // 600100200 is made of digits like the accepted queries, yet gives no typed number because it
    // is the caller's own. 600 100 fails on its space, ola on its letters.
    const PhoneState caller = withCaller(QStringLiteral("600100200"));
    for (const Case &c : QList<Case>{{"*500", "*500"},
                                     {"+48600", "+48600"},
                                     {"12#", "12#"},
                                     {"600 100", std::nullopt},
                                     {"600100200", std::nullopt},
                                     {"ola", std::nullopt},
                                     {"", std::nullopt}}) {
        EXPECT_EQ(TransferScreen::typedNumber(c.query, caller), c.typed) << c.query.toStdString();
    }
}

TEST_F(TransferScreenTest, ListsColleaguesButTheUserAndMarksTheOtherParty)
{
    makeApp();
    setPhone(withCaller(QStringLiteral("202")));
    openScreen(ConsultationPurpose::transfer);
    waitForRows();
    // Comparing the full list also proves that the user has no row and that the other party is
    // listed rather than left out.
    EXPECT_EQ(rowNames(), (QStringList{"Ola Kowalska", "Piotr Zieliński", "Bartek Nowak"}));
    TransferTargetRow *onCall = row("Bartek Nowak");
    EXPECT_FALSE(onCall->isEnabled());
    auto *summary = qobject_cast<TeamMemberSummary *>(onCall->content());
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->statusText().startsWith(QStringLiteral("On this call with you")));
    // The row is disabled, so the click must change nothing: no number is selected and the
    // talk-first button stays off.
    onCall->click();
    settle();
    EXPECT_FALSE(screen->selectedNumber().has_value());
    EXPECT_FALSE(talkFirst()->isEnabled());
    EXPECT_EQ(footnote(), QStringLiteral("The client waits during the consultation."));
    EXPECT_EQ(named<PbxText>("transfer-lead")->text(),
              QStringLiteral("Bartek Nowak is still with you on the line."));
    shoot("transfer-page");
}

TEST_F(TransferScreenTest, QueriesFilterAndOfferTheTypedNumber)
{
    makeApp();
    setPhone(withCaller(QStringLiteral("600100200")));
    openScreen(ConsultationPurpose::transfer);
    waitForRows();
    type(QStringLiteral("  OLA "));
    EXPECT_EQ(rowNames(), QStringList{"Ola Kowalska"});
    // Ola's number is 102, so the digits 10 find her by number. The typed number is offered above
    // the colleagues it matches.
    type(QStringLiteral("10"));
    EXPECT_EQ(rowNames(), (QStringList{"Number 10", "Ola Kowalska", "Piotr Zieliński"}));
    type(QStringLiteral("600100200")); // the caller's own number
    // No colleague matches these digits and the typed-number row is held back for the caller, so
    // the notice takes the place of the rows.
    EXPECT_TRUE(rowNames().isEmpty());
    EXPECT_EQ(visible<Notice>().size(), 1);
    EXPECT_EQ(visible<Notice>().first()->text(), QStringLiteral("No results."));
    EXPECT_FALSE(visible<Notice>().first()->isError());
    type(QStringLiteral("nobody"));
    EXPECT_EQ(visible<Notice>().first()->text(), QStringLiteral("No results."));
}

TEST_F(TransferScreenTest, BusyColleagueCanOnlyBeAnnounced)
{
    makeApp();
    setPhone(withCaller(QStringLiteral("600100200")));
    openScreen(ConsultationPurpose::transfer);
    waitForRows();
    row("Piotr Zieliński")->click();
    settle();
    EXPECT_TRUE(screen->selectedBusy());
    EXPECT_TRUE(talkFirst()->isEnabled());
    // Piotr is on another call: he can be chosen, but a transfer without announcing it stays
    // disabled and the footnote says why.
    EXPECT_FALSE(transferNow()->isEnabled());
    EXPECT_EQ(footnote(),
              QStringLiteral("This number is on a call. Announce the call first to transfer it."));
    EXPECT_TRUE(row("Piotr Zieliński")->note().isEmpty()); // the note is for adding only

    // The selection outlives a query that hides it.
    type(QStringLiteral("ola"));
    EXPECT_TRUE(talkFirst()->isEnabled());
    // Choosing the typed number clears the busy flag.
    type(QStringLiteral("555"));
    row("Number 555")->click();
    settle();
    EXPECT_EQ(screen->selectedNumber(), QStringLiteral("555"));
    EXPECT_TRUE(transferNow()->isEnabled());
    EXPECT_EQ(footnote(), QStringLiteral("The client waits during the consultation."));
}

TEST_F(TransferScreenTest, AddingABusyColleagueNotesTheSecondCall)
{
    makeApp();
    setPhone(withCaller(QStringLiteral("600100200")));
    openScreen(ConsultationPurpose::conference, false, "pl");
    waitForRows();
    EXPECT_EQ(named<PbxText>("transfer-title")->text(), QStringLiteral("Dodaj osobę do rozmowy"));
    EXPECT_EQ(transferNow(), nullptr);
    row("Piotr Zieliński")->click();
    settle();
    EXPECT_EQ(
        row("Piotr Zieliński")->note(),
        QStringLiteral("Piotr rozmawia. Usłyszy drugie połączenie i zdecyduje, czy odebrać."));
    EXPECT_TRUE(talkFirst()->isEnabled());
    EXPECT_EQ(footnote(), QStringLiteral("Jeśli nie odbierze, rozmowa trwa dalej bez tej osoby."));
}

TEST_F(TransferScreenTest, FailedListOffersTryAgain)
{
    makeApp();
    // The fault has to be in place before the refresh, so that the list the screen opens on is
    // already a failed read.
    directory->teamFault = HttpResponse::error(500, "BROKEN", "Broken.");
    refreshFuture(container(), teamListProvider);
    setPhone(withCaller(QStringLiteral("600100200")));
    openScreen(ConsultationPurpose::transfer);
    ASSERT_TRUE(waitUntil([&] { return named("transfer-retry") != nullptr; }));
    EXPECT_EQ(visible<Notice>().first()->text(), QStringLiteral("Could not read the list."));
    EXPECT_TRUE(visible<Notice>().first()->isError());
    type(QStringLiteral("555")); // no typed-number row under the error
    EXPECT_TRUE(rows().isEmpty());
    // Clearing the fault before the click lets the second read succeed. The query 555 is still in
    // the field, so its typed-number row comes back first without new typing.
    directory->teamFault.reset();
    named<PbxButton>("transfer-retry")->click();
    ASSERT_TRUE(waitUntil([&] { return !rows().isEmpty(); }));
    EXPECT_EQ(rowNames().first(), QStringLiteral("Number 555"));
}

TEST_F(TransferScreenTest, ChoicesReachThePhoneControllerAndClose)
{
    // The real controller over the scripted engine: the choices end as engine requests.
    makeApp(true);
    // The engine is driven by hand in call order: started, registered, incoming call, answered,
    // confirmed. The screen is opened once the status check shows that the call is up.
    ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 1; }));
    engine->sendRegistered();
    engine->sendCallStarted(
        {QStringLiteral("in1"), true, QStringLiteral("Bartek"), QStringLiteral("600100200")},
        QStringLiteral("sip-in1"));
    // The answer runs on without being awaited, because the confirmation it leads to is sent by
    // this test a few lines below.
    auto answering = phone()->answer();
    unawaited(std::move(answering), ignoreTaskError);
    ASSERT_TRUE(waitUntil([&] { return engine->answered.size() == 1; }));
    engine->sendCallConfirmed(QStringLiteral("in1"));
    ASSERT_EQ(phone()->state().status, PhoneStatus::inCall);

    openScreen(ConsultationPurpose::transfer, true);
    waitForRows();
    row("Ola Kowalska")->click();
    settle();
    transferNow()->click();
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    ASSERT_TRUE(waitUntil([&] { return engine->transfers.size() == 1; }));
    EXPECT_TRUE(engine->transfers.first().target.contains(QStringLiteral("102")));

    openScreen(ConsultationPurpose::transfer);
    waitForRows();
    row("Ola Kowalska")->click();
    settle();
    talkFirst()->click();
    ASSERT_TRUE(waitUntil([&] { return closes == 2; }));
    // The controller keeps the name of the chosen colleague as the target, not the number.
    EXPECT_EQ(phone()->state().transferTarget, QStringLiteral("Ola Kowalska"));
    EXPECT_EQ(phone()->state().consultationPurpose, ConsultationPurpose::transfer);
}
