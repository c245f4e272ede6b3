// The composer in a bare page over the real chat, composer and members providers against the
// fake PBX: the byte limit, the desktop keys, sending and editing with their failures, and the
// mention picker with its chips.
#include "conversation/conversation_fixture.h"

#include "app/screens/chat/composer.h"
#include "app/screens/chat/composer_field.h"
#include "app/screens/chat/conversation_screen.h"
#include "app/screens/chat/desktop_composer_frame.h"
#include "app/screens/chat/mention_chips.h"
#include "app/screens/chat/mention_picker.h"
#include "app/screens/chat/thread_screen.h"
#include "app/screens/chat/voice_recorder_bar.h"
#include "app/screens/chat/voice_round_button.h"
#include "design/desktop_icon_button.h"
#include "design/notice.h"
#include "design/pbx_list_row.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_snack.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/conversation/composer_controller.h"
#include "features/chat/store/collab_store.h"
#include "features/chat/voice/voice_gateway.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"

#include "support/run_sync.h"
#include "support/voice/scripted_voice_devices.h"
#include "support/wait_until.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QKeyEvent>
#include <QTest>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// The page the composer stands in; it notes the keys that reach it.
class BarePage : public QWidget
{
public:
    // The keys the page received, in order. Qt passes a key on to the parent when the focused
    // widget ignores it, so an empty list means that the composer kept them all.
    QList<int> keys;

protected:
    // Does not call the base class, so the event stays accepted and goes no further up.
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
};

// Sets one Composer into a bare page. SetUp seeds the people and the groups, and open() then signs
// in and builds the composer, so messages that must exist from the start are added between the
// two. Tests type into the field with key events and read the outcome in three places: the
// widgets, the composer's state through writing(), and the fake's messages through posted().
class ComposerTest : public ConversationFixture
{
protected:
    ComposerTest() = default;
    // For derived fixtures that replace providers: the overrides must reach ConversationFixture
    // while it is being constructed.
    explicit ComposerTest(std::vector<ProviderOverride> more)
        : ConversationFixture(std::move(more))
    {}
    void SetUp() override
    {
        setPbxTheme(&page, PbxTheme::light());
        marek = chat.addPerson(QStringLiteral("Marek Łukaszewski"), QStringLiteral("104"));
        gone = chat.addPerson(QStringLiteral("Olga Dawna"), QStringLiteral("105"));
        // Olga's account is closed before the group is made, yet she is a member of it. The picker
        // test needs such a member.
        chat.depart(gone);
        group = chat.addConversation(QStringLiteral("group"), {anna, ben, marek, gone},
                                     QStringLiteral("Team"));
        // Two others besides the user, which gives the Polish text a number that takes its own
        // plural form.
        trio = chat.addConversation(QStringLiteral("group"), {anna, ben}, QStringLiteral("Trio"));
        self = chat.me.value(QStringLiteral("id")).toString();
    }
    // Deleting a child also takes it out of its parent, so the page does not delete the composer a
    // second time. If open() never ran, the pointer is null and nothing happens.
    ~ComposerTest() override { delete composer; }

