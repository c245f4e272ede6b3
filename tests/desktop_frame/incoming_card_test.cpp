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

PhoneState ringing(std::optional<QString> name, std::optional<QString> number)
{
    PhoneState state = PhoneState::withoutCall(PhoneStatus::incoming);
    state.remoteName = std::move(name);
    state.remoteNumber = std::move(number);
    return state;
}

HistoryCall answeredCall(const QString &counterparty, const QDateTime &startedAt, qint64 seconds)
{
    HistoryCall call;
    call.id = QStringLiteral("c-") + counterparty;
    call.flow = CallFlow::incoming;
    call.answered = true;
    call.counterparty = counterparty;
    call.startedAt = ChatTime::fromDateTime(startedAt);
    call.billableSeconds = seconds;
    return call;
}

} // namespace

class IncomingCardTest : public DesktopFrameTest
{
protected:
    DesktopIncomingCard *card = nullptr;

    void open(const char *language)
    {
        QWidget *w = host(language, QSize(384, 204));
        card = new DesktopIncomingCard(container(), w);
        place(card);
    }
    QDateTime now() const { return app->clock->now(); }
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
    for (const auto &row : rows) {
        makeApp(true);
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

TEST_F(IncomingCardTest, LastAnsweredCallWithTheNumber)
{
    makeApp(true);
    const QDateTime today = now().addSecs(-10 * 60);
    const QDateTime earlier = now().addDays(-3);
    *calls = QList<HistoryCall>{
        // Newest first: an unanswered call and another number come before the match.
        [&] {
            HistoryCall missed = answeredCall(QStringLiteral("601234567"), now(), 30);
            missed.answered = false;
            return missed;
        }(),
        answeredCall(QStringLiteral("+48 500 000 000"), today, 10),
        answeredCall(QStringLiteral("+48 601-234-567"), today, 125),
        answeredCall(QStringLiteral("+48601234567"), earlier, 59),
    };
    open("en");
    // A number without a name still gets the last-call line.
    setPhone(ringing(std::nullopt, QStringLiteral("+48601234567")));
    const QString time = formatSkeleton(l10n(), today.toLocalTime(), DateSkeleton::Hm);
    EXPECT_EQ(card->lines(), QStringList{"Last today at " + time + ", 2 min 5 s"});

    // Only the call of another day matches now.
    calls->value().removeAt(2);
    setPhone(ringing(QStringLiteral("Jan"), QStringLiteral("48601234567")));
    const QString date = formatSkeleton(l10n(), earlier.toLocalTime(), DateSkeleton::MMMd);
    const QString then = formatSkeleton(l10n(), earlier.toLocalTime(), DateSkeleton::Hm);
    EXPECT_EQ(card->lines().last(), "Last " + date + ", " + then + ", 0 min 59 s");

    // No list yet, or a caller without digits: no line.
    *calls = std::nullopt;
    setPhone(ringing(std::nullopt, QStringLiteral("+48601234567")));
    EXPECT_TRUE(card->lines().isEmpty());
    *calls = QList<HistoryCall>{answeredCall(QString(), today, 5)};
    setPhone(ringing(std::nullopt, QStringLiteral("anonymous")));
    EXPECT_TRUE(card->lines().isEmpty());
}

TEST_F(IncomingCardTest, PolishLastCallLine)
{
    makeApp(true);
    const QDateTime today = now().addSecs(-60);
    *calls = QList<HistoryCall>{answeredCall(QStringLiteral("+48601234567"), today, 61)};
    open("pl");
    setPhone(ringing(std::nullopt, QStringLiteral("+48601234567")));
    const QString time = formatSkeleton(l10n(), today.toLocalTime(), DateSkeleton::Hm);
    EXPECT_EQ(card->lines(), QStringList{"Ostatnio dziś o " + time + ", 1 min 1 s"});
}

TEST_F(IncomingCardTest, HeaderHintAndSilenceSignedIn)
{
    makeApp(true);
    open("en");
    setPhone(ringing(QStringLiteral("Jan Kowalski"), QStringLiteral("+48601234567")));
    EXPECT_EQ(card->header(),
              "Incoming call to " + formatPhoneNumber(app->pbx.subscriber.primaryNumber));
    EXPECT_EQ(card->hint(), QStringLiteral("Answer: Ctrl Shift A"));
    EXPECT_EQ(card->answerButton()->text(), QStringLiteral("Answer"));
    EXPECT_EQ(card->declineButton()->text(), QStringLiteral("Decline"));
    shoot(QStringLiteral("card-en"));

    QTest::mouseClick(card->silenceButton(), Qt::LeftButton);
    QTest::mouseClick(card->silenceButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(*ringStops, 1);
    EXPECT_TRUE(card->silenced());
    EXPECT_FALSE(card->silenceButton()->isEnabled());
    // The call still rings for the phone system: Answer and Decline stay.
    EXPECT_TRUE(card->answerButton()->isEnabled());
    EXPECT_TRUE(card->declineButton()->isEnabled());
    EXPECT_EQ(container().read(phoneControllerProvider)->state().status, PhoneStatus::incoming);
}

TEST_F(IncomingCardTest, PolishCardSignedOut)
{
    makeApp(false);
    open("pl");
    setPhone(ringing(QStringLiteral("Jan Kowalski"), QStringLiteral("+48601234567")));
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
    state.status = PhoneStatus::answering;
    setPhone(state);
    EXPECT_FALSE(card->answerButton()->isEnabled());
    EXPECT_FALSE(card->declineButton()->isEnabled());
}
