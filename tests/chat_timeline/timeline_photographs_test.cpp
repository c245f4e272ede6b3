// Photographs of the timeline's rows in both forms, both widths, both languages and both themes,
// under build/test-artifacts/chat-timeline/: runs in a group, read status, a failed message,
// an upload, a jump target and call cards.
#include "app/screens/chat/chat_call_event_row.h"
#include "app/screens/chat/day_separator.h"
#include "app/screens/chat/message_row.h"
#include "design/pbx_theme.h"
#include "features/files/transfer_controller.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/platform_capabilities.h"
#include "runtime/providers/provider_container.h"

#include "support/local_zone.h"
#include "support/phone/phone_state_stand_in.h"
#include "support/screens/recorded_calls.h"
#include "support/transfers/scripted_transfers.h"

#include <QDir>
#include <QPalette>
#include <QTimeZone>

#include "chat_actors.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// This id goes to timelineBubbles and into the row setting as the reader's own, so messages
// written under it are drawn as one's own.
const QString me = QStringLiteral("0b6c1c1e-0000-4000-8000-0000000000ee");
const QString anna = QStringLiteral("0b6c1c1e-0000-4000-8000-000000000001");
const QString ben = QStringLiteral("0b6c1c1e-0000-4000-8000-000000000002");

// Wall time in March 2026. The zone is named outright and matches the LocalZone held in
// photograph(), so the hours written in the scene are the hours the rows work with.
ChatTime at(int day, int hour, int minute)
{
    return ChatTime::fromDateTime(QDateTime(QDate(2026, 3, day), QTime(hour, minute),
                                            QTimeZone(QByteArrayLiteral("Europe/Warsaw"))));
}

// The sequence number also makes the message id, so seq 4 gives "m4" and numbers must not repeat
// within a scene.
Message message(qint64 seq, const QString &author, const QString &name, const QString &text,
                ChatTime when)
{
    Message m;
    m.id = QStringLiteral("m%1").arg(seq);
    m.conversationId = QStringLiteral("c1");
    m.seq = seq;
    m.author = person(author, name);
    // The number is padded to two digits behind a leading 1, so seq 7 becomes "107".
    m.author.numberLabel = QStringLiteral("1%1").arg(seq, 2, 10, QLatin1Char('0'));
    m.text = text;
    m.createdAt = when;
    return m;
}

// The three inputs that timelineBubbles and timelineRows turn into rows.
struct Scene
{
    QList<Message> messages;
    QList<OutboxEntry> outbox;
    QList<HistoryCall> calls;
};

