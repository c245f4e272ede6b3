/*
 * Checks how chat records are read from JSON and written back, without a server or an app. Most
 * tests take a minimal valid object, change or add one key, and compare the resulting record, or
 * expect a FormatException. Together they fix which keys are required, which fall back to a
 * default, which malformed values are tolerated, and the exact key order of the written text. A
 * few tests also cover values computed from a record and the special merge rules of its copies.
 */
#include "features/chat/chat_pages.h"
#include "features/chat/collaboration_status.h"
#include "features/chat/conversation.h"
#include "features/chat/message.h"
#include "features/chat/outbox/outbox_entry.h"
#include "features/chat/search_records.h"
#include "features/chat/sync/chat_event.h"
#include "runtime/format_exception.h"
#include "runtime/json/ordered_json.h"
#include "runtime/json/record_json.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace halvestra;

namespace {

// Takes a text whose top level is an object or an array. A parse error fails the test and names
// the text, but the function goes on and returns an empty object. Tests that need a bare number or
// string build the QJsonValue directly.
QJsonValue json(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

QJsonObject object(const char *text)
{
    return json(text).toObject();
}

// Only a FormatException counts as a refusal; any other exception passes through and fails the
// test, so a crash of another kind is not taken for strict reading.
bool fails(const std::function<void()> &read)
{
    try {
        read();
    } catch (const FormatException &) {
        return true;
    }
    return false;
}

// The text must be a valid time, as the result is dereferenced without a check.
ChatTime at(const char *iso)
{
    return *ChatTime::parse(QString::fromLatin1(iso));
}

// Only the keys a conversation cannot do without, so what a test sees in other fields is a
// default. The pointer itself is also compared below to tell which record a row belongs to.
const char *conversationJson = R"({"id":"c1","updatedAt":"2024-05-01T12:00:00.000Z"})";
const char *messageJson = R"({"id":"m1","conversationId":"c1","seq":7,
    "author":{"id":"a1","displayName":"Anna"},"createdAt":"2024-05-01T12:00:00Z"})";

QJsonObject with(const char *base, const QString &key, const QJsonValue &value)
{
    // An existing key is overwritten, so this can break a required key as well as add an optional
    // one.
    QJsonObject result = object(base);
    result.insert(key, value);
    return result;
}

} // namespace

TEST(ChatTimes, ParseStrictlyAndWriteInUtc)
{
    struct Case
    {
        const char *text;
        std::optional<qint64> micros; // none: not a time
    };
    // The first five rows are the same instant: 14:00 at +02:00 and 07:30 at -04:30 are both 12:00
    // UTC. A seventh fraction digit is dropped, and a comma may introduce the fraction. Impossible
    // dates and hours are refused, not rolled over to the next day, and so are a date alone and
    // trailing text.
    const Case cases[] = {
        {"2024-05-01T12:00:00.000Z", 1714564800000000},
        {"2024-05-01T12:00:00Z", 1714564800000000},
        {"2024-05-01t12:00Z", 1714564800000000},
        {"2024-05-01 14:00:00+02:00", 1714564800000000},
        {"2024-05-01T07:30:00-0430", 1714564800000000},
        {"2024-05-01T12:00:00.123456Z", 1714564800123456},
        {"2024-05-01T12:00:00.1234567Z", 1714564800123456},
        {"2024-05-01T12:00:00,5Z", 1714564800500000},
        {"1969-12-31T23:59:59.999Z", -1000},
        {"2024-02-29T00:00:00Z", 1709164800000000},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2024-13-01T00:00:00Z", std::nullopt},
        {"2024-05-01T24:00:00Z", std::nullopt},
        {"2024-05-01T12:60:00Z", std::nullopt},
        {"2024-05-01T12:00:00.Z", std::nullopt},
        {"2024-05-01T12:00:00+25:00", std::nullopt},
        {"2024-05-01", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
        {"2024-05-01T12:00:00Z trailing", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto parsed = ChatTime::parse(QString::fromLatin1(c.text));
        EXPECT_EQ(parsed ? std::optional<qint64>(parsed->micros()) : std::nullopt, c.micros)
            << c.text;
    }

    // Without an offset the time is local, as ISO-8601 reads it.
    const QDateTime local(QDate(2024, 5, 1), QTime(12, 0), Qt::LocalTime);
    // Compared with a local QDateTime, not a fixed number, so that the test holds in any time
    // zone.
    EXPECT_EQ(at("2024-05-01T12:00:00").millis(), local.toMSecsSinceEpoch());

    EXPECT_EQ(at("2024-05-01T14:00:00+02:00").toWire(), QStringLiteral("2024-05-01T12:00:00.000Z"));
    // Three fraction digits are written as a rule, and six only when there are microseconds below
    // the millisecond.
    EXPECT_EQ(at("2024-05-01T12:00:00.123456Z").toWire(),
              QStringLiteral("2024-05-01T12:00:00.123456Z"));
    EXPECT_EQ(at("2024-05-01T12:00:00.120Z").toWire(), QStringLiteral("2024-05-01T12:00:00.120Z"));
    EXPECT_EQ(ChatTime::fromMicros(-1).toWire(), QStringLiteral("1969-12-31T23:59:59.999999Z"));
    // Milliseconds are rounded down, not towards zero: -1 microsecond belongs to millisecond -1,
    // where plain integer division would give 0.
    EXPECT_EQ(ChatTime::fromMicros(-1).millis(), -1);
    EXPECT_EQ(at("2024-05-01T12:00:00.5Z").toDateTime(),
              QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0, 500), Qt::UTC));
}

