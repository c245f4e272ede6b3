// Photographs under build/test-artifacts/chat-actions/ in both widths, both languages and both
// themes: the action dialog with its reaction header over the timeline, the popover of an own
// message at the right edge, and the forward screen with five chosen, in its result mode and with
// files switched off.
#include "conversation/conversation_fixture.h"

#include "app/screens/chat/conversation_timeline.h"
#include "app/screens/chat/forward_screen.h"
#include "app/screens/chat/forward_target_row.h"
#include "app/screens/chat/message_actions.h"
#include "app/screens/chat/message_bubble.h"
#include "app/screens/chat/message_popover.h"
#include "app/screens/chat/message_row.h"
#include "app/screens/chat/reaction_picker.h"
#include "design/pbx_actions_dialog.h"
#include "design/pbx_button.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"

#include "support/wait_until.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QTest>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Runs one long scene for each combination of width, language and theme and saves a picture at six
// stops. SetUp dresses the window, then the test fills the fake chat, signs in and puts a timeline
// into the window. At each stop it opens one overlay, waits for it, calls save() and then
// closeTop(), so the next overlay starts from a bare timeline. The pictures are meant to be looked
// at and are not compared with stored ones; the expectations cover that they were written, that
// the overlay fits the window and that the overlays opened.
class ChatActionsPhotographs :
    public ConversationFixture,
    public ::testing::WithParamInterface<std::tuple<int, const char *, bool>>
{
protected:
    void SetUp() override
    {
        const auto [width, language, dark] = GetParam();
        // The height stays at 800, so the runs differ by width alone: 1280 and 700 lie on either
        // side of the 1000 that save() uses to tell wide from narrow.
        window.resize(width, 800);
        // Theme and texts are scoped to this window and set before the timeline and the overlays
        // are built, so these start out with the right look.
        setPbxTheme(&window, dark ? PbxTheme::dark() : PbxTheme::light());
        setLocalizationScope(&window, lookupAppLocalizations(QString::fromLatin1(language)));
        window.setAutoFillBackground(true);
    }
    // This body runs before the members and the base fixture are torn down, so the timeline goes
    // while the window and the app's container still exist. If the test stopped before creating
    // it, the pointer is null and delete does nothing.
    ~ChatActionsPhotographs() override { delete timeline; }

    // Names the file after the scene and the parameters: "dialog" at 1280 with "pl" and true
    // becomes dialog-wide-pl-dark.png. The checks are EXPECT, so one bad picture does not stop the
    // later ones from being taken.
    void save(const QString &scene)
    {
        const auto [width, language, dark] = GetParam();
        // Let the fades and layouts settle before the photograph.
        QTest::qWait(250);
        const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/chat-actions");
        // mkpath also creates missing parents and accepts a directory that exists. Its result is
        // not read, because a missing directory makes the save below fail.
        QDir().mkpath(dir);
        const QString name =
            QStringLiteral("%1-%2-%3-%4.png")
                .arg(scene, width >= 1000 ? QStringLiteral("wide") : QStringLiteral("narrow"),
                     QString::fromLatin1(language),
                     dark ? QStringLiteral("dark") : QStringLiteral("light"));
        EXPECT_TRUE(window.grab().save(dir + QLatin1Char('/') + name));
        // Nothing of the top route reaches past the window.
        if (PbxOverlayRoute *top = PbxOverlayLayer::of(&window)->topRoute()) {
            // The geometry is in the coordinates of the content's parent, which agree with
            // window.rect() as long as that parent starts at the window's top left corner.
            EXPECT_TRUE(window.rect().contains(top->content()->geometry())) << name.toStdString();
        }
    }
    PbxOverlayRoute *top() { return PbxOverlayLayer::of(&window)->topRoute(); }
    // Closes the top route; a forward screen's waiter ends before the test goes on, so none is
    // left suspended when the program ends.
    void closeTop()
    {
        // Needs an open route. The wait is for no route at all, so the test keeps to one overlay
        // at a time.
        top()->dismiss();
        ASSERT_TRUE(waitUntil([&] { return top() == nullptr; }));
        // The flag is null until the first openForward(), so the dialog and the popovers skip this
        // wait.
        if (forwardEnded) {
            ASSERT_TRUE(waitUntil([&] { return *forwardEnded; }));
        }
    }
    MessageRow *rowOf(const QJsonObject &message)
    {
        const QString key = message.value(QStringLiteral("clientMessageId")).toString();
        // EXPECT and not ASSERT, since ASSERT can return only from a void function. The long limit
        // covers loading the messages after the timeline was created.
        EXPECT_TRUE(waitUntil([&] { return timeline->rowWidget(key) != nullptr; }, 20s));
        return qobject_cast<MessageRow *>(timeline->rowWidget(key));
    }
    ForwardScreen *forwardScreen() { return top() ? top()->findChild<ForwardScreen *>() : nullptr; }
    void openForward(const Message &message)
    {
        // A new flag for each screen; the old one is already true after the first forward screen
        // and would end the wait in closeTop() too early.
        forwardEnded = std::make_shared<bool>(false);
        // The coroutine gets everything as parameters and captures nothing: parameters are kept in
        // its frame, while captures would die with the temporary lambda at the end of this
        // statement, long before the screen closes.
        unawaited(
            [](QWidget *window, ProviderContainer &container, Message m,
               std::shared_ptr<bool> ended) -> QCoro::Task<void> {
                co_await showForwardScreen(window, container, m);
                *ended = true;
            }(&window, app.container(), message, forwardEnded),
            ignoreTaskError);
        ASSERT_TRUE(waitUntil([&] { return forwardScreen() != nullptr; }));
    }

    QWidget window;
    ConversationTimeline *timeline = nullptr;
    // Shared with the waiting coroutine, which can therefore still write to it whichever of the
    // two goes first.
    std::shared_ptr<bool> forwardEnded;
};