// Builds two days of chat, oldest first. In the direct form Anna writes everything that is not
// mine; in the group form Ben takes over after her first two messages, so a second author appears.
Scene scene(bool group)
{
    Scene s;
    const QString other = group ? ben : anna;
    const QString otherName = group ? QStringLiteral("Ben Kowalski") : QStringLiteral("Anna Nowak");
    s.messages << message(1, anna, QStringLiteral("Anna Nowak"),
                          QStringLiteral("Good morning! Are we still on for the review at ten?"),
                          at(4, 9, 2));
    // One minute after the first message by the same author, so the two stand as one run.
    s.messages << message(2, anna, QStringLiteral("Anna Nowak"),
                          QStringLiteral("I have put the plan in the shared folder."), at(4, 9, 3));
    // The text holds the actor id between <@ and >, and the mentions list names the same actor;
    // the two must change together.
    Message reacted = message(
        3, me, QStringLiteral("Me"),
        QStringLiteral("Yes, see you there <@") + other + QStringLiteral(">."), at(4, 9, 10));
    reacted.mentions = {person(other, otherName)};
    reacted.reactions = {Reaction{ReactionKind::agree, 2, true}};
    s.messages << reacted;
    Message file = message(4, other, otherName, QString(), at(5, 8, 40));
    // message() stored an empty string; the reset leaves no text at all, so the attachment is the
    // only content.
    file.text.reset();
    // 734003 bytes is 0.7 when divided by 1024 twice.
    file.attachments = {NodeRef{.id = QStringLiteral("n1"),
                                .name = QStringLiteral("plan-q2.pdf"),
                                .sizeBytes = 734003,
                                .mime = QStringLiteral("application/pdf")}};
    s.messages << file;
    Message root =
        message(5, other, otherName, QStringLiteral("Who takes the client call?"), at(5, 10, 0));
    // Message 5 is picked out by its sequence number in photograph() as the jump target, so
    // renumbering it here means changing the comparison there.
    root.thread = ThreadSummary{3, at(5, 10, 30)};
    s.messages << root;
    Message deleted = message(6, other, otherName, QStringLiteral("x"), at(5, 10, 20));
    deleted.deletedAt = at(5, 10, 21);
    s.messages << deleted;
    // The tags are part of the typed text, so the picture shows how a row treats markup inside a
    // message.
    Message edited = message(7, me, QStringLiteral("Me"),
                             QStringLiteral("I will, after lunch. <b>not bold</b>"), at(5, 11, 0));
    edited.editedAt = at(5, 11, 2);
    s.messages << edited;
    // An entry without text, still uploading. Its transfer id "t1" must equal the id of the
    // transfer that photograph() sets, since that is where the progress comes from.
    OutboxEntry upload;
    upload.clientMessageId = QStringLiteral("p1");
    upload.conversationId = QStringLiteral("c1");
    upload.createdAt = at(5, 11, 3);
    upload.attachments = {OutboxAttachment{.transferId = QStringLiteral("t1"),
                                           .nodeId = std::nullopt,
                                           .name = QStringLiteral("notes.txt"),
                                           .sizeBytes = 1000,
                                           .mime = QStringLiteral("text/plain")}};
    OutboxEntry failed;
    failed.clientMessageId = QStringLiteral("p2");
    failed.conversationId = QStringLiteral("c1");
    failed.createdAt = at(5, 11, 4);
    failed.text = QStringLiteral("A message that did not go");
    failed.failed = true;
    failed.failureCode = QStringLiteral("CHAT_MESSAGE_TOO_LONG");
    s.outbox = {upload, failed};
    // Calls at 9:15 and 9:40 fall between message 4 (8:40) and message 5 (10:00) with nothing
    // between them, which lets them share a card.
    HistoryCall missed;
    missed.id = QStringLiteral("k1");
    missed.flow = CallFlow::incoming;
    missed.outcome = CallOutcome::noAnswer;
    missed.counterparty = QStringLiteral("102");
    missed.startedAt = at(5, 9, 15);
    HistoryCall missedAgain = missed;
    missedAgain.id = QStringLiteral("k2");
    missedAgain.startedAt = at(5, 9, 40);
    // Starts as a copy of the missed call, so every field that tells an answered outgoing call
    // apart has to be overwritten. 125 seconds is 2 min 5 s, and 10:05 puts it between messages 5
    // and 6.
    HistoryCall talked = missed;
    talked.id = QStringLiteral("k3");
    talked.flow = CallFlow::outgoing;
    talked.answered = true;
    talked.outcome = CallOutcome::answered;
    talked.billableSeconds = 125;
    talked.startedAt = at(5, 10, 5);
    if (!group)
        s.calls = {missed, missedAgain, talked};
    return s;
}