TEST(ChatRecords, NotifyLevelComesFromMutedOnlyWithoutALevel)
{
    struct Case
    {
        QJsonObject extra;
        NotifyLevel level;
    };
    // A level that is present decides, even if it cannot be understood: "silent" and 2 both give
    // all although muted is true. A null level counts as absent, so muted then chooses between
    // mentions and all.
    const Case cases[] = {
        {{{"muted", true}}, NotifyLevel::mentions},
        {{}, NotifyLevel::all},
        {{{"muted", false}}, NotifyLevel::all},
        {{{"notifyLevel", "silent"}, {"muted", true}}, NotifyLevel::all},
        {{{"notifyLevel", 2}, {"muted", true}}, NotifyLevel::all},
        {{{"notifyLevel", QJsonValue::Null}, {"muted", true}}, NotifyLevel::mentions},
        {{{"notifyLevel", "none"}}, NotifyLevel::none},
        {{{"notifyLevel", "mentions"}, {"muted", false}}, NotifyLevel::mentions},
    };
    for (const Case &c : cases) {
        QJsonObject source = object(conversationJson);
        for (auto it = c.extra.begin(); it != c.extra.end(); ++it)
            source.insert(it.key(), it.value());
        EXPECT_EQ(Conversation::fromJson(source).notifyLevel, c.level)
            << compactJson(source).constData();
    }

    Conversation none = Conversation::fromJson(object(conversationJson));
    // A reader that knows only "muted" still sees a silenced conversation. Reading it back must
    // use the level, since muted alone would give mentions.
    none.notifyLevel = NotifyLevel::none;
    const QJsonObject written = none.toJson().toObject();
    EXPECT_EQ(written.value(QStringLiteral("muted")), QJsonValue(true));
    EXPECT_EQ(written.value(QStringLiteral("notifyLevel")), QJsonValue(QStringLiteral("none")));
    EXPECT_EQ(Conversation::fromJson(written).notifyLevel, NotifyLevel::none);
}

TEST(ChatRecords, DefaultsOfTheRecords)
{
    const Message message = Message::fromJson(object(messageJson));
    // A message starts at version 1, whereas a conversation without a version gets 0.
    EXPECT_EQ(message.version, 1);
    EXPECT_TRUE(message.attachments.isEmpty());
    EXPECT_TRUE(message.reactions.isEmpty());
    EXPECT_FALSE(message.alsoInConversation);
    EXPECT_EQ(message.author.kind, ActorKind::person);
    EXPECT_EQ(message.author.state, ActorState::active);

    const Conversation conversation = Conversation::fromJson(object(conversationJson));
    EXPECT_EQ(conversation.version, 0);
    EXPECT_EQ(conversation.kind, ConversationKind::direct);
    EXPECT_EQ(conversation.role, MemberRole::member);
    EXPECT_EQ(conversation.lastSeq, 0);
    // Stays empty instead of becoming 0, so an unknown read position differs from one at the
    // start.
    EXPECT_EQ(conversation.peerReadSeq, std::nullopt);

    const NodeRef node = NodeRef::fromJson(object(R"({"id":"n","name":"a.bin","sizeBytes":3})"));
    EXPECT_EQ(node.mime, QStringLiteral("application/octet-stream"));
    EXPECT_FALSE(node.hasThumbnail);

    // A preview of attachments without a count stands for one file, and the missing type becomes
    // an empty string, not the generic type that a file record gets.
    const LastMessage last = LastMessage::fromJson(
        object(R"({"createdAt":"2024-05-01T12:00:00Z","attachments":{"firstName":"a.png"}})"));
    ASSERT_TRUE(last.attachments);
    EXPECT_EQ(*last.attachments, (PreviewFiles{1, QStringLiteral("a.png"), QString()}));

    // The nested file has neither type nor size, which gives the generic type and 0 bytes; its id
    // and name are still needed.
    const SearchHit hit = SearchHit::fromJson(object(R"({"conversation":{"id":"c"},
        "messageId":"m","seq":1,"author":{"id":"a","displayName":"A"},
        "sentAt":"2024-05-01T12:00:00Z","file":{"id":"f","name":"x"}})"));
    EXPECT_TRUE(hit.inConversation);
    EXPECT_EQ(hit.kind, SearchHitKind::message);
    EXPECT_EQ(hit.file->mime, QStringLiteral("application/octet-stream"));
    EXPECT_EQ(hit.file->sizeBytes, 0);
}