TEST_P(ChatActionsPhotographs, DialogPopoverAndForward)
{
    const QString group =
        chat.addConversation(QStringLiteral("group"), {anna, ben}, QStringLiteral("Sales team"));
    // The order matters further down: index 1 is the group and index 3 is Łukasz Żuk. Filip Nowak,
    // at index 5, stays unchosen.
    QStringList targets{x, group};
    for (const QString &name : {QStringLiteral("Cara Lis"), QStringLiteral("Łukasz Żuk"),
                                QStringLiteral("Eve Adams"), QStringLiteral("Filip Nowak")})
        targets << chat.addConversation(QStringLiteral("direct"),
                                        {chat.addPerson(name, QStringLiteral("110"))});
    const QJsonObject others =
        chat.addMessage(y, ben, QStringLiteral("Could you send me the plan for the review?"));
    const QJsonObject mine = chat.receive(
        y, {{QStringLiteral("clientMessageId"), QStringLiteral("own-photo")},
            {QStringLiteral("text"), QStringLiteral("Here it is, with the figures for March.")}});
    signedIn();
    // Seven are the group, the four direct conversations added above and two that were there
    // before.
    ASSERT_TRUE(
        waitUntil([&] { return chatController()->state().conversations.size() == 7; }, 20s));

    timeline = new ConversationTimeline(app.container(), y, &window);
    timeline->setOnActions([this](const TimelineBubble &bubble, const BubbleAnchor &anchor) {
        unawaited(showMessageActions(timeline, app.container(), bubble, true, y, anchor, [] {}),
                  ignoreTaskError);
    });
    // No layout manages the timeline, so it gets the window's size by hand.
    timeline->setGeometry(window.rect());
    window.show();

    // The action dialog with the reaction picker at its head.
    MessageBubble *bubble = rowOf(others)->bubble();
    // The event is delivered straight to the bubble, so no real pointer is needed. sendEvent works
    // synchronously and does not take ownership, which is why the event can live on the stack.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5),
                           bubble->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(bubble, &menu);
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    EXPECT_NE(top()->findChild<ReactionPicker *>(), nullptr);
    save(QStringLiteral("dialog"));
    closeTop();

    // The phone's popover of the own message at the right edge.
    MessageRow *own = rowOf(mine);
    const auto anchor = anchorOf(own->bubble());
    // The anchor is optional and is dereferenced below, so the test has to stop here without one.
    ASSERT_TRUE(anchor.has_value());
    MessageActionTerms terms;
    terms.canEdit = true;
    // The popover is opened directly, not picked by width, so it is photographed in the wide runs
    // as well.
    terms.popover = true;
    const AppLocalizations &l10n = AppLocalizations::of(&window);
    const MessageActionList list = messageActionList(l10n, own->row().bubble, terms);
    MessagePopoverContent content;
    for (const auto &action : list.actions)
        content.actions.append(toPbxActionView(action));
    content.mine = true;
    content.anchor = anchor->globalRect;
    // This points at the live bubble in the timeline, so its row has to stay while the popover is
    // open.
    content.preview = own->bubble();
    content.header = messageReactionHeader(l10n, *own->row().bubble.message);
    // The content is passed by copy and the coroutine moves from its own copy, which leaves this
    // one intact for the next scene.
    unawaited(
        [](QWidget *w, MessagePopoverContent c) -> QCoro::Task<void> {
            co_await showMessagePopover(w, std::move(c));
        }(timeline, content),
        ignoreTaskError);
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    save(QStringLiteral("popover-own-right-edge"));
    closeTop();
    // The note of someone else's message, at the left edge.
    MessageRow *theirs = rowOf(others);
    MessagePopoverContent note = content;
    // The values are matched to the fields by position, so reordering the fields of
    // MessageActionTerms changes what is asked for here.
    const MessageActionList othersList =
        messageActionList(l10n, theirs->row().bubble, MessageActionTerms{false, true, true, true});
    // The copy still holds the own message's actions; without clearing, the new ones would be
    // appended to them.
    note.actions.clear();
    for (const auto &action : othersList.actions)
        note.actions.append(toPbxActionView(action));
    note.mine = false;
    note.anchor = anchorOf(theirs->bubble())->globalRect;
    note.preview = theirs->bubble();
    note.note = othersList.note;
    unawaited(
        [](QWidget *w, MessagePopoverContent c) -> QCoro::Task<void> {
            co_await showMessagePopover(w, std::move(c));
        }(timeline, note),
        ignoreTaskError);
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    save(QStringLiteral("popover-others-note"));
    closeTop();

    // The forward screen: five chosen.
    openForward(Message::fromJson(others));
    for (int i = 0; i < 5; ++i) {
        // The rows are fetched again for each target, so no row pointer is kept across a click
        // that may have changed the list.
        for (ForwardTargetRow *row : forwardScreen()->targetRows()) {
            if (row->conversationId() == targets.at(i)) {
                QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 10));
                break;
            }
        }
    }
    // A target without a row is passed over silently in the loop, and this count is what notices
    // it.
    ASSERT_EQ(forwardScreen()->selected().size(), 5);
    save(QStringLiteral("forward-five-chosen"));
    // Two of the five are not reached.
    chat.forwardFailures[targets.at(1)] = {
        QJsonObject{{QStringLiteral("code"), QStringLiteral("COLLABORATION_FORBIDDEN")}}};
    chat.forwardFailures[targets.at(3)] = {
        QJsonObject{{QStringLiteral("code"), QStringLiteral("COLLABORATION_NOT_FOUND")}}};
    forwardScreen()->sendButton()->click();
    // With failures the screen stays open and lists them, so the result can be photographed and
    // has to be closed by hand.
    ASSERT_TRUE(waitUntil([&] { return !forwardScreen()->failed().isEmpty(); }, 20s));
    save(QStringLiteral("forward-result"));
    closeTop();

    // Files switched off in the company: the banner, and no file names in the preview.
    Message withFile = Message::fromJson(mine);
    // The attachment is put on the local message only; the fake chat keeps its default status, in
    // which files are off.
    withFile.attachments = {NodeRef{QStringLiteral("n1"), QStringLiteral("plan-march.pdf")}};
    openForward(withFile);
    save(QStringLiteral("forward-files-off"));
    closeTop();
}

// Two widths, two languages and two themes give 8 runs, and with six scenes each 48 pictures. All
// three parameters are part of the file name, so no run overwrites another.
INSTANTIATE_TEST_SUITE_P(Looks, ChatActionsPhotographs,
                         ::testing::Combine(::testing::Values(1280, 700),
                                            ::testing::Values("en", "pl"), ::testing::Bool()));

} // namespace
