// The incoming call card: who calls, the client mark, the last answered call with the number,
// the header with the own number, the buttons while answering, and "Silence the ring".
#include "desktop_frame_fixture.h"

#include "app/desktop/call_window_button.h"
#include "app/desktop/desktop_incoming_card.h"
#include "features/phone/phone_number_format.h"
#include "l10n/date_skeletons.h"

#include <QJsonObject>
#include <QTest>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Builds incoming call states and history records, shows the card for them and compares its texts
// and buttons. The app has to be made before open(), because the card works on the app's
// container; setPhone() then starts the call. Clients and past calls come from the fake PBX after
// the card is built, so tests wait for the lines instead of reading them once. Times hang on the
// app's fake clock, which makes "today" and the reloads repeatable. Table tests make a new app for
// each row.
PhoneState ringing(std::optional<QString> name, std::optional<QString> number)
{
    PhoneState state = PhoneState::withoutCall(PhoneStatus::incoming);
    state.remoteName = std::move(name);
    state.remoteNumber = std::move(number);
    return state;
}

// The id joins number and start time, so two calls from one number stay distinct as long as they
// start at different times. The record is an answered inbound call; a test that needs a missed one
// overwrites the disposition.
QJsonObject answeredCall(const QString &counterparty, const QDateTime &startedAt, qint64 seconds)
{
    return FakePbxHistory::call(QStringLiteral("c-") + counterparty + startedAt.toString(),
                                QStringLiteral("inbound"), counterparty, startedAt,
                                QStringLiteral("answered"), seconds);
}

} // namespace

class IncomingCardTest : public DesktopFrameTest
{
protected:
    // Null until open() sets it. A test that deletes the card itself must also clear this pointer.
    DesktopIncomingCard *card = nullptr;

    // Call it after makeApp(), since both the host and the card need the container.
    void open(const char *language)
    {
        QWidget *w = host(language, QSize(384, 204));
        card = new DesktopIncomingCard(container(), w);
        place(card);
    }
    // The fake clock's time, the same one the card measures against, and not the machine's.
    QDateTime now() const { return app->clock->now(); }
    // Returns the texts of the language in force at the moment of the call, so a test reads it
    // after open() has been given the language.
    const AppLocalizations &l10n() const
    {
        return app->container->read(localeControllerProvider)->localizations();
    }
    void addClient(const QString &number)
    {
        directory->contacts.append(
            QJsonObject{{"id", "cl-1"}, {"displayName", "Acme"}, {"phoneNumber", number}});
    }
};

TEST_F(IncomingCardTest, CallerLinesInBothLanguages)
{
    const QString number = QStringLiteral("+48601234567");
    // Expected texts use the app's own formatter, so the rows check how the card puts its lines
    // together and not the number format.
    const QString formatted = formatPhoneNumber(number);
    const struct
    {
        const char *language;
        std::optional<QString> name;
        std::optional<QString> number;
        QString title;
        QStringList lines;
    } rows[] = {
        // Named client: the number line carries the client mark.
        {"en", QStringLiteral("Jan Kowalski"), number, "Jan Kowalski", {formatted + ", client"}},
        {"pl", QStringLiteral("Jan Kowalski"), number, "Jan Kowalski", {formatted + ", klient"}},
        // A number alone is the title: no number line and so no client mark.
        {"en", std::nullopt, number, formatted, {}},
        // A caller without a display name: the phone keeps the raw number as the name, so the
        // card shows it twice, the formatted form below with the mark.
        {"en", number, number, number, {formatted + ", client"}},
        {"en", std::nullopt, std::nullopt, "Unknown number", {}},
        {"pl", std::nullopt, std::nullopt, "Nieznany numer", {}},
        // A name without a number.
        {"en", QStringLiteral("Reception"), std::nullopt, "Reception", {}},
    };
    // Each row needs its own app, because language, clients and call would carry over. TearDown()
    // is called by hand at the end of a row, and GoogleTest calls it once more after the test, so
    // it has to bear repeated calls.
    for (const auto &row : rows) {
        makeApp(true);
        // The client's number has spaces and the caller's has none, so the client mark appears
        // only if the two are matched regardless of spacing.
        addClient(QStringLiteral("+48 601 234 567"));
        open(row.language);
        setPhone(ringing(row.name, row.number));
        // The client book arrives after the first build.
        EXPECT_TRUE(waitUntil([&] { return card->lines() == row.lines; }))
            << row.language << " " << row.title.toStdString() << " "
            << card->lines().join('|').toStdString();
        EXPECT_EQ(card->title(), row.title);
        TearDown();
    }
}