TEST(ChatRecords, WaveformAndReactionsAreReadLeniently)
{
    // Levels are cut to whole numbers and held between 0 and 100: -5 becomes 0, 50.7 becomes 50
    // and 140 becomes 100. An entry that is not a number fails the whole note.
    const VoiceNote note = VoiceNote::fromJson(object(R"({"waveform":[-5,50.7,140]})"));
    EXPECT_EQ(note.waveform, (QList<int>{0, 50, 100}));
    EXPECT_EQ(note.durationMs, 0);
    EXPECT_TRUE(fails([] { VoiceNote::fromJson(object(R"({"waveform":[1,"2"]})")); }));

    // "applause" is not a known kind, so that entry is dropped without failing the message.
    // "agree" has no count but is kept, with 0 and not mine.
    const Message message =
        Message::fromJson(with(messageJson, QStringLiteral("reactions"),
                               json(R"([{"kind":"applause","count":3},{"kind":"agree"}])")));
    EXPECT_EQ(message.reactions, (QList<Reaction>{{ReactionKind::agree, 0, false}}));
    EXPECT_EQ(message.reaction(ReactionKind::agree), (Reaction{ReactionKind::agree, 0, false}));
    EXPECT_EQ(message.reaction(ReactionKind::thanks), std::nullopt);
}

TEST(ChatRecords, PreviewAndAttachmentSummary)
{
    // One row per message: the extra keys are laid over the minimal message, then both the preview
    // line and the file summary are compared.
    struct Case
    {
        const char *name;
        QJsonObject extra;
        QString preview;
        std::optional<PreviewFiles> files;
    };
    // Two files, so that the summary has to count both while taking name and type from the first.
    const QJsonArray png = json(R"([{"id":"n","name":"a.png","sizeBytes":1,"mime":"image/png"},
        {"id":"o","name":"b.txt","sizeBytes":1,"mime":"text/plain"}])")
                               .toArray();
    const QJsonValue voice = json(R"({"durationMs":1200,"waveform":[]})");
    // The id ends in "a"; the row for an unknown person uses one ending in "b", which finds no
    // name and leaves a bare "@".
    const QJsonArray mentions =
        json(R"([{"id":"0a1b2c3d-0000-4000-8000-00000000000a","displayName":"Ola"}])").toArray();
    // Text wins over files once it is trimmed: " see " gives "see" and no summary. Blank text
    // counts as none, so the first file's name is shown. A voice note also shows that name but has
    // no file summary, which keeps it from being presented as a list of files.
    const Case cases[] = {
        {"everyone token", {{"text", "<@all> hi"}}, "@wszyscy hi", std::nullopt},
        {"person token",
         {{"text", "hej <@0a1b2c3d-0000-4000-8000-00000000000a>"}, {"mentions", mentions}},
         "hej @Ola",
         std::nullopt},
        {"unknown person",
         {{"text", "<@0a1b2c3d-0000-4000-8000-00000000000b>!"}},
         "@!",
         std::nullopt},
        {"blank text and files",
         {{"text", "   "}, {"attachments", png}},
         "a.png",
         PreviewFiles{2, "a.png", "image/png"}},
        {"files only", {{"attachments", png}}, "a.png", PreviewFiles{2, "a.png", "image/png"}},
        {"voice note",
         {{"text", "   "}, {"attachments", png}, {"voice", voice}},
         "a.png",
         std::nullopt},
        {"text and files", {{"text", " see "}, {"attachments", png}}, "see", std::nullopt},
        {"nothing", {}, "", std::nullopt},
    };
    for (const Case &c : cases) {
        QJsonObject source = object(messageJson);
        for (auto it = c.extra.begin(); it != c.extra.end(); ++it)
            source.insert(it.key(), it.value());
        const Message message = Message::fromJson(source);
        EXPECT_EQ(message.preview(), c.preview) << c.name;
        EXPECT_EQ(message.previewFiles(), c.files) << c.name;
    }

    // A photo is exactly one file with an image type; two files or a PDF do not qualify.
    EXPECT_TRUE((PreviewFiles{1, "a.png", "image/png"}).isPhoto());
    EXPECT_FALSE((PreviewFiles{2, "a.png", "image/png"}).isPhoto());
    EXPECT_FALSE((PreviewFiles{1, "a.pdf", "application/pdf"}).isPhoto());
}

