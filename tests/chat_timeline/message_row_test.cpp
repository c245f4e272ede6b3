// One message row in both forms: what it shows, how it is drawn, what assistive technology reads
// and what its buttons do.
#include "app/screens/chat/delivery_status.h"
#include "app/screens/chat/mentioned_text.h"
#include "app/screens/chat/message_bubble.h"
#include "app/screens/chat/message_row.h"
#include "app/screens/chat/pending_attachment.h"
#include "design/pbx_button.h"
#include "design/pbx_text_style.h"
#include "design/pbx_theme.h"
#include "features/files/transfer_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/platform_capabilities.h"
#include "runtime/providers/provider_container.h"

#include "support/local_zone.h"
#include "support/transfers/scripted_transfers.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTimeZone>

#include "chat_actors.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Messages by this author count as the user's own, as both timelineBubbles and the setting receive
// this id.
const QString me = QStringLiteral("actor-me");
// Serves as an author id and also inside message text, where a mention is written as <@id>.
const QString annaId = QStringLiteral("0b6c1c1e-0000-4000-8000-000000000001");

// A time on one fixed day in the same zone the fixture names, so 14:05 here is 14:05 in the
// expected texts.
ChatTime at(int hour, int minute)
{
    return ChatTime::fromDateTime(QDateTime(QDate(2026, 3, 5), QTime(hour, minute),
                                            QTimeZone(QByteArrayLiteral("Europe/Warsaw"))));
}

// The author's name follows from the id. The seq of 7 is what the read status cases are measured
// against.
Message message(const QString &author, const QString &text)
{
    Message m;
    m.id = QStringLiteral("m1");
    m.conversationId = QStringLiteral("c1");
    m.seq = 7;
    m.author = person(author, author == me ? QStringLiteral("Me") : QStringLiteral("Anna Nowak"));
    m.author.numberLabel = QStringLiteral("102");
    m.text = text;
    m.createdAt = at(14, 5);
    return m;
}

// Takes the path of a message that the server already has: one message, an empty outbox, and so
// exactly one bubble to pick.
BubbleRow rowOf(const Message &m, bool startsRun = true, bool showsStatus = false)
{
    const QList<TimelineBubble> bubbles = timelineBubbles({m}, {}, me);
    return BubbleRow{.bubble = bubbles.first(), .startsRun = startsRun, .showsStatus = showsStatus};
}

// Takes the other path, with no messages and one outbox entry. The failed flag decides between a
// message still being sent and one that was not sent, and the code is the reason given for the
// failure.
BubbleRow pendingRow(bool failed, const std::optional<QString> &code = std::nullopt)
{
    OutboxEntry e;
    e.clientMessageId = QStringLiteral("client-1");
    e.conversationId = QStringLiteral("c1");
    e.text = QStringLiteral("hello");
    e.createdAt = at(14, 6);
    e.failed = failed;
    e.failureCode = code;
    return BubbleRow{.bubble = timelineBubbles({}, {e}, me).first(), .showsStatus = true};
}

// Only a group gets a title. A missing peerReadSeq means that nothing is known to have been read
// by the peer.
Conversation conversation(ConversationKind kind, std::optional<qint64> peerReadSeq = {})
{
    Conversation c;
    c.id = QStringLiteral("c1");
    c.kind = kind;
    c.title =
        kind == ConversationKind::group ? std::optional(QStringLiteral("Team")) : std::nullopt;
    c.peerReadSeq = peerReadSeq;
    return c;
}

// A widget without an accessible interface gives an empty string, so the comparison fails with a
// readable message instead of a crash.
QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
    return node ? node->text(QAccessible::Name) : QString();
}

// Gives an empty list both when the widget has no accessible interface and when it offers no
// actions, so a check for empty cannot tell these apart.
QStringList actionsOf(QWidget *widget)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
    QAccessibleActionInterface *actions = node ? node->actionInterface() : nullptr;
    return actions ? actions->actionNames() : QStringList();
}