// The tuple holds desktop form, window width, language code and dark theme. The order must match
// both the structured binding in photograph() and the Combine list at the end.
class TimelinePhotographs :
    public ::testing::TestWithParam<std::tuple<bool, int, const char *, bool>>
{
protected:
    // Builds one scene, lays its rows out by hand in a bare window, saves the picture and then
    // checks the side edges. The picture is not compared with a stored one; the checks are that it
    // was saved and that children stay within the width.
    void photograph(bool group)
    {
        const auto [desktop, width, language, dark] = GetParam();
        LocalZone zone{"Europe/Warsaw"};
        ProviderContainer container{
            {PhoneStateStandIn::provider(),
             phoneCallsProvider.overrideWithValue(
                 std::shared_ptr<PhoneCalls>(std::make_shared<RecordedCalls>())),
             platformCapabilitiesProvider.overrideWithValue(
                 PlatformCapabilities{desktop ? AppOs::macos : AppOs::android}),
             transferControllerProvider.overrideWith(
                 [](Ref &) -> std::unique_ptr<TransferController> {
                     return std::make_unique<ScriptedTransfers>();
                 })}};
        // 425 of 1000 bytes leaves the upload at 42.5 percent, a visible partial state.
        Transfer t;
        t.id = QStringLiteral("t1");
        t.sizeBytes = 1000;
        t.doneBytes = 425;
        t.status = FileTransferStatus::running;
        // The cast holds only because the override above creates a ScriptedTransfers; change both
        // together. The same goes for the phone controller below.
        static_cast<ScriptedTransfers *>(container.read(transferControllerProvider))->set({t});
        // The phone can dial, so the cards' call buttons are enabled.
        PhoneState ready;
        ready.status = PhoneStatus::ready;
        static_cast<PhoneStateStandIn *>(container.read(phoneControllerProvider))->set(ready);

        // Declared after the container, so it is destroyed first, taking its child rows with it
        // while the container they were given still exists.
        QWidget window;
        window.resize(width, 800);
        setPbxTheme(&window, dark ? PbxTheme::dark() : PbxTheme::light());
        setLocalizationScope(&window, lookupAppLocalizations(QString::fromLatin1(language)));
        window.setAutoFillBackground(true);

        const Scene s = scene(group);
        Conversation conversation;
        conversation.id = QStringLiteral("c1");
        conversation.kind = group ? ConversationKind::group : ConversationKind::direct;
        conversation.title = group ? std::optional(QStringLiteral("Sales team")) : std::nullopt;
        // Covers my message 3 but not my message 7.
        conversation.peerReadSeq = 3;
        MessageRowSetting setting;
        setting.container = &container;
        setting.conversation = conversation;
        setting.myActorId = me;
        setting.desktop = desktop;
        // A fixed noon on the second day keeps the day separators the same whenever the test runs.
        setting.now = at(5, 12, 0).toDateTime();
        setting.onOpenThread = [](const Message &) {};
        setting.onReact = [](const Message &, ReactionKind) {};
        setting.onActions = [](const TimelineBubble &, const BubbleAnchor &) {};

        // The rows stacked from the bottom up, as the timeline stands them at its bottom.
        const QList<TimelineRow> rows =
            timelineRows(timelineBubbles(s.messages, s.outbox, me), s.calls);
        QList<QWidget *> widgets;
        for (const TimelineRow &row : rows) {
            if (const auto *day = std::get_if<DayRow>(&row))
                widgets << new DaySeparator(day->day, setting.now, &window);
            else if (const auto *call = std::get_if<CallRow>(&row))
                widgets << new ChatCallEventRow(container, call->group,
                                                QStringLiteral("Anna Nowak"), {}, &window);
            else {
                // The last alternative is taken without a check; std::get throws if a new kind of
                // row is added and not handled above.
                const auto &bubble = std::get<BubbleRow>(row);
                // The root of the thread stands for a jump's target.
                widgets << new MessageRow(bubble, setting, bubble.bubble.seq == 5, &window);
            }
        }
        // Starts at the lower edge and moves up by each row's height: with 800 pixels, a last row
        // of 60 stands at 740 and a 40 pixel row before it at 700. Rows that do not fit get a
        // negative y and fall outside the picture.
        int y = window.height();
        for (qsizetype i = widgets.size() - 1; i >= 0; --i) {
            // A plain QWidget without a layout answers -1 here, so each row class has to give a
            // real height for the width.
            const int h = widgets[i]->heightForWidth(width);
            y -= h;
            widgets[i]->setGeometry(0, y, width, h);
        }
        // Showing the window also matters for the check below, since isVisible() is false for
        // children of a window that is not shown.
        window.show();
        QCoreApplication::processEvents();
        const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/chat-timeline");
        QDir().mkpath(dir);
        // The first arg call fills five places and the second puts the width in the sixth, giving
        // for example "direct-desktop-wide-en-light-1280.png". Each parameter has its part in the
        // name, so no picture overwrites another.
        const QString name =
            QStringLiteral("%1-%2-%3-%4-%5-%6.png")
                .arg(group ? QStringLiteral("group") : QStringLiteral("direct"),
                     desktop ? QStringLiteral("desktop") : QStringLiteral("phone"),
                     width >= 1000 ? QStringLiteral("wide") : QStringLiteral("narrow"),
                     QString::fromLatin1(language),
                     dark ? QStringLiteral("dark") : QStringLiteral("light"))
                .arg(width);
        EXPECT_TRUE(window.grab().save(dir + QLatin1Char('/') + name));
        // Nothing is cut at the sides.
        for (QWidget *w : widgets) {
            // Only direct children are measured, because geometry is relative to the parent and
            // the row itself starts at x 0. A child as wide as a 1280 pixel row has its right edge
            // at 1279.
            for (QWidget *child : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (child->isVisible()) {
                    EXPECT_LE(child->geometry().right(), width) << name.toStdString();
                }
            }
        }
    }
};

TEST_P(TimelinePhotographs, Direct)
{
    photograph(false);
}

TEST_P(TimelinePhotographs, Group)
{
    photograph(true);
}

// Two forms, two widths, two languages and two themes make 16 combinations, so the two tests
// together write 32 pictures.
INSTANTIATE_TEST_SUITE_P(Looks, TimelinePhotographs,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(1280, 700),
                                            ::testing::Values("en", "pl"), ::testing::Bool()));

} // namespace