TEST(ChatRecords, RequiredAndOptionalTimes)
{
    // Required times fail when absent or malformed; "deletedAt" must parse when present; the
    // lenient ones read a malformed text as none.
    EXPECT_TRUE(fails([] { Conversation::fromJson(object(R"({"id":"c1"})")); }));
    EXPECT_TRUE(fails([] {
        Conversation::fromJson(
            with(conversationJson, QStringLiteral("updatedAt"), QStringLiteral("soon")));
    }));
    EXPECT_TRUE(fails([] {
        Message::fromJson(with(messageJson, QStringLiteral("deletedAt"), QStringLiteral("x")));
    }));
    // Unlike "deletedAt" above, a malformed edit time is dropped and the message stays readable.
    const Message edited =
        Message::fromJson(with(messageJson, QStringLiteral("editedAt"), QStringLiteral("x")));
    EXPECT_EQ(edited.editedAt, std::nullopt);
    // An empty text is treated like any other malformed one. The leniency covers texts only: a
    // number in the same key is refused in the next test.
    const Conversation read = Conversation::fromJson(
        with(conversationJson, QStringLiteral("readAt"), QStringLiteral("")));
    EXPECT_EQ(read.readAt, std::nullopt);
    const ChatEvent event = ChatEvent::fromJson(object(R"({"seq":1,"readAt":"never"})"));
    EXPECT_EQ(event.readAt, std::nullopt);
    // The month 99 makes the time invalid, and an outbox entry needs its creation time, so the
    // entry is refused as a whole.
    EXPECT_TRUE(fails([] {
        OutboxEntry::fromJson(object(R"({"clientMessageId":"x","conversationId":"c",
            "createdAt":"2024-99-01T00:00:00Z"})"));
    }));
}

TEST(ChatRecords, WrongTypesFailAlsoInOptionalKeys)
{
    // Each row sets one key of a minimal record to a value and says whether the record can still
    // be read.
    struct Case
    {
        const char *base;
        const char *key;
        QJsonValue value;
        bool readable;
    };
    // Null is the same as absent, so it is fine for "title" but not for "id" or "author". Nothing
    // is converted between types: "7" is no number, and 1 is no boolean. Errors inside nested
    // values count as well, such as a mention without a name or a thread without its last reply
    // time.
    const Case cases[] = {
        {conversationJson, "title", 5, false},
        {conversationJson, "title", QJsonValue::Null, true},
        {conversationJson, "members", "3", false},
        {conversationJson, "muted", "yes", false},
        {conversationJson, "peer", "Anna", false},
        {conversationJson, "readAt", 17, false},
        {conversationJson, "peerReadSeq", true, false},
        {conversationJson, "kind", 1, true}, // enums fall back, never fail
        {conversationJson, "id", QJsonValue::Null, false},
        {messageJson, "text", QJsonArray(), false},
        {messageJson, "attachments", QJsonObject(), false},
        {messageJson, "attachments", QJsonArray{1}, false},
        {messageJson, "alsoInConversation", 1, false},
        {messageJson, "version", "2", false},
        {messageJson, "mentions", QJsonArray{QJsonObject{{"id", "a"}}}, false},
        {messageJson, "seq", "7", false},
        {messageJson, "author", QJsonValue::Null, false},
        {messageJson, "thread", QJsonObject{{"replyCount", 1}}, false},
    };
    for (const Case &c : cases) {
        const QJsonObject source = with(c.base, QLatin1String(c.key), c.value);
        // Compares pointers, not texts, which works because the rows hold the two constants
        // themselves. A row with its own literal would be read as a conversation.
        const bool isMessage = c.base == messageJson;
        const bool failed = fails([&] {
            // The casts to void give both branches the same type; the records themselves differ
            // and are not needed.
            isMessage ? void(Message::fromJson(source)) : void(Conversation::fromJson(source));
        });
        EXPECT_EQ(!failed, c.readable) << c.key << " " << compactJson(c.value).constData();
    }
}