// Runs each test as desktop and as phone. The callbacks in the setting only write down what they
// were given, in opened, actions, anchors and retried, and the tests compare those lists after
// pressing something. Tests that need another conversation, location or callback change the
// setting first and then call show, which builds a new row from it.
class MessageRowTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        window.resize(1280, 800);
        setPbxTheme(&window, PbxTheme::light());
        use(u"en");
        setting.container = &container;
        setting.desktop = desktop();
        setting.myActorId = me;
        setting.conversation = conversation(ConversationKind::direct);
        setting.onOpenThread = [this](const Message &m) { opened << m.id; };
        // Key and anchor are added together, so entries at the same index of the two lists belong
        // to the same request.
        setting.onActions = [this](const TimelineBubble &b, const BubbleAnchor &anchor) {
            actions << b.key;
            anchors << anchor;
        };
        setting.onRetry = [this](const QString &id) { retried << id; };
    }
    bool desktop() const { return GetParam(); }
    void use(QStringView language)
    {
        setLocalizationScope(&window, lookupAppLocalizations(language));
    }
    // The row is a child of the window, so rows that a test does not delete live until the window
    // goes.
    MessageRow *show(const BubbleRow &row, bool highlighted = false)
    {
        auto *widget = new MessageRow(row, setting, highlighted, &window);
        widget->setGeometry(0, 0, 1280, widget->heightForWidth(1280));
        window.show();
        widget->show();
        return widget;
    }

    LocalZone zone{"Europe/Warsaw"};
    ProviderContainer container{
        {transferControllerProvider.overrideWith([](Ref &) -> std::unique_ptr<TransferController> {
            return std::make_unique<ScriptedTransfers>();
        })}};
    QWidget window;
    MessageRowSetting setting;
    QStringList opened;
    QStringList actions;
    QList<BubbleAnchor> anchors;
    QStringList retried;
};

// The message still carries text, a reaction and a file, so the test shows that a deletion hides
// content which is present in the data.
TEST_P(MessageRowTest, ADeletedMessageIsAnItalicNoticeWithoutFillOrActions)
{
    Message m = message(annaId, QStringLiteral("secret"));
    m.deletedAt = at(14, 7);
    m.reactions = {Reaction{ReactionKind::agree, 2, false}};
    m.attachments = {NodeRef{.id = QStringLiteral("n1"), .name = QStringLiteral("a.pdf")}};
    MessageRow *row = show(rowOf(m));
    MessageBubble *bubble = row->bubble();
    ASSERT_NE(bubble->text(), nullptr);
    EXPECT_EQ(bubble->text()->plainText(), QStringLiteral("Message deleted"));
    const auto ranges = bubble->text()->formatRanges();
    // A single range covers the notice, so no other formatting is mixed in with the italics.
    ASSERT_EQ(ranges.size(), 1);
    EXPECT_TRUE(ranges[0].format.fontItalic());
    // Full transparency means no fill, which leaves the thin border to outline the bubble.
    EXPECT_EQ(bubble->fill().alpha(), 0);
    EXPECT_EQ(bubble->border().first, 1);
    EXPECT_EQ(bubble->findChild<QWidget *>(QStringLiteral("message-attachment")), nullptr);
    EXPECT_EQ(row->findChild<QWidget *>(QStringLiteral("reaction-chips")), nullptr);
    EXPECT_TRUE(actionsOf(bubble).isEmpty());
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5),
                           bubble->mapToGlobal(QPoint(5, 5)));
    // sendEvent delivers the event before it returns, so the empty list on the next line is
    // already the final answer.
    QApplication::sendEvent(bubble, &menu);
    EXPECT_TRUE(actions.isEmpty());
    EXPECT_EQ(accessibleName(bubble), QStringLiteral("Anna Nowak, 14:05, Message deleted"));
}