    // Signed in with the given byte limit, the composer of the conversation (or thread) shown.
    void open(const QString &conversationId, std::optional<QString> rootId = std::nullopt,
              const QString &locale = QStringLiteral("en"), qint64 maxMessageBytes = 4000)
    {
        // The status is copied, changed and put back as a whole, and this comes before signing in
        // so that the client starts with these limits.
        QJsonObject status = *chat.status;
        QJsonObject limits = status.value(QStringLiteral("limits")).toObject();
        limits.insert(QStringLiteral("maxMessageBytes"), maxMessageBytes);
        status.insert(QStringLiteral("limits"), limits);
        status.insert(QStringLiteral("filesEnabled"), true);
        chat.status = status;
        signedIn();
        chatController();
        // The composer is created only once the controller knows the conversation, whose name
        // appears in the field's placeholder.
        ASSERT_TRUE(waitUntil(
            [&] { return chatController()->state().byId(conversationId).has_value(); }, 20s));
        // Set on the page before the composer is created in it, so its texts are in the chosen
        // language from the start.
        setLocalizationScope(&page, lookupAppLocalizations(locale));
        // The callback only counts, which lets tests tell a finished send from an edit or a
        // refusal.
        composer = new Composer(
            app.container(), conversationId, rootId, [this] { ++sent; }, &page);
        composer->setGeometry(0, 0, 800, 300);
        page.resize(800, 300);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        page.activateWindow();
        // A widget reports focus only in the active window, so the page has to be active before
        // the field's focus can be waited for.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        composer->field()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return composer->field()->hasFocus(); }));
    }
    // The state behind the composer on the page, found by the composer's own key. Changes made
    // through it, such as startEdit() and addMention(), show up in the widget.
    ComposerController *writing()
    {
        return app.container().read(composerProvider(composer->key()));
    }
    void type(const QString &text) { QTest::keyClicks(composer->field(), text); }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(composer->field(), Qt::Key(key), modifiers);
    }
    QString fieldText() const { return composer->field()->toPlainText(); }
    bool sendEnabled() const { return composer->frame()->sendButton()->isEnabled(); }
    // An empty string stands for no snack at all, so callers can compare without checking for
    // null.
    QString snack()
    {
        PbxSnack *shown = PbxOverlayLayer::of(&page)->snack();
        return shown ? shown->text() : QString();
    }
    // Keeps the part of each row's accessible name before the first comma and blank, so "A, B"
    // gives "A". An empty list can mean a closed picker as well as one without matches; tests that
    // care ask for the picker itself.
    QStringList pickerTitles() const
    {
        QStringList titles;
        if (!composer->mentionPicker())
            return titles;
        for (PbxListRow *row : composer->mentionPicker()->findChildren<PbxListRow *>())
            titles.append(row->accessibleName().section(QStringLiteral(", "), 0, 0));
        return titles;
    }
    // Returns the first row whose accessible name begins with the given text, upper and lower case
    // being different, or null. The picker has to be open, since it is used without a check.
    PbxListRow *pickerRow(const QString &startsWith) const
    {
        for (PbxListRow *row : composer->mentionPicker()->findChildren<PbxListRow *>()) {
            if (row->accessibleName().startsWith(startsWith))
                return row;
        }
        return nullptr;
    }
    // Goes by the author, so what colleagues wrote is left out. A message seeded in the user's own
    // name would count too.
    QList<QJsonObject> posted(const QString &conversationId) const
    {
        QList<QJsonObject> mine;
        for (const QJsonObject &message : chat.messagesOf(conversationId)) {
            if (message.value(QStringLiteral("author")).toObject().value(QStringLiteral("id")) ==
                self)
                mine.append(message);
        }
        return mine;
    }

    BarePage page;
    // Null until open() has run. The page is its parent.
    Composer *composer = nullptr;
    // Counts calls of the composer's callback and not messages on the PBX, which can arrive later.
    int sent = 0;
    QString marek;
    QString gone;
    QString group;
    QString trio;
    QString self;
};

// With a scripted microphone.
class RecordingComposerTest : public ComposerTest
{
protected:
    // Hands over to the private constructor because the base class is constructed before the
    // member. The recorder has to exist as an argument first, so that the provider and the test
    // share the same one.
    RecordingComposerTest()
        : RecordingComposerTest(std::make_shared<ScriptedVoiceRecorder>())
    {}

    std::shared_ptr<ScriptedVoiceRecorder> recorder;

private:
    explicit RecordingComposerTest(std::shared_ptr<ScriptedVoiceRecorder> scripted)
        : ComposerTest({voiceRecorderProvider.overrideWith(
              [scripted](Ref &) -> std::shared_ptr<VoiceRecorder> { return scripted; })})
        , recorder(scripted)
    {}
};

} // namespace