TEST(ChatRecords, IntegersAreTruncatedAndMustFitSixtyFourBits)
{
    struct Case
    {
        const char *seq;
        std::optional<qint64> read;
    };
    // The limits are exact: 9223372036854775807 is the largest value that fits, and one more is
    // refused instead of wrapping or being capped. Fractions are cut towards zero, so -41.9 gives
    // -41 and not -42.
    const Case cases[] = {
        {"41.9", 41},
        {"-41.9", -41},
        {"9223372036854775807", 9223372036854775807LL},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"1e300", std::nullopt},
        {"-1e19", std::nullopt},
    };
    for (const Case &c : cases) {
        // The number is placed in the text and parsed from there. As a double the largest value
        // would round up by one and turn into the refused case.
        const QByteArray text = QByteArray(R"({"seq":)") + c.seq + "}";
        std::optional<qint64> read;
        try {
            // When reading throws, nothing is assigned and the result stays empty, which is what
            // the refused rows expect.
            read = ChatEvent::fromJson(QJsonDocument::fromJson(text).object()).seq;
        } catch (const FormatException &) {
        }
        EXPECT_EQ(read, c.read) << c.seq;
    }
}

TEST(ChatRecords, EventsAndSyncPages)
{
    EXPECT_EQ(ChatEvent::fromJson(object(R"({"seq":1,"type":"read.updated"})")).type,
              ChatEventType::readUpdated);
    // An event type that is not known, or not even a string, must not stop a sync: the event is
    // read and marked as unknown. Only a missing seq makes it unreadable.
    EXPECT_EQ(ChatEvent::fromJson(object(R"({"seq":1,"type":"message.pinned"})")).type,
              ChatEventType::unknown);
    EXPECT_EQ(ChatEvent::fromJson(object(R"({"seq":1,"type":3})")).type, ChatEventType::unknown);
    EXPECT_TRUE(fails([] { ChatEvent::fromJson(object(R"({"type":"message.created"})")); }));
    EXPECT_EQ(debugName(ChatEventType::unknown), QStringLiteral("ChatEventType.unknown"));
    EXPECT_EQ(debugName(ActorKind::sharedNumber), QStringLiteral("ActorKind.sharedNumber"));

    // The list is the only thing a page needs; the position then defaults to 0 and no reset is
    // asked for.
    const ChatSyncPage empty = ChatSyncPage::fromJson(json(R"({"items":[]})"));
    EXPECT_EQ(empty.lastSeq, 0);
    EXPECT_FALSE(empty.resetRequired);
    // One unreadable item fails the whole page, so no event is skipped silently. The same holds
    // for a broken message inside an event, further down.
    EXPECT_TRUE(fails([] { ChatSyncPage::fromJson(json(R"({"items":[{"seq":1},2]})")); }));
    EXPECT_TRUE(fails([] { ChatSyncPage::fromJson(json(R"({"lastSeq":4})")); }));
    EXPECT_TRUE(fails([] { ChatSyncPage::fromJson(json(R"([])")); }));
    EXPECT_TRUE(fails(
        [] { ChatSyncPage::fromJson(json(R"({"items":[{"seq":1,"message":{"id":"m"}}]})")); }));

    const ChatEvent created =
        ChatEvent::fromJson(with(R"({"seq":9,"type":"message.created","conversationId":"c1"})",
                                 QStringLiteral("message"), object(messageJson)));
    // The event is number 9 and its message number 7: the two sequences are separate and must not
    // be mixed up.
    EXPECT_EQ(created.message->seq, 7);
    EXPECT_EQ(created.conversationId, QStringLiteral("c1"));
}