// The two known codes add an explanation after "Not sent"; an unknown code and a missing one both
// fall back to the bare words, so a code is not shown to the user as it is.
TEST_P(MessageRowTest, AFailedMessageShowsWhyBelowItAndRetriesWithItsId)
{
    const struct
    {
        std::optional<QString> code;
        const char *text;
    } cases[] = {
        {QStringLiteral("CHAT_MESSAGE_TOO_LONG"),
         "Not sent. This message is too long. Shorten it or send it in two parts."},
        {QStringLiteral("COLLABORATION_FORBIDDEN"),
         "Not sent. You do not have permission for this. Ask your administrator if you need it."},
        {QStringLiteral("SOMETHING_ELSE"), "Not sent"},
        {std::nullopt, "Not sent"},
    };
    for (const auto &c : cases) {
        MessageRow *row = show(pendingRow(true, c.code));
        MessageBubble *bubble = row->bubble();
        EXPECT_FALSE(bubble->traits().filled);
        // The border is a pair of width and colour.
        EXPECT_EQ(bubble->border(), std::make_pair(qreal(1.5), pbxColorsOf(bubble).danger));
        // No time inside: the line below says it all.
        EXPECT_EQ(bubble->findChild<QWidget *>(QStringLiteral("meta-line")), nullptr);
        ASSERT_NE(row->failedStatus(), nullptr);
        EXPECT_EQ(row->failedStatus()->text(), QString::fromUtf8(c.text));
        // The text must start at or under the bubble's lower edge, not inside it.
        EXPECT_GE(row->failedStatus()->geometry().top(), bubble->geometry().bottom());
        delete row;
    }
    MessageRow *row = show(pendingRow(true));
    auto *retry = row->findChild<PbxButton *>(QStringLiteral("retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("Retry"));
    retry->click();
    // The retry names the outbox entry by its client id.
    EXPECT_EQ(retried, QStringList{QStringLiteral("client-1")});
}

// The message has seq 7. A peer who has read up to 6 has not reached it, so it stays sent; 7 and 9
// both make it read. In a group the same 9 changes nothing, as one peer's position does not speak
// for several members.
TEST_P(MessageRowTest, ReadShowsOnlyInADirectConversationOnceThePeerReachedTheSeq)
{
    const struct
    {
        Conversation conversation;
        const char *status;
    } cases[] = {
        {conversation(ConversationKind::direct), "14:05, sent"},
        {conversation(ConversationKind::direct, 6), "14:05, sent"},
        {conversation(ConversationKind::direct, 7), "14:05, read"},
        {conversation(ConversationKind::direct, 9), "14:05, read"},
        {conversation(ConversationKind::group, 9), "14:05, sent"},
    };
    for (const auto &c : cases) {
        setting.conversation = c.conversation;
        // The status only applies to the user's own message, and the last argument asks the row to
        // show it.
        MessageRow *row = show(rowOf(message(me, QStringLiteral("hi")), true, true));
        auto *status = row->bubble()->findChild<DeliveryStatus *>();
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->text(), QString::fromUtf8(c.status));
        delete row;
    }
    // Without the status, the bare time; a pending one is "Sending".
    MessageRow *plain = show(rowOf(message(me, QStringLiteral("hi")), true, false));
    EXPECT_EQ(plain->bubble()->findChild<DeliveryStatus *>(), nullptr);
    EXPECT_NE(plain->bubble()->findChild<QWidget *>(QStringLiteral("message-time")), nullptr);
    MessageRow *sending = show(pendingRow(false));
    ASSERT_NE(sending->bubble()->findChild<DeliveryStatus *>(), nullptr);
    EXPECT_EQ(sending->bubble()->findChild<DeliveryStatus *>()->text(), QStringLiteral("Sending"));
    // A message still on its way is filled, unlike a failed one, which loses its fill.
    EXPECT_TRUE(sending->bubble()->traits().filled);
}

// The line needs all three conditions at once: a group, somebody else's message and the start of a
// run. The last three cases each break one of them.
TEST_P(MessageRowTest, TheAuthorLineOpensOthersRunsInAGroupOnly)
{
    const struct
    {
        ConversationKind kind;
        QString author;
        bool startsRun;
        bool shown;
    } cases[] = {
        {ConversationKind::group, annaId, true, true},
        {ConversationKind::group, annaId, false, false},
        {ConversationKind::group, me, true, false},
        {ConversationKind::direct, annaId, true, false},
    };
    for (const auto &c : cases) {
        setting.conversation = conversation(c.kind);
        MessageRow *row = show(rowOf(message(c.author, QStringLiteral("hi")), c.startsRun));
        EXPECT_EQ(row->authorLine() != nullptr, c.shown);
        delete row;
    }
}

// The label is put together in a fixed order: author, time, source of a forwarded message, the
// text with its mentions turned into names, and last the mark for an edited one. The actions open
// by a hold, by a context menu event and through an accessible action.
TEST_P(MessageRowTest, TheLabelReadsWhoWhenAndWhatAndAHoldOpensTheActions)
{
    Message m = message(annaId, QStringLiteral("see <@") + annaId + QStringLiteral("> and <@all>"));
    // Supplies the name for the id in the text; <@all> needs no entry and becomes @everyone.
    m.mentions = {person(annaId, QStringLiteral("Anna Nowak"))};
    m.editedAt = at(14, 9);
    m.forwardedFrom = ForwardedFrom{QStringLiteral("Ben"), at(13, 0)};
    MessageRow *row = show(rowOf(m));
    MessageBubble *bubble = row->bubble();
    EXPECT_EQ(accessibleName(bubble),
              QStringLiteral("Anna Nowak, 14:05, Forwarded message from: Ben, see @Anna Nowak and "
                             "@everyone, edited"));
    EXPECT_EQ(actionsOf(bubble), QStringList{QStringLiteral("Show actions")});
    QTest::mousePress(bubble, Qt::LeftButton, {}, QPoint(10, 10));
    // The button is still down here, so the hold alone must open the actions. The wait ends as
    // soon as they do and gives up after 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !actions.isEmpty(); }, 5000));
    QTest::mouseRelease(bubble, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(actions, QStringList{QStringLiteral("m1")});
    EXPECT_EQ(anchors.first().view, bubble);
    // The anchor covers the whole bubble, not the point that was pressed.
    EXPECT_EQ(anchors.first().globalRect.size(), bubble->size());
    // A press that moves is no hold; a right click is.
    QTest::mousePress(bubble, Qt::LeftButton, {}, QPoint(10, 10));
    // Moves from x = 10 to x = 60 with the left button still held, far enough to stop counting as
    // a hold.
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 10), bubble->mapToGlobal(QPointF(60, 10)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bubble, &move);
    // Waits 100 ms longer than the platform's hold time, so a hold that was not cancelled would
    // have fired by now.
    QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 100);
    QTest::mouseRelease(bubble, Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_EQ(actions.size(), 1);
    // This event has the Keyboard reason, so the actions can also be reached without a mouse.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5),
                           bubble->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(bubble, &menu);
    EXPECT_EQ(actions.size(), 2);
    // Polish.
    use(u"pl");
    // Only the words around the message change with the language. The author's own "see" and "and"
    // stay, while the mention of everyone is translated.
    MessageRow *pl = show(rowOf(m));
    EXPECT_EQ(accessibleName(pl->bubble()),
              QStringLiteral("Anna Nowak, 14:05, Przekazana wiadomość od: Ben, see @Anna Nowak and "
                             "@wszyscy, edytowano"));
    EXPECT_EQ(actionsOf(pl->bubble()), QStringList{QStringLiteral("Pokaż działania")});
}

// On the desktop the way into a thread is a button with the number of replies, which also shows
// when that thread is open; on a phone it is a link. A reply that also appears in the conversation
// carries a mark instead.
TEST_P(MessageRowTest, ThreadRootsOfferTheirThreadAndRepliesTheirMark)
{
    Message root = message(annaId, QStringLiteral("root"));
    root.thread = ThreadSummary{3, at(14, 30)};
    MessageRow *row = show(rowOf(root));
    if (desktop()) {
        auto *button = row->findChild<PbxButton *>(QStringLiteral("thread-button"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("3 replies in thread"));
        button->click();
        // The row learns which thread is open from the location, so it is set before the next row
        // is built.
        setting.location = QStringLiteral("/chat/c/c1/thread/m1");
        MessageRow *open = show(rowOf(root));
        EXPECT_EQ(open->findChild<PbxButton *>(QStringLiteral("thread-button"))->text(),
                  QStringLiteral("3 replies, open in the panel"));
        EXPECT_EQ(open->bubble()->border(), std::make_pair(qreal(1.5), pbxColorsOf(open).primary));
        // Another thread whose id only begins with this root's is not this one.
        setting.location = QStringLiteral("/chat/c/c1/thread/m10");
        // The id m10 starts with m1, so a plain prefix comparison would wrongly mark this root as
        // open.
        EXPECT_FALSE(show(rowOf(root))->bubble()->traits().openInPanel);
    } else {
        auto *link = row->findChild<QAbstractButton *>(QStringLiteral("thread-link"));
        ASSERT_NE(link, nullptr);
        link->click();
    }
    // Either branch pressed its control once, and the callback received the root's id.
    EXPECT_EQ(opened, QStringList{QStringLiteral("m1")});
    Message reply = message(annaId, QStringLiteral("reply"));
    reply.threadRootId = QStringLiteral("m0");
    // Both fields are set: the reply belongs to the thread of m0 and is shown in the conversation
    // as well.
    reply.alsoInConversation = true;
    MessageRow *replied = show(rowOf(reply));
    auto *mark = replied->findChild<QAbstractButton *>(QStringLiteral("replied-in-thread"));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->text(), QStringLiteral("Reply in a thread"));
    // In a thread's own list there is no way into a thread.
    setting.onOpenThread = {};
    EXPECT_EQ(show(rowOf(reply))->findChild<QWidget *>(QStringLiteral("replied-in-thread")),
              nullptr);
}

// A message whose only content is one file drops the usual bubble layout on a phone, while the
// desktop keeps it. An image counts as such a file only when it has no thumbnail to show.
TEST_P(MessageRowTest, ALoneFileIsACardOnAPhoneOnly)
{
    Message file = message(annaId, QString());
    // Clears the text altogether, because message() has stored an empty string, which is still a
    // value.
    file.text.reset();
    file.attachments = {NodeRef{.id = QStringLiteral("n1"),
                                .name = QStringLiteral("plan.pdf"),
                                .sizeBytes = 2048,
                                .mime = QStringLiteral("application/pdf")}};
    MessageRow *row = show(rowOf(file, false));
    // The expected value is simply the opposite of the desktop flag, so one line serves both
    // forms.
    EXPECT_EQ(row->bubble()->traits().loneFile, !desktop());
    if (!desktop()) {
        EXPECT_EQ(row->bubble()->width(), 260);
        // A lone file shows its time only when it starts a run.
        EXPECT_EQ(row->bubble()->findChild<QWidget *>(QStringLiteral("meta-line")), nullptr);
        EXPECT_NE(
            show(rowOf(file, true))->bubble()->findChild<QWidget *>(QStringLiteral("meta-line")),
            nullptr);
    }
    // A copy of the file message with only the type and the thumbnail flag changed, so these two
    // alone decide the result.
    Message image = file;
    image.attachments.first().mime = QStringLiteral("image/png");
    image.attachments.first().hasThumbnail = true;
    EXPECT_FALSE(show(rowOf(image))->bubble()->traits().loneFile);
    // Without a thumbnail there is no picture to show, so the image is treated like any other file
    // again.
    image.attachments.first().hasThumbnail = false;
    EXPECT_EQ(show(rowOf(image))->bubble()->traits().loneFile, !desktop());
}

// The tags must come out as typed, and no formatting may arise from them; otherwise a message
// could change how it is displayed or pull in an image.
TEST_P(MessageRowTest, MarkupInAMessageIsText)
{
    MessageRow *row = show(rowOf(message(annaId, QStringLiteral("<img src=a.png> <b>x</b>"))));
    EXPECT_EQ(row->bubble()->text()->plainText(), QStringLiteral("<img src=a.png> <b>x</b>"));
    EXPECT_TRUE(row->bubble()->text()->formatRanges().isEmpty());
}

// The share is done over total bytes: 125 of 1000 is 12.5 percent, which rounds up to 13. Rounding
// halves to the even number would give 12.
TEST_P(MessageRowTest, UploadsShowTheirShareRoundedHalfAwayFromZero)
{
    auto *queue = static_cast<ScriptedTransfers *>(container.read(transferControllerProvider));
    Transfer t;
    t.id = QStringLiteral("t1");
    t.sizeBytes = 1000;
    t.doneBytes = 125;
    t.status = FileTransferStatus::running;
    // The outbox entry names transfer t1, and its progress is looked up in this queue.
    queue->set({t});
    OutboxEntry e;
    e.clientMessageId = QStringLiteral("client-2");
    e.conversationId = QStringLiteral("c1");
    e.createdAt = at(14, 6);
    e.attachments = {OutboxAttachment{.transferId = QStringLiteral("t1"),
                                      .nodeId = std::nullopt,
                                      .name = QStringLiteral("plan.pdf"),
                                      .sizeBytes = 1000,
                                      .mime = QStringLiteral("application/pdf")}};
    MessageRow *row = show(BubbleRow{.bubble = timelineBubbles({}, {e}, me).first()});
    auto *upload = row->findChild<PendingAttachment *>();
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->percentText(), QStringLiteral("13%"));
    // The row is not rebuilt between these steps, so the attachment has to follow the queue by
    // itself.
    queue->set({t.copyWith({.doneBytes = 500})});
    EXPECT_EQ(upload->percentText(), QStringLiteral("50%"));
    queue->set({t.copyWith({.doneBytes = 1000, .status = FileTransferStatus::done})});
    // A finished transfer shows no percentage at all, not 100%.
    EXPECT_EQ(upload->percentText(), QString());
    EXPECT_EQ(uploadPercent(0.125), 13);
    // Half a percent rounds up to 1, while 0.4 percent goes down to 0.
    EXPECT_EQ(uploadPercent(0.005), 1);
    EXPECT_EQ(uploadPercent(0.004), 0);
    // A share that is not a number, as 0 / 0 would give, counts as 0.
    EXPECT_EQ(uploadPercent(std::nan("")), 0);
}