TEST_F(ComposerTest, TheByteLimitCountsEncodedUtf8)
{
    // A limit of 50 keeps the sums below easy to follow.
    open(group, std::nullopt, QStringLiteral("en"), 50);
    const ComposerMention annaMention =
        ComposerMention::person(ActorRef{anna, QStringLiteral("Anna"), QStringLiteral("102")});
    const ComposerMention everyone = ComposerMention::everyone(QStringLiteral("everyone"));
    struct Case
    {
        const char *name;
        QString text;
        QList<ComposerMention> mentions;
        bool fits;
    };
    // The cases come in pairs, one at 50 bytes and one just over. The letter ż takes two bytes in
    // UTF-8, so 25 of them make 50 and one more "a" makes 51. The blank and the line break before
    // the text count as two, leaving 48. Anna's token takes 39 and leaves 11. With 44 letters
    // beside it, the token for everyone may take no more than 6, fewer than the 9 characters of
    // its label.
    const Case cases[] = {
        {"exactly the limit", QString(50, u'a'), {}, true},
        {"one byte more", QString(51, u'a'), {}, false},
        {"two-byte letters at the limit", QString(25, u'ż'), {}, true},
        {"one two-byte letter more", QString(25, u'ż') + u'a', {}, false},
        {"blanks around count", QStringLiteral(" \n") + QString(48, u'a'), {}, true},
        {"blanks around over", QStringLiteral(" \n") + QString(49, u'a'), {}, false},
        // A person's chip costs its 39-byte token, not its 5-character label.
        {"person token", QStringLiteral("@Anna") + QString(11, u'a'), {annaMention}, true},
        {"person token over", QStringLiteral("@Anna") + QString(12, u'a'), {annaMention}, false},
        {"everyone token", QStringLiteral("@everyone") + QString(44, u'a'), {everyone}, true},
        {"everyone token over", QStringLiteral("@everyone") + QString(45, u'a'), {everyone}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The text goes in before the mention, so the label is already in the field when the
        // mention is added.
        composer->field()->setPlainText(c.text);
        for (const ComposerMention &mention : c.mentions)
            writing()->addMention(mention);
        // The notice is visible exactly when the text does not fit, hence the comparison by
        // inequality.
        ASSERT_TRUE(waitUntil([&] { return composer->tooLongNotice()->isVisible() != c.fits; }));
        EXPECT_EQ(sendEnabled(), c.fits);
        EXPECT_EQ(composer->tooLongNotice()->text(),
                  "This message is too long. Shorten it or send it in two parts.");
        if (!c.fits) {
            // Enter neither sends nor breaks the line.
            press(Qt::Key_Return);
            EXPECT_EQ(fieldText(), c.text);
            EXPECT_EQ(sent, 0);
        }
        composer->field()->clear();
    }
}

TEST_F(ComposerTest, EnterSendsShiftEnterBreaksTheLine)
{
    open(group);
    // Nothing to send: Enter is swallowed.
    press(Qt::Key_Return);
    // The Enter of the number pad is a different key code from Return, so both are tried.
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(fieldText(), QString());
    // Swallowed means that the page does not hear of it either, not just that the field stays
    // empty.
    EXPECT_TRUE(page.keys.isEmpty());

    type(QStringLiteral("first"));
    press(Qt::Key_Return, Qt::ShiftModifier);
    type(QStringLiteral("second"));
    EXPECT_EQ(fieldText(), QStringLiteral("first\nsecond"));
    EXPECT_EQ(sent, 0);

    press(Qt::Key_Enter, Qt::KeypadModifier);
    // The field empties at once; onSent follows the outbox.
    EXPECT_EQ(fieldText(), QString());
    // Two separate waits: the callback shows that the composer is done, and the longer one is for
    // the message to arrive at the PBX.
    ASSERT_TRUE(waitUntil([&] { return sent == 1; }));
    ASSERT_TRUE(waitUntil([&] { return posted(group).size() == 1; }, 20s));
    EXPECT_EQ(posted(group).first().value(QStringLiteral("text")).toString(),
              QStringLiteral("first\nsecond"));
    EXPECT_NE(composer->frame()->keyHint(), nullptr);
    EXPECT_EQ(composer->frame()->keyHint()->text(),
              "Enter sends, Shift and Enter starts a new line.");
    EXPECT_EQ(composer->field()->placeholderText(), "Write to: Team");
}

// The counterpart of the edit test, where Escape is used up by the composer. With no edit under
// way it must reach the page and leave the draft alone.
TEST_F(ComposerTest, EscapeReachesThePageWithoutAnEdit)
{
    open(group);
    type(QStringLiteral("draft"));
    press(Qt::Key_Escape);
    EXPECT_EQ(page.keys, QList<int>{Qt::Key_Escape});
    EXPECT_EQ(fieldText(), QStringLiteral("draft"));
}

TEST_F(ComposerTest, AnEditFillsTheFieldSavesWithEnterAndEscapeBringsTheDraftBack)
{
    // Written in the user's own name, and before open(), so it is there to be edited.
    const QJsonObject mine = chat.addMessage(group, self, QStringLiteral("Old text"));
    open(group);
    type(QStringLiteral("my draft"));
    // Focus is taken away on purpose. Otherwise the check below could not show that starting an
    // edit brings it back.
    composer->field()->clearFocus();
    writing()->startEdit(Message::fromJson(mine), QStringLiteral("everyone"));
    ASSERT_TRUE(waitUntil([&] { return fieldText() == QStringLiteral("Old text"); }));
    EXPECT_TRUE(composer->field()->hasFocus());
    // "Old text" has 8 characters, so the cursor stands at the end, and the "!" typed later lands
    // behind the text.
    EXPECT_EQ(composer->field()->textCursor().position(), 8);
    EXPECT_TRUE(composer->editingBar()->isVisible());
    EXPECT_EQ(composer->frame()->sendButton()->toolTip(), "Send");

    // Escape cancels it: the draft is back, and the page hears nothing.
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return fieldText() == QStringLiteral("my draft"); }));
    EXPECT_FALSE(composer->editingBar()->isVisible());
    EXPECT_TRUE(page.keys.isEmpty());

    // Unchanged text still reports the change saved.
    writing()->startEdit(Message::fromJson(mine), QStringLiteral("everyone"));
    ASSERT_TRUE(waitUntil([&] { return fieldText() == QStringLiteral("Old text"); }));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return snack() == "Change saved."; }));
    // Saving brings the draft back just as cancelling does; the edit never replaces it for good.
    EXPECT_EQ(fieldText(), QStringLiteral("my draft"));

    writing()->startEdit(Message::fromJson(mine), QStringLiteral("everyone"));
    ASSERT_TRUE(waitUntil([&] { return fieldText() == QStringLiteral("Old text"); }));
    type(QStringLiteral("!"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return chat.messagesOf(group).last().value(QStringLiteral("text")).toString() ==
               QStringLiteral("Old text!");
    }));
    ASSERT_TRUE(waitUntil([&] { return fieldText() == QStringLiteral("my draft"); }));
    // Two edits were saved, and neither counts as a send.
    EXPECT_EQ(sent, 0);
}