TEST(ChatRecords, CollaborationStatusDefaults)
{
    // The notice's version and the five limits given here are the required part; everything
    // checked below comes from defaults.
    const CollaborationStatus minimal =
        CollaborationStatus::fromJson(json(R"({"notice":{"version":1},
        "limits":{"maxMessageBytes":4000,"maxFileBytes":100,"remoteMaxFileBytes":20,
                  "maxGroupMembers":50,"chunkBytes":8}})"));
    EXPECT_FALSE(minimal.chatEnabled);
    EXPECT_FALSE(minimal.filesEnabled);
    EXPECT_EQ(minimal.actor, std::nullopt);
    EXPECT_EQ(minimal.groupCreation, GroupCreation::everyone);
    EXPECT_TRUE(minimal.onCompanyNetwork);
    EXPECT_EQ(minimal.trashDays, std::nullopt);
    EXPECT_EQ(minimal.notificationPreview, NotificationPreview::generic);
    EXPECT_EQ(minimal.notice.chatRetention, ChatRetention::twentyFourMonths);
    EXPECT_EQ(monthCountOf(minimal.notice.chatRetention), 24);
    // Keeping forever has no number of months, so callers have to handle an empty result instead
    // of a 0.
    EXPECT_EQ(monthCountOf(ChatRetention::keepForever), std::nullopt);
    EXPECT_EQ(toWire(minimal.notice.adminFileAccess), QStringLiteral("open_with_reason"));
    EXPECT_EQ(minimal.limits.maxVoiceMs, 300000);
    EXPECT_EQ(minimal.limits.maxVoiceBytes, 10485760);
    EXPECT_EQ(minimal.maxFileBytes(), 100);

    // The smaller remote limit applies as soon as the device is off the company network: 20 here
    // instead of 100.
    CollaborationStatus away = minimal;
    away.onCompanyNetwork = false;
    EXPECT_EQ(away.maxFileBytes(), 20);

    const QJsonObject written = minimal.toJson().toObject();
    // Values that are not set are left out when written, not written as null.
    EXPECT_FALSE(written.contains(QStringLiteral("actor")));
    EXPECT_FALSE(written.contains(QStringLiteral("trashDays")));
    EXPECT_EQ(CollaborationStatus::fromJson(written), minimal);

    // In turn these lack the notice, the notice's version, and the maximum of group members. None
    // of them has a default, so each one fails.
    for (const char *broken : {R"({"limits":{}})", R"({"notice":{},"limits":{}})",
                               R"({"notice":{"version":1},"limits":{"maxMessageBytes":1,
                                   "maxFileBytes":1,"remoteMaxFileBytes":1,"chunkBytes":1}})"}) {
        EXPECT_TRUE(fails([&] { CollaborationStatus::fromJson(json(broken)); })) << broken;
    }
    EXPECT_TRUE(fails([] { CollaborationStatus::fromJson(QJsonValue(QStringLiteral("x"))); }));
}

TEST(ChatRecords, DerivedValues)
{
    // Without a known peer a direct conversation stays writable. Once the peer has departed it
    // becomes read-only and still shows the peer's name.
    Conversation direct = Conversation::fromJson(object(conversationJson));
    EXPECT_FALSE(direct.readOnly());
    direct.peer = ActorRef{"p", "Piotr", std::nullopt, ActorKind::person, ActorState::departed};
    EXPECT_TRUE(direct.readOnly());
    EXPECT_EQ(direct.displayName(), QStringLiteral("Piotr"));
    // A group takes its name from the title and has no peer whose departure could close it.
    Conversation group = direct;
    group.kind = ConversationKind::group;
    group.peer.reset();
    group.title = QStringLiteral("Team");
    EXPECT_FALSE(group.readOnly());
    EXPECT_EQ(group.displayName(), QStringLiteral("Team"));

    EXPECT_TRUE((NodeRef{"n", "a.png", 1, "image/png", false}).isImage());
    EXPECT_FALSE((NodeRef{"n", "a", 1, "application/octet-stream", false}).isImage());
    EXPECT_EQ((VoiceNote{1500, {}}).duration(), std::chrono::milliseconds(1500));
}

TEST(ChatRecords, CopiesKeepTheLaterReadTimeAndReplaceTheFailureCode)
{
    Conversation conversation = Conversation::fromJson(object(conversationJson));
    conversation.readAt = at("2024-05-02T00:00:00Z");
    // A read time never moves back: the earlier one passed in is ignored, while lastSeq in the
    // same call is taken over. The named fields must follow their order of declaration, as C++
    // requires.
    const Conversation earlier =
        conversation.copyWith({.lastSeq = 9, .readAt = at("2024-05-01T00:00:00Z")});
    EXPECT_EQ(earlier.readAt, at("2024-05-02T00:00:00Z"));
    EXPECT_EQ(earlier.lastSeq, 9);
    const Conversation later = conversation.copyWith({.readAt = at("2024-05-03T00:00:00Z")});
    EXPECT_EQ(later.readAt, at("2024-05-03T00:00:00Z"));
    EXPECT_EQ(conversation.copyWith({}), conversation);
    // A missing time counts as earlier than any given one.
    EXPECT_EQ(laterOf(std::nullopt, at("2024-05-01T00:00:00Z")), at("2024-05-01T00:00:00Z"));

    OutboxEntry entry = OutboxEntry::fromJson(object(R"({"clientMessageId":"x",
        "conversationId":"c","createdAt":"2024-05-01T00:00:00Z","failed":true,
        "failureCode":"API_UNAVAILABLE","attempts":3})"));
    // The failure code is not passed, and that clears it, so a retried entry does not carry its
    // old reason. Whoever copies an entry and wants to keep the code must pass it again.
    const OutboxEntry retried = entry.copyWith({.attempts = 0, .failed = false});
    EXPECT_EQ(retried.failureCode, std::nullopt);
    EXPECT_EQ(retried.attempts, 0);
    EXPECT_FALSE(retried.failed);
    // Other fields left out keep their value, here the 3 attempts.
    EXPECT_EQ(entry.copyWith({.failureCode = "X"}).attempts, 3);
}