// The same text is shown twice, first in somebody else's bubble and then in the user's own,
// because the colours depend on both the kind of mention and the bubble it stands in.
TEST_P(MessageRowTest, MentionsTakeTheirKindsColours)
{
    const QString self = QStringLiteral("0b6c1c1e-0000-4000-8000-00000000000a");
    const QString other = QStringLiteral("0b6c1c1e-0000-4000-8000-00000000000b");
    const QList<ActorRef> persons{person(self, QStringLiteral("Me")),
                                  person(other, QStringLiteral("Ola"))};
    const QString text =
        QStringLiteral("<@all> <@") + self + QStringLiteral("> <@") + other + QStringLiteral(">");
    // The style is passed as a function of the theme and not as a fixed value.
    const auto style = [](const PbxTheme &theme) { return theme.text.bodyLarge; };
    MentionedText others({.text = text, .mentions = persons, .selfId = self, .own = false}, style,
                         &window);
    EXPECT_EQ(others.plainText(), QStringLiteral("@everyone @Me @Ola"));
    const PbxColors &c = pbxColorsOf(&others);
    const auto ranges = others.formatRanges();
    // There is one range for each mention, in the order of the text: everyone, the user, another
    // person.
    ASSERT_EQ(ranges.size(), 3);
    EXPECT_EQ(ranges[0].format.foreground().color(), c.text);
    // A mention of everyone gets no background, which sets it apart from the user's own mention
    // that follows.
    EXPECT_EQ(ranges[0].format.background().style(), Qt::NoBrush);
    EXPECT_EQ(ranges[1].format.foreground().color(), c.text);
    EXPECT_EQ(ranges[1].format.background().color(), c.warningSoft);
    EXPECT_EQ(ranges[2].format.foreground().color(), c.primary);
    for (const auto &r : ranges)
        EXPECT_EQ(r.format.font().weight(), QFont::DemiBold);
    // In the user's own bubble the three kinds look alike: the bubble's text colour, with an
    // underline to set them off.
    MentionedText own({.text = text, .mentions = persons, .selfId = self, .own = true}, style,
                      &window);
    for (const auto &r : own.formatRanges()) {
        EXPECT_EQ(r.format.foreground().color(), c.onOwnBubble);
        EXPECT_TRUE(r.format.fontUnderline());
    }
}