// All three failures hit one and the same edit. Each must leave it open with its text, since the
// next case just presses Return again.
TEST_F(ComposerTest, ARefusedEditKeepsTheEditOpenWithItsSentence)
{
    const QJsonObject mine = chat.addMessage(group, self, QStringLiteral("Old text"));
    open(group);
    struct Case
    {
        const char *name;
        HttpResponse answer;
        const char *snack;
        // A dropped connection is tried again: it stays dropped.
        int times = 1;
    };
    // Each answer leads to a different sentence, so the snack left from the case before cannot
    // satisfy the wait for the next one.
    const Case cases[] = {
        {"window closed",
         HttpResponse::error(409, QStringLiteral("CHAT_EDIT_WINDOW_CLOSED"),
                             QStringLiteral("late")),
         "This message can no longer be edited. You can edit for 24 hours after sending."},
        {"server failure",
         HttpResponse::error(500, QStringLiteral("INTERNAL"), QStringLiteral("x")),
         "That did not work. Try again in a moment."},
        {"no answer", HttpResponse::ofMode(HttpResponse::Mode::close),
         "Editing needs a connection to the PBX. The text stays in the field.", -1},
    };
    writing()->startEdit(Message::fromJson(mine), QStringLiteral("everyone"));
    ASSERT_TRUE(waitUntil([&] { return fieldText() == QStringLiteral("Old text"); }));
    type(QStringLiteral(" changed"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before Return is pressed, so that the PATCH of this case meets this answer.
        chat.failWith("PATCH", QStringLiteral("/v1/mobile/chat/conversations/*/messages/*"),
                      c.answer, c.times);
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return snack() == QString::fromUtf8(c.snack); }, 20s))
            << snack().toStdString();
        // The edit must survive in the state as well as on the screen: the text in the field and
        // the bar above it are checked separately.
        EXPECT_TRUE(writing()->state().editing.has_value());
        EXPECT_EQ(fieldText(), QStringLiteral("Old text changed"));
        EXPECT_TRUE(composer->editingBar()->isVisible());
    }
}