// Reading a written form and writing it again gives the same text: the same values, the same
// keys in the same order.
TEST(ChatRecords, WrittenFormsRoundTripInTheirKeyOrder)
{
    // The reading and writing is wrapped in a function so that records of different types fit in
    // one table.
    struct Case
    {
        const char *name;
        std::function<QByteArray(const QJsonObject &)> roundTrip;
        const char *text;
    };
    // Turns a record's fromJson into a function from source object to written bytes. The first
    // toJson gives the ordered value, the second its text.
    const auto trip = [](auto read) {
        return [read](const QJsonObject &source) { return read(source).toJson().toJson(); };
    };
    // Each text must match the output byte for byte: no spaces, keys in the writer's order,
    // defaults spelled out where they are written, and times in UTC with at least three fraction
    // digits. A new written field has to be added to these texts at the position where it is
    // written.
    const Case cases[] = {
        {"conversation", trip(&Conversation::fromJson),
         R"({"id":"c1","kind":"direct","peer":{"id":"p","displayName":"Piotr","numberLabel":"102",)"
         R"("kind":"person","state":"departed"},"members":2,"unread":3,"muted":true,)"
         R"("notifyLevel":"mentions","lastMessage":{"authorName":"Piotr","preview":"hi",)"
         R"("createdAt":"2024-05-01T12:00:00.123456Z","deleted":false,"voice":true,)"
         R"("attachments":{"count":2,"firstName":"a.png","firstMime":"image/png"}},"lastSeq":9,)"
         R"("lastReadSeq":6,"readAt":"2024-05-01T12:00:01.000Z","peerReadSeq":8,"role":"owner",)"
         R"("spaceId":"s1","updatedAt":"2024-05-01T12:00:02.000Z","version":4})"},
        {"group", trip(&Conversation::fromJson),
         R"({"id":"c2","kind":"group","title":"Team","members":5,"unread":0,"muted":false,)"
         R"("notifyLevel":"all","lastSeq":0,"lastReadSeq":0,"role":"member",)"
         R"("updatedAt":"2024-05-01T12:00:02.000Z","version":0})"},
        {"message", trip(&Message::fromJson),
         R"({"id":"m1","conversationId":"c1","seq":7,"author":{"id":"a","displayName":"Anna",)"
         R"("kind":"shared_number","state":"active"},"text":"hi <@all>","attachments":[{"id":"n",)"
         R"("name":"a.m4a","sizeBytes":10,"mime":"audio/mp4","hasThumbnail":false}],)"
         R"("createdAt":"2024-05-01T12:00:00.000Z","deletedAt":"2024-05-01T12:05:00.000Z",)"
         R"("clientMessageId":"k1","reactions":[{"kind":"thanks","count":2,"mine":true}],)"
         R"("threadRootId":"r1","alsoInConversation":true,"thread":{"replyCount":2,)"
         R"("lastReplyAt":"2024-05-01T12:01:00.000Z"},"voice":{"durationMs":1200,)"
         R"("waveform":[0,50,100]},"mentions":[{"id":"b","displayName":"Bob","kind":"person",)"
         R"("state":"active"}],"editedAt":"2024-05-01T12:02:00.000Z","version":3,)"
         R"("forwardedFrom":{"authorName":"Ola","sentAt":"2024-04-30T10:00:00.000Z"}})"},
        {"plain message", trip(&Message::fromJson),
         R"({"id":"m2","conversationId":"c1","seq":8,"author":{"id":"a","displayName":"Anna",)"
         R"("kind":"person","state":"active"},"attachments":[],)"
         R"("createdAt":"2024-05-01T12:00:00.000Z","reactions":[],"version":1})"},
        {"outbox entry", trip(&OutboxEntry::fromJson),
         R"({"clientMessageId":"k1","conversationId":"c1","text":"hi","attachments":[)"
         R"({"transferId":"t1","name":"a.png","sizeBytes":5,"mime":"image/png"},{"nodeId":"n1",)"
         R"("name":"b.pdf","sizeBytes":6,"mime":"application/pdf"}],)"
         R"("createdAt":"2024-05-01T12:00:00.000Z","failed":true,"failureCode":"API_UNAVAILABLE",)"
         R"("attempts":2,"threadRootId":"r1","alsoInConversation":true,"voice":{"durationMs":9,)"
         R"("waveform":[]},"mentions":[{"id":"b","displayName":"Bob","kind":"person",)"
         R"("state":"active"}]})"},
        {"empty outbox entry", trip(&OutboxEntry::fromJson),
         R"({"clientMessageId":"k2","conversationId":"c1","attachments":[],)"
         R"("createdAt":"2024-05-01T12:00:00.000Z","failed":false,"attempts":0})"},
        {"status", trip(&CollaborationStatus::fromJson),
         R"({"chatEnabled":true,"filesEnabled":false,"actor":{"id":"me","displayName":"Anna",)"
         R"("kind":"person","state":"active"},"notice":{"version":3,"chatRetention":"6_months",)"
         R"("adminFileAccess":"handover_only"},"limits":{"maxMessageBytes":4000,)"
         R"("maxFileBytes":100,"remoteMaxFileBytes":20,"maxGroupMembers":50,"chunkBytes":8,)"
         R"("maxVoiceMs":1000,"maxVoiceBytes":2000},"groupCreation":"administrators",)"
         R"("onCompanyNetwork":false,"trashDays":30,"notificationPreview":"sender_and_text"})"},
    };
    // The source passes through a QJsonObject, which sorts its keys, so the order in the result
    // can only come from the writer and not from the input.
    for (const Case &c : cases)
        EXPECT_EQ(c.roundTrip(object(c.text)), QByteArray(c.text)) << c.name;

    // Values that are read but not kept in a written form leave nothing behind.
    const QByteArray outbox = OutboxEntry::fromJson(object(R"({"clientMessageId":"k",
        "conversationId":"c","createdAt":"2024-05-01T12:00:00Z","alsoInConversation":false,
        "voice":null,"extra":1})"))
                                  .toJson()
                                  .toJson();
    EXPECT_EQ(outbox, QByteArray(R"({"clientMessageId":"k","conversationId":"c","attachments":[],)"
                                 R"("createdAt":"2024-05-01T12:00:00.000Z","failed":false,)"
                                 R"("attempts":0})"));
}