TEST_F(IncomingCardTest, LastAnsweredCallFromTheDesktopHistory)
{
    // Used to build the expected date and time in the same form as the English card.
    const AppLocalizations &en = lookupAppLocalizations(u"en");
    const QString number = QStringLiteral("+48601234567");
    const struct
    {
        const char *what;
        std::optional<QString> name;
        QString number;
        // Minutes before now of each record, newest first; a negative length marks a missed call.
        QList<std::tuple<QString, qint64, qint64>> records;
        bool historyFails;
        std::optional<std::pair<qint64, qint64>> expected; // minutes ago and length of the match
    } rows[] = {
        // A missed call and another number come before the newest answered match; a number
        // without a name still gets the line.
        {"today",
         std::nullopt,
         number,
         {{QStringLiteral("601234567"), 1, -1},
          {QStringLiteral("+48 500 000 000"), 5, 10},
          {QStringLiteral("+48 601-234-567"), 10, 125},
          {number, 3 * 24 * 60, 59}},
         false,
         std::pair<qint64, qint64>{10, 125}},
        {"another day",
         QStringLiteral("Jan"),
         QStringLiteral("48601234567"),
         {{number, 3 * 24 * 60, 59}},
         false,
         std::pair<qint64, qint64>{3 * 24 * 60, 59}},
        {"no list", std::nullopt, number, {{number, 10, 30}}, true, std::nullopt},
        {"caller without digits",
         std::nullopt,
         QStringLiteral("anonymous"),
         {{QString(), 10, 5}},
         false,
         std::nullopt},
    };
    for (const auto &row : rows) {
        makeApp(true);
        // The clock is read once per row, so the records and the expected line count back from the
        // same moment.
        const QDateTime now = app->clock->now();
        for (const auto &[counterparty, minutesAgo, seconds] : row.records) {
            // A length of -1 becomes 0 here; the sign only serves to tell a missed call below.
            QJsonObject record = answeredCall(counterparty, now.addSecs(-60 * minutesAgo),
                                              std::max<qint64>(seconds, 0));
            // Turns the record into a missed call. In the first row this is the newest record for
            // the caller, and the card has to pass over it to the answered one ten minutes ago.
            if (seconds < 0)
                record.insert(QStringLiteral("disposition"), QStringLiteral("no_answer"));
            history->calls.append(record);
        }
        // The matching record exists in this row too, but the list request is refused, so no line
        // may appear.
        if (row.historyFails)
            history->callsFault =
                HttpResponse::error(500, QStringLiteral("INTERNAL"), QStringLiteral("Down."));
        open("en");
        setPhone(ringing(row.name, row.number));
        // The card asks for the history itself; wait until the answer has been taken in.
        ASSERT_TRUE(waitUntil([&] {
            return !app->pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/calls")).isEmpty();
        })) << row.what;
        // Rows with an expected call wait for its line; the others have to show that none appears.
        if (row.expected) {
            // Ten minutes ago means 600 seconds before now. The time is converted to local time
            // because both the clock time and the day on the card are local.
            const QDateTime started = now.addSecs(-60 * row.expected->first).toLocalTime();
            const QString time = formatSkeleton(en, started, DateSkeleton::Hm);
            // "Today" is decided by the local calendar date and not by the hours passed: a call
            // ten minutes ago that began before midnight would get the date form.
            QString line = started.date() == now.toLocalTime().date()
                               ? QString("Last today at " + time)
                               : QString("Last " + formatSkeleton(en, started, DateSkeleton::MMMd) +
                                         ", " + time);
            // The length is split into whole minutes and the rest: 125 seconds give "2 min 5 s",
            // and 59 seconds give "0 min 59 s".
            line += QStringLiteral(", %1 min %2 s")
                        .arg(row.expected->second / 60)
                        .arg(row.expected->second % 60);
            // With a name, the number takes the first line and the last call the second. Without
            // one, the number is the title and the last call comes first. value() gives an empty
            // string while the line is not there yet, so polling early does no harm.
            EXPECT_TRUE(waitUntil([&] { return card->lines().value(row.name ? 1 : 0) == line; }))
                << row.what << ": " << card->lines().join('|').toStdString();
        } else {
            // The condition is never true, so this only lets events run for 300 ms, time enough
            // for an unwanted line to turn up.
            waitUntil([] { return false; }, 300ms);
            EXPECT_EQ(card->lines(), QStringList()) << row.what;
        }
        TearDown();
    }
}

TEST_F(IncomingCardTest, TheHistoryStaysLoadedWhileTheCardShows)
{
    makeApp(true);
    const QString number = QStringLiteral("+48601234567");
    open("en");
    setPhone(ringing(std::nullopt, number));
    // Counts anew at each call, so the test can follow requests as the card sends them.
    const auto requests = [&] {
        return app->pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/calls")).size();
    };
    ASSERT_TRUE(waitUntil([&] { return requests() >= 1; }));
    // The first request has been seen; this gives its empty answer time to reach the card.
    waitUntil([] { return false; }, 300ms);
    EXPECT_TRUE(card->lines().isEmpty());

    // A call answered meanwhile shows with the next reload.
    history->calls.append(answeredCall(number, app->clock->now().addSecs(-120), 75));
    // The reload runs on the app's clock, so the test moves that clock forward instead of sleeping
    // for 15 seconds.
    app->clock->advance(15s);
    EXPECT_TRUE(waitUntil([&] { return card->lines().size() == 1; }));
    // 75 seconds read as "1 min 15 s". Only the end of the line is compared, which leaves the
    // start time out of this check.
    EXPECT_TRUE(card->lines().value(0).endsWith(QStringLiteral(", 1 min 15 s")))
        << card->lines().join('|').toStdString();

    // Gone with the card: no more reloads.
    delete card;
    // The deleted card must not be reached through the fixture any more.
    card = nullptr;
    settle();
    // Taken after settling, so a request already on its way is counted before the clock moves.
    const auto before = requests();
    // Twice the step that caused a reload above, followed by real time for a stray request to
    // reach the server.
    app->clock->advance(30s);
    waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(requests(), before);
}