TEST_F(ComposerTest, ARefusedOutboxRowBringsTheTextBack)
{
    open(group);
    refuseOutboxRows();
    type(QStringLiteral("keep me"));
    press(Qt::Key_Return);
    // The field empties before the outbox has answered, which is why a refusal has to bring the
    // text back.
    EXPECT_EQ(fieldText(), QString());
    // Typed while the send is pending: it comes back after the old text.
    type(QStringLiteral("more"));
    ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), AppLocalizations::of(&page).onDevice().chatNotSaved());
    EXPECT_TRUE(fieldText().startsWith(QStringLiteral("keep me")));
    // The field and the state must agree after the text is restored, or the next send could differ
    // from what the user sees.
    EXPECT_EQ(writing()->state().text, fieldText());
    EXPECT_EQ(sent, 0);
}

TEST_F(ComposerTest, ThePickerListsMembersButTheUser)
{
    open(group);
    type(QStringLiteral("Hi @"));
    // Five rows: Anna, Ben, Marek, Olga and the one for everyone. The user's own name would make
    // six.
    ASSERT_TRUE(waitUntil([&] { return pickerTitles().size() == 5; }, 20s))
        << pickerTitles().join(u',').toStdString();
    EXPECT_EQ(pickerTitles().mid(0, 4),
              (QStringList{"Anna", "Ben", "Marek Łukaszewski", "Olga Dawna"}));
    // A departed member stays in the list but cannot be picked, and the row says why.
    PbxListRow *departed = pickerRow(QStringLiteral("Olga"));
    EXPECT_FALSE(departed->isEnabled());
    EXPECT_TRUE(departed->accessibleName().contains(u"Account inactive"));
    PbxListRow *everyone = pickerRow(QStringLiteral("@everyone"));
    ASSERT_NE(everyone, nullptr);
    // The 4 are all the members but the user, Olga included.
    EXPECT_TRUE(everyone->accessibleName().contains(
        u"Notifies 4 people, but not those who muted the conversation"));
    EXPECT_EQ(composer->mentionPicker()->findChild<PbxText *>("mention-picker-header")->text(),
              "Mention someone in this conversation");

    // Typed in small letters and with a plain l, the query still finds Łukaszewski, and it matches
    // the surname although the name begins with Marek.
    type(QStringLiteral("lukasz"));
    ASSERT_TRUE(waitUntil([&] { return pickerTitles() == QStringList{"Marek Łukaszewski"}; }));
    EXPECT_EQ(composer->mentionPicker()->findChild<PbxText *>("mention-picker-header")->text(),
              "Mention: lukasz");

    // Adds to the query already typed, which makes it "lukaszzz", the word quoted in the sentence
    // below.
    type(QStringLiteral("zz"));
    ASSERT_TRUE(waitUntil([&] { return pickerTitles().isEmpty(); }));
    auto *none = composer->mentionPicker()->findChild<PbxText *>("mention-no-match");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), "Nobody in this conversation matches \"lukaszzz\". You can only "
                            "mention members of the conversation.");

    // A blank ends the query and the picker goes.
    type(QStringLiteral(" "));
    // Asked for without a wait: the picker must be gone as soon as the blank is typed.
    EXPECT_EQ(composer->mentionPicker(), nullptr);
}

// The trio has two others, hence "2 osoby". If the user were counted, the text would say 3.
TEST_F(ComposerTest, ThePolishEveryoneRowCountsTheOthers)
{
    open(trio, std::nullopt, QStringLiteral("pl"));
    type(QStringLiteral("@"));
    // Until the members are in, the row counts nobody.
    ASSERT_TRUE(waitUntil(
        [&] {
            PbxListRow *everyone = pickerRow(QStringLiteral("@wszyscy"));
            return everyone && everyone->accessibleName().contains(
                                   u"Powiadamia 2 osoby, ale nie tych, którzy wyciszyli rozmowę");
        },
        20s));
}

