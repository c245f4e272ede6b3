/*
 * Fills the parts of the fake PBX with one consistent set of sample data. The constructor builds
 * the parts on the same FakePbx and then runs five fill steps, which write straight into their
 * public fields. One table of colleagues feeds the directory, the chat people and the list of live
 * colleagues, while the shared number constants tie contacts, calls, voicemail and queues to the
 * same outside people. Timestamps are computed from the single `now` passed in, so the ages of
 * calls, messages and waiting callers agree with each other.
 */
#include "demo/demo_company.h"

#include <QMap>

namespace {

// Holds plain pointers to string literals so that the table can be constexpr. The names contain
// Polish letters, so readers convert them with fromUtf8; fromLatin1 would turn "Wójcik" into
// garbled text.
struct Colleague
{
    // Also the source of the directory id: "102" becomes "s-102". History, voicemail and chat
    // repeat some of these numbers as literals, so a number changed here has to be changed there
    // too.
    const char *number;
    const char *name;
    // Passed on unchanged to both the directory and the chat, which keeps the two showing the same
    // state for a colleague.
    const char *presence;
    double toneHz; // a live colleague's tone; 0 for one who only shows in the directory
};

// Every presence the PBX reports, and two colleagues available to take a call.
constexpr Colleague colleagues[] = {
    {"102", "Ola Kowalska", "available", 523.25}, {"202", "Bartek Nowak", "available", 392},
    {"103", "Marta Wiśniewska", "ringing", 0},    {"104", "Piotr Zieliński", "in_call", 0},
    {"105", "Kasia Lewandowska", "break", 0},     {"106", "Tomasz Wójcik", "do_not_disturb", 0},
    {"107", "Ewa Kamińska", "unavailable", 0},    {"108", "Jan Dąbrowski", "busy", 0},
};

const QString zofia = QStringLiteral("+48600100200");
const QString henryk = QStringLiteral("+48601200300");
const QString alicja = QStringLiteral("+48502300400");
// Left out of the contacts in fillDirectory, so call h-5, voicemail v-2 and the second caller in
// queue q-1 come from a number that belongs to no client.
const QString stranger = QStringLiteral("+48223334455");

// Converts to UTC first, so the text ends in "Z" and keeps its milliseconds whatever time zone the
// given value is in.
QString wire(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// An internal call as the PBX records it for the user's side.
QJsonObject internalCall(const QString &id, const QString &personDirection, const QString &number,
                         const QDateTime &at, const QString &disposition, qint64 seconds)
{
    // The call itself gets the fixed direction "internal", so who called whom would be lost. The
    // separate personDirection field carries it: h-1 is "inbound" from 102, h-4 is "outbound" to
    // 202.
    QJsonObject call =
        FakePbxHistory::call(id, QStringLiteral("internal"), number, at, disposition, seconds);
    call.insert(QStringLiteral("personDirection"), personDirection);
    return call;
}

} // namespace

DemoCompany::DemoCompany(FakePbx &pbx, const QDateTime &now)
    : phone(pbx)
    , directory(pbx)
    , history(pbx)
    , voicemail(pbx)
    , queues(pbx)
    , chat(pbx)
    , chatStream(pbx, chat)
{
    // The fakes are complete by now, and chatStream was built from a chat that already existed,
    // because members are initialised in the order of their declaration. fillDirectory and
    // fillHistory both write to `history`, the first to its rooms and the second to its calls.
    fillDirectory();
    fillHistory(now);
    fillVoicemail(now);
    fillQueues(now);
    fillChat();
}

// Reads only the constant table, so it can be called before a DemoCompany exists. The order of the
// table is kept: 102 comes first and 202 second, and callers that pick a colleague by index depend
// on that.
QList<LiveColleague> DemoCompany::liveColleagues()
{
    QList<LiveColleague> live;
    for (const Colleague &c : colleagues) {
        if (c.toneHz > 0)
            live.append({QString::fromUtf8(c.number), QString::fromUtf8(c.name), c.toneHz});
    }
    return live;
}

void DemoCompany::fillDirectory()
{
    // The user goes into the team list only. The loop below adds the others to both `team` and
    // `colleagues`, which leaves nine team members and eight colleagues.
    directory.team.append(
        FakePbxDirectory::member(QStringLiteral("s-101"), QStringLiteral("Anna Nowak"),
                                 QStringLiteral("101"), QStringLiteral("available"), true));
    for (const Colleague &c : colleagues) {
        const QString number = QString::fromUtf8(c.number);
        const QString presence = QString::fromUtf8(c.presence);
        // Both entries get the same "s-" id, so a team member and the matching colleague can be
        // recognised as one person.
        directory.team.append(FakePbxDirectory::member(
            QStringLiteral("s-") + number, QString::fromUtf8(c.name), number, presence));
        directory.colleagues.append(
            FakePbxDirectory::colleague(QStringLiteral("s-") + number, number, presence));
    }
    directory.contacts = {
        FakePbxDirectory::client(QStringLiteral("c-1"), QStringLiteral("Zofia Mazur"), zofia,
                                 QStringLiteral("Mazur Logistics")),
        FakePbxDirectory::client(QStringLiteral("c-2"), QStringLiteral("Henryk Krawczyk"), henryk,
                                 QStringLiteral("Krawczyk i Syn")),
        FakePbxDirectory::client(QStringLiteral("c-3"), QStringLiteral("Alicja Sikora"), alicja),
    };
    history.rooms = QJsonArray{
        FakePbxHistory::room(QStringLiteral("r-1"), QStringLiteral("Daily stand-up"),
                             QStringLiteral("800"), false, 10),
        FakePbxHistory::room(QStringLiteral("r-2"), QStringLiteral("Board room"),
                             QStringLiteral("810"), true, 25),
    };
}

void DemoCompany::fillHistory(const QDateTime &now)
{
    // Days and minutes add up: ago(1, 60) lies 25 hours back. A new call has to be placed by that
    // sum, since the list below is written in order by hand and nothing sorts it.
    const auto ago = [&now](int days, int minutes) {
        return now.addDays(-days).addSecs(-qint64(minutes) * 60);
    };
    const QString in = QStringLiteral("inbound");
    const QString out = QStringLiteral("outbound");
    const QString answered = QStringLiteral("answered");
    const QString noAnswer = QStringLiteral("no_answer");
    // Newest first, as the PBX lists them.
    history.calls = {
        internalCall(QStringLiteral("h-1"), in, QStringLiteral("102"), ago(0, 25), answered, 95),
        FakePbxHistory::call(QStringLiteral("h-2"), in, zofia, ago(0, 130), noAnswer, 0),
        FakePbxHistory::call(QStringLiteral("h-3"), out, henryk, ago(0, 310), answered, 312),
        internalCall(QStringLiteral("h-4"), out, QStringLiteral("202"), ago(1, 60), answered, 48),
        FakePbxHistory::call(QStringLiteral("h-5"), in, stranger, ago(1, 200), answered, 61),
        FakePbxHistory::call(QStringLiteral("h-6"), out, zofia, ago(2, 90), QStringLiteral("busy"),
                             0),
        FakePbxHistory::call(QStringLiteral("h-7"), in, zofia, ago(3, 45), answered, 420),
        internalCall(QStringLiteral("h-8"), out, QStringLiteral("104"), ago(4, 15), noAnswer, 0),
        FakePbxHistory::call(QStringLiteral("h-9"), in, QString(), ago(5, 240), noAnswer, 0),
        internalCall(QStringLiteral("h-10"), out, QStringLiteral("105"), ago(6, 75), answered, 130),
        FakePbxHistory::call(QStringLiteral("h-11"), in, alicja, ago(7, 20), answered, 75),
        FakePbxHistory::call(QStringLiteral("h-12"), out, henryk, ago(8, 100),
                             QStringLiteral("failed"), 0),
    };
}

void DemoCompany::fillVoicemail(const QDateTime &now)
{
    voicemail.mailboxes = {
        FakePbxVoicemail::mailbox(QStringLiteral("own"), QStringLiteral("Anna Nowak"),
                                  QStringLiteral("101"), true),
        FakePbxVoicemail::mailbox(QStringLiteral("sales"), QStringLiteral("Sales"),
                                  QStringLiteral("200"), false, true),
    };
    // A name and a number are each optional, so a message can lack either. v-2 has a number but no
    // name, as its caller is not a contact.
    struct Message
    {
        const char *id;
        const char *mailbox;
        std::optional<QString> name;
        std::optional<QString> number;
        int hoursAgo;
        int seconds;
        bool heard;
    };
    const Message messages[] = {
        {"v-1", "own", QStringLiteral("Zofia Mazur"), zofia, 2, 34, false},
        {"v-2", "sales", std::nullopt, stranger, 20, 18, false},
        {"v-3", "own", QStringLiteral("Ola Kowalska"), QStringLiteral("102"), 50, 12, true},
        {"v-4", "sales", QStringLiteral("Henryk Krawczyk"), henryk, 75, 41, true},
    };
    for (const Message &m : messages) {
        const QString id = QString::fromLatin1(m.id);
        // The item and its recording are stored under the same id; an id used twice would replace
        // the earlier recording while leaving two items in the list.
        voicemail.items.append(FakePbxVoicemail::message(
            id, QString::fromLatin1(m.mailbox), m.name, m.number,
            wire(now.addSecs(-qint64(m.hoursAgo) * 3600)), m.seconds, m.heard));
        // A tone for the first seconds of the message, then quiet to its length.
        voicemail.recordings.insert(
            id, FakePbxVoicemail::toneThenSilence(1500, m.seconds * 1000 - 1500, 16000, 0.3, 440));
    }
}

void DemoCompany::fillQueues(const QDateTime &now)
{
    queues.clockBehind = std::chrono::milliseconds(0);
    queues.queues = {
        FakePbxQueues::queue(QStringLiteral("q-1"), QStringLiteral("Sales"), QStringLiteral("801"),
                             true),
        FakePbxQueues::queue(QStringLiteral("q-2"), QStringLiteral("Support"),
                             QStringLiteral("802"), false),
        FakePbxQueues::queue(QStringLiteral("q-3"), QStringLiteral("Reception"),
                             QStringLiteral("803"), true, QStringLiteral("fixed")),
    };
    // Within a queue the longest wait has to come first, because the loop below takes the first
    // caller's time as the longest. In q-1 the caller of 95 seconds ago therefore stands before
    // the one of 40 seconds ago.
    queues.waiting = {
        FakePbxQueues::caller(QStringLiteral("q-1"), zofia, now.addSecs(-95), 1),
        FakePbxQueues::caller(QStringLiteral("q-1"), stranger, now.addSecs(-40), 2),
        FakePbxQueues::caller(QStringLiteral("q-2"), QJsonValue::Null, now.addSecs(-210), 1),
    };
    // Each queue counts its callers and names the longest wait, as the PBX sends it.
    QMap<QString, QJsonArray> waitingIn;
    for (const QJsonValue &caller : queues.waiting)
        waitingIn[caller[QStringLiteral("queueId")].toString()].append(caller);
    // at() returns a copy, so the changed object must be put back with replace(). q-1 ends up with
    // 2 waiting, q-2 with 1, and q-3 with 0 and no longestWaitingSince at all, since first() may
    // not be called on an empty array.
    for (qsizetype i = 0; i < queues.queues.size(); ++i) {
        QJsonObject queue = queues.queues.at(i).toObject();
        const QJsonArray callers = waitingIn.value(queue[QStringLiteral("id")].toString());
        queue.insert(QStringLiteral("waiting"), callers.size());
        if (!callers.isEmpty())
            queue.insert(QStringLiteral("longestWaitingSince"),
                         callers.first()[QStringLiteral("enteredAt")]);
        queues.queues.replace(i, queue);
    }
    queues.pauseReasons = {
        FakePbxQueues::reason(QStringLiteral("r-1"), QStringLiteral("Lunch"),
                              QStringLiteral("Up to 30 minutes")),
        FakePbxQueues::reason(QStringLiteral("r-2"), QStringLiteral("Training")),
        FakePbxQueues::reason(QStringLiteral("r-3"), QStringLiteral("Paperwork")),
    };
    queues.today = FakePbxQueues::figures(14, 2, 2870, 1, 900);
}

void DemoCompany::fillChat()
{
    // Starts from the fake's own status and overrides only files and limits, so its other fields
    // stay as they are. The file limit comes to 26214400 bytes, or 25 chunks of 1 MiB.
    QJsonObject status = chat.chatOnStatus();
    status.insert(QStringLiteral("filesEnabled"), true);
    status.insert(QStringLiteral("limits"),
                  QJsonObject{{QStringLiteral("maxMessageBytes"), 4000},
                              {QStringLiteral("maxFileBytes"), 25 * 1024 * 1024},
                              {QStringLiteral("remoteMaxFileBytes"), 25 * 1024 * 1024},
                              {QStringLiteral("maxGroupMembers"), 50},
                              {QStringLiteral("chunkBytes"), 1024 * 1024}});
    chat.status = status;
    // Maps a colleague's number to the id that addPerson returns. The map has to be full before
    // the first conversation, since a number it lacks would yield an empty id instead of an error.
    QMap<QString, QString> people;
    for (const Colleague &c : colleagues) {
        const QString number = QString::fromUtf8(c.number);
        people.insert(number, chat.addPerson(QString::fromUtf8(c.name), number,
                                             QString::fromUtf8(c.presence)));
    }
    const auto person = [&people](const char *number) {
        return people.value(QString::fromLatin1(number));
    };
    const QString me = chat.me[QStringLiteral("id")].toString();
    // The member lists name only the colleagues, never the user, whose own id appears just as a
    // sender. Messages are added in the order they are meant to be read.
    const QString ola = chat.addConversation(QStringLiteral("direct"), {person("102")});
    chat.addMessage(ola, person("102"), QStringLiteral("Hi Anna, do you have a minute?"));
    chat.addMessage(ola, me, QStringLiteral("Sure, call me."));
    chat.addMessage(ola, person("102"), QStringLiteral("Calling you now."));
    const QString sales =
        chat.addConversation(QStringLiteral("group"), {person("202"), person("103"), person("104")},
                             QStringLiteral("Sales team"));
    chat.addMessage(sales, person("202"),
                    QStringLiteral("Mazur Logistics signed the offer this morning."));
    chat.addMessage(sales, person("104"), QStringLiteral("Great news! Who takes the kick-off?"));
    const QString tomasz = chat.addConversation(QStringLiteral("direct"), {person("106")});
    chat.addMessage(tomasz, me, QStringLiteral("The report is in the shared folder."));
}