TEST_F(IncomingCardTest, PolishLastCallLine)
{
    makeApp(true);
    // A single minute back keeps the call on the current day, which the expected word for "today"
    // relies on.
    const QDateTime today = now().addSecs(-60);
    history->calls.append(answeredCall(QStringLiteral("+48601234567"), today, 61));
    open("pl");
    setPhone(ringing(std::nullopt, QStringLiteral("+48601234567")));
    // Read after open("pl"), so the time is formatted by Polish rules, like the card's own line.
    const QString time = formatSkeleton(l10n(), today.toLocalTime(), DateSkeleton::Hm);
    EXPECT_TRUE(waitUntil([&] {
        return card->lines() == QStringList{"Ostatnio dziś o " + time + ", 1 min 1 s"};
    })) << card->lines().join('|').toStdString();
}

TEST_F(IncomingCardTest, HeaderHintAndSilenceSignedIn)
{
    makeApp(true);
    open("en");
    setPhone(ringing(QStringLiteral("Jan Kowalski"), QStringLiteral("+48601234567")));
    // The number in the header is the subscriber's own, the one being called, and not the
    // caller's.
    EXPECT_EQ(card->header(),
              "Incoming call to " + formatPhoneNumber(app->pbx.subscriber.primaryNumber));
    EXPECT_EQ(card->hint(), QStringLiteral("Answer: Ctrl Shift A"));
    EXPECT_EQ(card->answerButton()->text(), QStringLiteral("Answer"));
    EXPECT_EQ(card->declineButton()->text(), QStringLiteral("Decline"));
    shoot(QStringLiteral("card-en"));

    // Two clicks must stop the ring once: the first disables the button, so the second has no
    // effect.
    QTest::mouseClick(card->silenceButton(), Qt::LeftButton);
    QTest::mouseClick(card->silenceButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(*ringStops, 1);
    EXPECT_TRUE(card->silenced());
    EXPECT_FALSE(card->silenceButton()->isEnabled());
    // The call still rings for the phone system: Answer and Decline stay.
    EXPECT_TRUE(card->answerButton()->isEnabled());
    EXPECT_TRUE(card->declineButton()->isEnabled());
    // Silencing acts on the ring alone and leaves the phone's state as it was.
    EXPECT_EQ(container().read(phoneControllerProvider)->state().status, PhoneStatus::incoming);
}

TEST_F(IncomingCardTest, PolishCardSignedOut)
{
    makeApp(false);
    open("pl");
    setPhone(ringing(QStringLiteral("Jan Kowalski"), QStringLiteral("+48601234567")));
    // Without a signed-in subscriber there is no own number to show, so the header has no "to"
    // part.
    EXPECT_EQ(card->header(), QStringLiteral("Połączenie przychodzące"));
    EXPECT_EQ(card->hint(), QStringLiteral("Odbierz: Ctrl Shift A"));
    EXPECT_EQ(card->answerButton()->text(), QStringLiteral("Odbierz"));
    EXPECT_EQ(card->declineButton()->text(), QStringLiteral("Odrzuć"));
    EXPECT_EQ(card->silenceButton()->text(), QStringLiteral("Wycisz dzwonek"));
    shoot(QStringLiteral("card-pl"));
}

TEST_F(IncomingCardTest, SignedOutHeaderInEnglish)
{
    makeApp(false);
    open("en");
    setPhone(ringing(QStringLiteral("Jan"), std::nullopt));
    EXPECT_EQ(card->header(), QStringLiteral("Incoming call"));
}

TEST_F(IncomingCardTest, ButtonsWaitWhileAnswering)
{
    makeApp(true);
    open("en");
    PhoneState state = ringing(QStringLiteral("Jan"), QStringLiteral("+48601234567"));
    setPhone(state);
    EXPECT_TRUE(card->answerButton()->isEnabled());
    // The same call moves on to answering. Both buttons go off on the card already shown, so the
    // call can be neither answered twice nor declined halfway.
    state.status = PhoneStatus::answering;
    setPhone(state);
    EXPECT_FALSE(card->answerButton()->isEnabled());
    EXPECT_FALSE(card->declineButton()->isEnabled());
}