TEST_F(ComposerTest, APickInsertsTheLabelAndTheTokenIsPosted)
{
    open(group);
    type(QStringLiteral("Hi @an"));
    ASSERT_TRUE(waitUntil([&] { return pickerRow(QStringLiteral("Anna")) != nullptr; }, 20s));
    QTest::mouseClick(pickerRow(QStringLiteral("Anna")), Qt::LeftButton);
    // The pick replaces the typed "@an" by the label and a blank. The cursor then stands at 9: 3
    // for "Hi ", 5 for "@Anna" and 1 for the blank.
    EXPECT_EQ(fieldText(), QStringLiteral("Hi @Anna "));
    EXPECT_EQ(composer->field()->textCursor().position(), 9);
    EXPECT_EQ(composer->mentionPicker(), nullptr);
    ASSERT_NE(composer->mentionChips(), nullptr);
    EXPECT_EQ(composer->mentionChips()->mentions().size(), 1);

    type(QStringLiteral("look"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return posted(group).size() == 1; }, 20s));
    // The field holds the name, but the PBX gets the token with Anna's id.
    EXPECT_EQ(posted(group).first().value(QStringLiteral("text")).toString(),
              QStringLiteral("Hi <@%1> look").arg(anna));
    EXPECT_EQ(composer->mentionChips(), nullptr);
}

TEST_F(ComposerTest, RemovingAChipLeavesTheNameAsText)
{
    open(group);
    type(QStringLiteral("@Ann"));
    ASSERT_TRUE(waitUntil([&] { return pickerRow(QStringLiteral("Anna")) != nullptr; }, 20s));
    QTest::mouseClick(pickerRow(QStringLiteral("Anna")), Qt::LeftButton);
    // The field now reads "@Anna and x@Anna, ", with the label once as picked and once inside a
    // word. Removing the chip must take the @ from both.
    type(QStringLiteral("and x@Anna, "));
    ASSERT_NE(composer->mentionChips(), nullptr);
    auto *remove = composer->mentionChips()->findChild<DesktopIconButton *>("mention-chip-remove");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->toolTip(), "Remove mention: @Anna");
    QTest::mouseClick(remove, Qt::LeftButton);
    // Also inside a longer word.
    ASSERT_TRUE(waitUntil([&] { return fieldText() == QStringLiteral("Anna and xAnna, "); }));
    // The mention has to leave the state too, or the name that remains could still be sent as a
    // mention.
    EXPECT_TRUE(writing()->state().mentions.isEmpty());
    EXPECT_EQ(composer->mentionChips(), nullptr);
}

TEST_F(ComposerTest, ADirectConversationOpensNoPicker)
{
    open(y);
    type(QStringLiteral("@"));
    // The check is for something that must not appear, so the queued events are handled first.
    QCoreApplication::processEvents();
    EXPECT_EQ(composer->mentionPicker(), nullptr);
}

TEST_F(ComposerTest, AThreadReplyAlsoGoesToTheConversationAndTheBoxStaysTicked)
{
    // Written by Anna, so posted() does not count it and the reply is the only message found.
    const QJsonObject root = chat.addMessage(group, anna, QStringLiteral("Root"));
    const QString rootId = root.value(QStringLiteral("id")).toString();
    open(group, rootId);
    EXPECT_EQ(composer->frame()->keyHint(), nullptr);
    // isVisibleTo asks whether the button would show if the composer were shown, so the result
    // does not depend on the window itself.
    EXPECT_FALSE(composer->frame()->attachButton()->isVisibleTo(composer));
    EXPECT_FALSE(composer->frame()->recordButton()->isVisibleTo(composer));
    EXPECT_EQ(composer->field()->placeholderText(), "Reply in thread");
    ASSERT_NE(composer->alsoToConversation(), nullptr);
    EXPECT_EQ(composer->alsoToConversation()->text(), "Also send to the conversation");
    composer->alsoToConversation()->click();
    type(QStringLiteral("reply"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return posted(group).size() == 1; }, 20s));
    const QJsonObject reply = posted(group).first();
    EXPECT_EQ(reply.value(QStringLiteral("threadRootId")).toString(), rootId);
    EXPECT_TRUE(reply.value(QStringLiteral("alsoInConversation")).toBool());
    // The choice outlasts the send, in the box and in the state, and so holds for the next reply
    // as well.
    EXPECT_TRUE(composer->alsoToConversation()->isChecked());
    EXPECT_TRUE(writing()->state().alsoInConversation);
}