// Lays the text out a second time with QTextLayout and expects the bubble to match. The samples
// cover a very short text, one that must wrap and one with a line break of its own.
TEST_P(MessageRowTest, TextBubblesAreAsWideAsTheirWidestLineWithinTheirShare)
{
    const QString lines[] = {
        QStringLiteral("ok"),
        QStringLiteral("A rather long message that will certainly wrap onto more than one line "
                       "once it reaches the largest share of the row's width, and then some more "
                       "words to be sure it wraps twice over at least."),
        QStringLiteral("first line\nsecond, longer line of the message"),
    };
    for (const QString &text : lines) {
        MessageRow *row = show(rowOf(message(annaId, text)));
        MessageBubble *bubble = row->bubble();
        // The widest a bubble may be in a row of 1280.
        const int share = row->maxBubbleWidth(1280);
        // The two forms use different text sizes, and measuring with the wrong one would give
        // other widths and line counts.
        EXPECT_LE(bubble->width(), share) << text.toStdString();
        // The widest line as QTextLayout lays the text out at the share, plus the padding.
        const PbxTextStyle style = desktop() ? pbxThemeOf(bubble).text.bodyLarge.resized(14, 20)
                                             : pbxThemeOf(bubble).text.bodyLarge.resized(15, 21);
        // QTextLayout does not start a new line at a newline character, only at the Unicode line
        // separator, so the breaks are exchanged before measuring.
        QTextLayout layout(QString(text).replace(u'\n', QChar::LineSeparator), style.font());
        QTextOption option;
        // Breaks between words where possible and inside a word only when it does not fit. The
        // mode must match the bubble's, or the lines would differ.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal widest = 0;
        int count = 0;
        // createLine returns an invalid line once the text is used up, which ends the loop.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The text gets the share less the 24 pixels of padding.
            line.setLineWidth(share - 24);
            // The natural width is what the words take up, not the width offered, so a short line
            // lets the bubble shrink.
            widest = std::max(widest, line.naturalTextWidth());
            ++count;
        }
        layout.endLayout();
        // Text-only: as wide as the widest line or the time under it, whichever is wider.
        const int meta =
            bubble->findChild<QWidget *>(QStringLiteral("meta-line"))->sizeHint().width();
        // The width is rounded up so that the last character still fits. If the widest line
        // measured 100.2 and the time under it 60, the bubble would be 101 + 24 = 125 wide.
        EXPECT_EQ(bubble->width(), std::max(int(std::ceil(widest)), meta) + 24)
            << text.toStdString();
        // The line height is rounded before it is multiplied, so three lines of height 20 take
        // exactly 60.
        EXPECT_EQ(bubble->text()->height(), count * int(std::lround(style.lineHeight())))
            << text.toStdString();
        // Removes the row before the next text is shown in the same place.
        delete row;
    }
}

// The test names end in Desktop or Phone, which tells at once which form failed.
INSTANTIATE_TEST_SUITE_P(Forms, MessageRowTest, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Desktop" : "Phone"; });

} // namespace
