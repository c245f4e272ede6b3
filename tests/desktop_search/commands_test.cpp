// The desktop commands and their window-wide bindings, over the sign-in, collaboration and phone
// states.
#include "desktop_search_fixture.h"

#include "app/desktop/desktop_commands.h"
#include "app/desktop/desktop_shortcuts_dialog.h"
#include "app/desktop_shell/desktop_search_dialog.h"
#include "design/pbx_button.h"
#include "runtime/async/unawaited.h"

#include <QLineEdit>

using namespace halvestra;

namespace {

// Presses the row's chord on the window, as a user would.
void press(QWidget *window, DesktopCommand command)
{
    // The keys come from the command's own shortcut row, so these tests follow a binding when it
    // changes.
    const QKeyCombination chord = desktopShortcutOf(command).activator(false);
    QTest::keyClick(window, chord.key(), chord.keyboardModifiers());
}

} // namespace

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class CommandsTest : public DesktopSearchTest
{};

TEST_F(CommandsTest, NavigationFollowsSignInAndCollaboration)
{
    using C = DesktopCommand;
    // Rows that expect "/voicemail" say that the command must do nothing, since each case starts
    // there. A waiting notice still lets openChat reach "/chat" but holds newConversation back.
    struct Case
    {
        const char *name;
        bool chat;
        bool files;
        bool noticePending;
        C command;
        const char *expected; // the location after the command, from /voicemail
    } cases[] = {
        {"calls", false, false, false, C::openCalls, "/history"},
        {"contacts", false, false, false, C::openContacts, "/contacts"},
        {"settings", false, false, false, C::settings, "/account"},
        {"dial", false, false, false, C::dial, "/dialer"},
        {"chat off", false, true, false, C::openChat, "/voicemail"},
        {"chat on", true, false, false, C::openChat, "/chat"},
        {"chat with a notice waiting", true, false, true, C::openChat, "/chat"},
        {"files off", true, false, false, C::openFiles, "/voicemail"},
        {"files on", false, true, false, C::openFiles, "/files"},
        {"new conversation, chat usable", true, false, false, C::newConversation, "/chat"},
        {"new conversation, notice waiting", true, false, true, C::newConversation, "/voicemail"},
        {"new conversation, chat off", false, false, false, C::newConversation, "/voicemail"},
    };
    makeApp();
    open();
    for (const Case &c : cases) {
        setCollaboration(c.chat, c.files, c.noticePending);
        // Going back to the start keeps one case from passing on the result of the one before.
        // "chat on" ends at "/chat" and the next row expects "/chat" too, so without this step a
        // dead chord would pass there.
        router()->go(QStringLiteral("/voicemail"));
        settle();
        ASSERT_EQ(location(), QStringLiteral("/voicemail")) << c.name;
        press(window.get(), c.command);
        settle();
        EXPECT_EQ(location(), QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST_F(CommandsTest, SignedOutNothingNavigatesAndTheDialogHasNoSettingsLink)
{
    makeApp(false);
    open(QSize(1280, 800), "en", QStringLiteral("/connect"));
    // Chat and files are both on, so only the missing sign-in can hold their commands back.
    setCollaboration(true, true);
    const QString signInPage = location();
    // Walks the whole shortcut table, so a newly added command is covered without a change here.
    // Rows without a command have nothing to press, and the shortcut list is left for the end
    // because it does open while signed out.
    for (const DesktopShortcut &row : desktopShortcuts) {
        if (!row.command || *row.command == DesktopCommand::shortcutList)
            continue;
        press(window.get(), *row.command);
        settle();
        EXPECT_EQ(location(), signInPage) << int(*row.command);
        // The location alone would not show something opened on top of the page.
        EXPECT_TRUE(routes().isEmpty()) << int(*row.command);
    }
    press(window.get(), DesktopCommand::shortcutList);
    settle();
    auto *dialog = shown<DesktopShortcutsPanel>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->settingsButton(), nullptr);
}

TEST_F(CommandsTest, SignedInTheSearchAndTheShortcutsOpen)
{
    makeApp();
    open();
    press(window.get(), DesktopCommand::search);
    settle();
    ASSERT_TRUE(shown<DesktopSearchPanel>());
    EXPECT_TRUE(shown<DesktopSearchPanel>()->field()->hasFocus());
    // The search has to go before the next chord, so that the shortcut list is opened from the
    // plain window.
    closeDialogs();

    press(window.get(), DesktopCommand::shortcutList);
    settle();
    auto *dialog = shown<DesktopShortcutsPanel>();
    // Both the dialog and its button are asserted, since the next line uses them. Signed out, the
    // same dialog has no such button.
    ASSERT_TRUE(dialog && dialog->settingsButton());
    dialog->settingsButton()->click();
    settle();
    EXPECT_EQ(location(), QStringLiteral("/account"));
    EXPECT_TRUE(routes().isEmpty());
}

TEST_F(CommandsTest, ChordsMustMatchExactly)
{
    makeApp();
    open(QSize(1280, 800), "en", QStringLiteral("/voicemail"));
    // Three near misses of Ctrl+3: one modifier too many, twice, and none at all. Each of them
    // would leave "/voicemail" if the match were loose, so one check after all three is enough.
    QTest::keyClick(window.get(), Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(window.get(), Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(window.get(), Qt::Key_3);
    settle();
    EXPECT_EQ(location(), QStringLiteral("/voicemail"));
    // The exact chord comes last and does navigate, which shows that the window was taking keys
    // and the misses were really refused.
    QTest::keyClick(window.get(), Qt::Key_3, Qt::ControlModifier);
    settle();
    EXPECT_EQ(location(), QStringLiteral("/contacts"));
}

// Brings the phone to ready on a scripted engine before the window opens. The tests play both
// sides: they press chords on the window, read what the engine was asked to do, and send the
// engine's events back to move the phone to its next status.
class PhoneCommandsTest : public DesktopSearchTest
{
protected:
    void SetUp() override
    {
        DesktopSearchTest::SetUp();
        makeApp(true, true);
        // The engine can report a registration only after the phone has started it, so the test
        // waits for that one start.
        ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 1; }));
        engine->sendRegistered();
        ASSERT_EQ(phone()->state().status, PhoneStatus::ready);
        open();
    }
    void ring(const QString &id)
    {
        // The flag true marks the call as incoming; the outgoing call further down passes false.
        engine->sendCallStarted({id, true, QStringLiteral("Bartek"), QStringLiteral("202")},
                                QStringLiteral("sip-") + id);
        // A failed assertion here ends only this helper, not the test that called it.
        ASSERT_EQ(phone()->state().status, PhoneStatus::incoming);
    }
    // Everything the engine was asked to do, in one text.
    QString engineRequests() const
    {
        // The answered and holds parts are present even when empty, so an untouched engine reads
        // "answered= holds=". Ends and mutes appear only once there are some. Comparing the whole
        // text also catches a request of a kind the test did not expect.
        QStringList parts;
        parts << QStringLiteral("answered=") + engine->answered.join(u',');
        for (const auto &t : engine->terminations)
            parts << QStringLiteral("end=") + t.callId + (t.busy ? QStringLiteral("/busy") : "");
        parts << QStringLiteral("holds=") + engine->holds.join(u',');
        // This map holds one value for each call id, so the text shows the last mute state and not
        // how often it was changed.
        for (auto it = engine->muted.cbegin(); it != engine->muted.cend(); ++it)
            parts << QStringLiteral("muted=") + it.key() + (it.value() ? "/on" : "/off");
        return parts.join(u' ');
    }
};

TEST_F(PhoneCommandsTest, EachPhoneCommandActsOnlyInItsStatuses)
{
    const QString idle = QStringLiteral("answered= holds=");
    // Ready: nothing to answer, end, mute or hold.
    for (DesktopCommand c : {DesktopCommand::answer, DesktopCommand::endCall, DesktopCommand::mute,
                             DesktopCommand::hold})
        press(window.get(), c);
    settle();
    EXPECT_EQ(engineRequests(), idle);

    // Ringing: mute and hold do nothing; Ctrl+Shift+A answers.
    ring(QStringLiteral("in1"));
    // Mute and hold are pressed while the call still rings, because answering it would make both
    // of them valid.
    press(window.get(), DesktopCommand::mute);
    press(window.get(), DesktopCommand::hold);
    settle();
    EXPECT_EQ(engineRequests(), idle);
    press(window.get(), DesktopCommand::answer);
    ASSERT_TRUE(waitUntil([&] { return engine->answered.size() == 1; }));
    // The answer request alone does not make a call; the phone counts as in a call after the
    // engine confirms it.
    engine->sendCallConfirmed(QStringLiteral("in1"));
    ASSERT_EQ(phone()->state().status, PhoneStatus::inCall);

    // In the call: mute and hold toggle; answering again does nothing; Ctrl+Shift+E hangs up.
    press(window.get(), DesktopCommand::answer);
    press(window.get(), DesktopCommand::mute);
    settle();
    // Had the second answer gone through, this would read "answered=in1,in1". The mute shows as
    // "muted=in1/on".
    EXPECT_EQ(engineRequests(), QStringLiteral("answered=in1 holds= muted=in1/on"));
    press(window.get(), DesktopCommand::hold);
    ASSERT_TRUE(waitUntil([&] { return engine->holds.size() == 1; }));
    press(window.get(), DesktopCommand::endCall);
    ASSERT_TRUE(waitUntil([&] { return engine->terminations.size() == 1; }));
    // Ending a call that was answered is a plain hang-up; the busy flag is for declining one that
    // still rings.
    EXPECT_FALSE(engine->terminations.first().busy);
    // The end request leaves the phone waiting for the engine's word. It has to be ready again
    // before the second call can ring as a new incoming one.
    engine->sendCallEnded(QStringLiteral("in1"), CallEndReason::normal);
    ASSERT_TRUE(waitUntil([&] { return phone()->state().status == PhoneStatus::ready; }));

    // A second ringing call is declined busy by Ctrl+Shift+E.
    ring(QStringLiteral("in2"));
    press(window.get(), DesktopCommand::endCall);
    ASSERT_TRUE(waitUntil([&] { return engine->terminations.size() == 2; }));
    EXPECT_EQ(engine->terminations.last().callId, QStringLiteral("in2"));
    EXPECT_TRUE(engine->terminations.last().busy);
}

TEST_F(PhoneCommandsTest, AnOutgoingCallEndsWithCtrlShiftE)
{
    auto dialing = phone()->call(QStringLiteral("202"));
    // The dial task is not awaited, because the test itself has to supply the engine event that
    // follows. Its error is ignored, since the call is ended on purpose.
    unawaited(std::move(dialing), ignoreTaskError);
    ASSERT_TRUE(waitUntil([&] { return engine->dials.size() == 1; }));
    engine->sendCallStarted({QStringLiteral("out1"), false, std::nullopt, QStringLiteral("202")});
    // The call was started but not confirmed, so the chord is tried while the other side has yet
    // to answer.
    ASSERT_EQ(phone()->state().status, PhoneStatus::calling);
    press(window.get(), DesktopCommand::endCall);
    ASSERT_TRUE(waitUntil([&] { return engine->terminations.size() == 1; }));
    EXPECT_EQ(engine->terminations.first().callId, QStringLiteral("out1"));
}