TEST_F(ComposerTest, TheFrameOutlineFollowsTheFocus)
{
    open(group);
    EXPECT_TRUE(composer->field()->hasFocus());
    const QImage focused = composer->frame()->box()->grab().toImage();
    composer->field()->clearFocus();
    ASSERT_TRUE(waitUntil([&] { return !composer->field()->hasFocus(); }));
    const QImage blurred = composer->frame()->box()->grab().toImage();
    const QColor focus = pbxThemeOf(composer).colors.focus;
    // The 2-px outline's inner pixel is in the focus colour only while focused.
    const QPoint inner(focused.width() / 2, 1);
    // Taken halfway along the top edge, away from the corners, in the second row of pixels.
    // Comparing through rgb() leaves transparency out.
    EXPECT_EQ(focused.pixelColor(inner).rgb(), focus.rgb());
    EXPECT_NE(blurred.pixelColor(inner).rgb(), focus.rgb());
}

TEST_F(ComposerTest, TheFieldGrowsToSixLinesThenScrolls)
{
    open(group);
    const int one = composer->field()->height();
    // Nine line breaks make ten lines, the last of them empty, which is well past the six that the
    // field may show.
    for (int line = 1; line <= 9; ++line) {
        type(QStringLiteral("line"));
        press(Qt::Key_Return, Qt::ShiftModifier);
    }
    EXPECT_EQ(composer->field()->shownLines(), 6);
    EXPECT_GT(composer->field()->height(), one);
    const int six = composer->field()->height();
    // Goes on in the tenth line, with the limit already reached, so the height must not move.
    type(QStringLiteral("more"));
    EXPECT_EQ(composer->field()->height(), six);
}

TEST_F(ComposerTest, TheConversationPageHoldsTheComposer)
{
    open(group);
    // A whole page for the same group, beside the fixture's own composer and within the same
    // parent.
    auto *screen = new ConversationScreen(app.container(), group, &page);
    ASSERT_TRUE(waitUntil([&] { return screen->composerSlot()->isVisibleTo(screen); }, 20s));
    ASSERT_NE(screen->composer(), nullptr);
    // Outside a thread, a composer's key is simply the conversation's id.
    EXPECT_EQ(screen->composer()->key(), group);
    delete screen;
}

TEST_F(RecordingComposerTest, TheRecorderBarTakesTheFramesPlace)
{
    open(group);
    DesktopIconButton *record = composer->frame()->recordButton();
    ASSERT_TRUE(record->isVisible());
    EXPECT_EQ(record->toolTip(), "Record a voice message");
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return composer->recorderBar() != nullptr; }));
    EXPECT_FALSE(composer->frame()->isVisible());
    // The bar can be there before the recorder has its file, so the path is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return !recorder->recording.isEmpty(); }));
    // Kept as a copy, so the file can still be looked for after the recording has been deleted.
    const QString file = recorder->recording;

    // Deleting leaves no file and brings the frame back.
    QTest::mouseClick(composer->recorderBar()->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return composer->recorderBar() == nullptr; }));
    EXPECT_TRUE(composer->frame()->isVisible());
    EXPECT_FALSE(QFile::exists(file));

    // A send at once is too short to keep.
    QTest::mouseClick(composer->frame()->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return composer->recorderBar() != nullptr; }));
    // Pressed as soon as the bar is there, so that hardly any time has been recorded.
    composer->recorderBar()->sendButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return snack() == "The recording was too short, so it was not sent."; }));
    // Too short a recording also closes the bar, and neither the callback nor the PBX hears of it.
    EXPECT_EQ(composer->recorderBar(), nullptr);
    EXPECT_EQ(sent, 0);
    EXPECT_TRUE(posted(group).isEmpty());
}

// The button is there while the field is empty and goes as soon as there is text, which is checked
// without a wait.
TEST_F(ComposerTest, RecordIsOfferedOnlyForAnEmptyConversationComposer)
{
    open(group);
    EXPECT_TRUE(composer->frame()->recordButton()->isVisible());
    type(QStringLiteral("text"));
    EXPECT_FALSE(composer->frame()->recordButton()->isVisible());
}