TEST(ChatRecords, PagesNeedTheirLists)
{
    // A conversation page has to be an object; a bare array is refused although itemsOf below
    // accepts one.
    EXPECT_TRUE(fails([] { ConversationPage::fromJson(json(R"([])")); }));
    EXPECT_TRUE(fails([] { MessagePage::fromJson(json(R"({"hasMore":true})")); }));
    const MessagePage page = MessagePage::fromJson(json(R"({"items":[]})"));
    EXPECT_FALSE(page.hasMore);
    EXPECT_FALSE(page.hasNewer);
    // Accepts a list wrapped in "items" as well as a bare array and gives the same result for
    // both; any other value is refused.
    EXPECT_EQ(itemsOf(json(R"({"items":[{"a":1}]})")), itemsOf(json(R"([{"a":1}])")));
    EXPECT_TRUE(fails([] { itemsOf(QJsonValue(3)); }));
    // The file lacks its id. Although a hit's file is optional, one that is present must be
    // complete, and its failure reaches the whole page.
    EXPECT_TRUE(fails([] {
        SearchPage::fromJson(json(R"({"items":[{"conversation":{"id":"c"},"messageId":"m",
            "seq":1,"author":{"id":"a","displayName":"A"},"sentAt":"2024-05-01T12:00:00Z",
            "file":{"name":"x"}}]})"));
    }));
    // The error has to be an object with a text as its code. A plain string fails here, and a
    // numeric code fails in the next check.
    EXPECT_TRUE(fails([] {
        ForwardResult::fromJson(
            object(R"({"conversationId":"c","error":"COLLABORATION_FORBIDDEN"})"));
    }));
    EXPECT_TRUE(fails(
        [] { ForwardResult::fromJson(object(R"({"conversationId":"c","error":{"code":4}})")); }));
    // A failed forward is still a readable result: it is marked as not sent and carries no
    // message, so callers must check before using one.
    const ForwardResult failed =
        ForwardResult::fromJson(object(R"({"conversationId":"c","status":"failed",
            "error":{"code":"COLLABORATION_FORBIDDEN"}})"));
    EXPECT_FALSE(failed.sent);
    EXPECT_EQ(failed.message, std::nullopt);
}
