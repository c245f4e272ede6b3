/*
 * Runs the real app as a separate process and takes it from a copied pairing code to a restored
 * session. The test has no access to the app's widgets, so it finds buttons in pictures of the
 * window and clicks at their positions. Progress is read from outside: from the pictures, the fake
 * PBX's requests and sessions, and the token in the keychain.
 */
#include "keychain_session.h"
#include "sign_in_process.h"

#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

class DesktopSignInProcess : public SignInProcess
{};

TEST_F(DesktopSignInProcess, ANewcomerPastesACodeAndStaysSignedIn)
{
    // The 12 characters are padded with 31 times "x" to 43, the length the other pairing codes in
    // these tests have.
    const QString token = QStringLiteral("pasted-code-").leftJustified(43, u'x');
    pbx.pairingCodes.insert(token, FakePbx::PairingCode::valid);
    copy(QStringLiteral(R"({"kind":"halvestra-pairing","v":2,"apiUrl":"%1","number":"101",)"
                        R"("token":"%2"})")
             .arg(pbx.apiUrl(), token));
    start();
    QString window;
    // The assignment inside the condition keeps the window found by the last try for the steps
    // below.
    ASSERT_TRUE(waitUntil([&] { return !(window = mappedWindow()).isEmpty(); }, 20s));

    std::optional<QPoint> paste;
    QImage shot;
    ASSERT_TRUE(waitUntil(
        [&] {
            shot = photograph(window, QStringLiteral("process-first-run.png"));
            return !shot.isNull() && (paste = pasteButton(shot));
        },
        20s));
    click(window, *paste);
    // The confirm page follows; nothing is sent before the user confirms.
    ASSERT_TRUE(waitUntil(
        [&] {
            shot = photograph(window, QStringLiteral("process-confirm.png"));
            // The first filled button is now the confirm page's, at the bottom.
            const auto button = pasteButton(shot);
            // Position tells the two pages apart. In a picture 700 pixels high, the button must
            // lie below y = 550 to count as the confirm page's.
            return button && button->y() > shot.height() - 150;
        },
        10s));
    EXPECT_TRUE(pbx.server().requestsTo("/api/v1/mobile/pair").isEmpty());
    ASSERT_TRUE(waitUntil(
        [&] {
            // The click is repeated until a request arrives, so a single click that comes too
            // early doesn't fail the test.
            click(window, connectButton(shot));
            return !pbx.server().requestsTo("/api/v1/mobile/pair").isEmpty();
        },
        20s));
    // Exactly one session is needed before its key can be taken as the issued token.
    ASSERT_TRUE(waitUntil([&] { return pbx.sessions.size() == 1; }, 10s));
    const QString issued = pbx.sessions.firstKey();
    EXPECT_TRUE(waitUntil([&] { return keychain_session::storedToken() == issued; }, 10s));
    // The shell: no brand panel any more.
    EXPECT_TRUE(waitUntil(
        [&] {
            shot = photograph(window, QStringLiteral("process-shell.png"));
            return !shot.isNull() && !showsBrandPanel(shot);
        },
        10s));

    // Stopped and started again, it restores the session with the new token.
    stop();
    // Drops the first run's requests, so the session request found below must come from the
    // restarted app.
    pbx.server().clearRequests();
    start();
    ASSERT_TRUE(waitUntil(
        [&] { return !pbx.server().requestsTo("/api/v1/mobile/session").isEmpty(); }, 20s));
    EXPECT_EQ(pbx.server().requestsTo("/api/v1/mobile/session").first().header("authorization"),
              "Bearer " + issued.toUtf8());
}
