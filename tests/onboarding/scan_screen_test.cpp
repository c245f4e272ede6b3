/*
 * Five tests drive the QR scanner page through its camera steps and on to the confirm or address
 * page. The fixture replaces the permission request with a coroutine that waits for an answer and,
 * unless told otherwise, the preview with an empty widget whose callbacks and torch it keeps. A
 * test opens the scanner, sets the answer, waits for the starting step and only then plays the
 * camera, because the callbacks and the torch do not exist before the preview is built.
 */
#include "sign_in_fixture.h"

#include "app/router/router.h"
#include "app/screens/connect/confirm_pairing_screen.h"
#include "app/screens/connect/qr_preview.h"
#include "app/screens/connect/scan_screen.h"
#include "design/pbx_button.h"
#include "features/connect/camera_access.h"
#include "l10n/app_localizations.h"
#include "runtime/async/sleep.h"
#include "support/wait_until.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Gives the JSON text of a pairing code that the scanner accepts, with single fields replaced on
// request. For example, codeText("101", {{"v", 1}}) differs from a valid code only in its version,
// so a refusal can have no other cause.
QString codeText(const QString &number, const QJsonObject &changes = {})
{
    QJsonObject object{{"kind", "halvestra-pairing"},
                       {"v", 2},
                       {"apiUrl", "https://pbx.example.com/api"},
                       {"number", number},
                       {"token", QString(43, u'q')}};
    // Inserting under an existing key replaces its value, so a change never leaves two entries for
    // one field.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        object.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

// The scanner over scripted seams: the camera permission answers when the test says so and the
// preview hands its callbacks to the test.
class ScannerPage : public SignInPages
{
protected:
    // While empty, the request stays pending and holds the screen in the requesting step. A value
    // stays set, so later requests resolve with it without waiting.
    std::optional<bool> answer; // the permission's answer, once given
    // Also serves as the number of the newest request, by which an older one sees that it has been
    // replaced.
    int requests = 0;
    QrPreviewCallbacks camera;
    int previews = 0;
    int torchToggles = 0;
    // Borrowed, not owned, and null until the scripted preview is built.
    QrTorch *torch = nullptr;

    ScanScreen *openScanner(const AppLocalizations &l10n, bool scripted = true)
    {
        // The short delay lets a test see the stuck message after 150 ms. Overrides are collected
        // first because start takes them all at once.
        std::vector<ProviderOverride> extra{
            cameraStuckDelayProvider.overrideWithValue(std::chrono::milliseconds(150)),
            cameraAccessProvider.overrideWithValue([this]() -> QCoro::Task<bool> {
                ++requests;
                // Each request remembers its own number. If request 1 is still waiting when
                // request 2 arrives, requests becomes 2, differs from 1 and releases the first, so
                // no abandoned request waits for ever.
                const int asked = requests;
                const std::function<bool()> answered = [this, asked] {
                    return answer.has_value() || requests != asked;
                };
                auto waiting = waitFor(answered);
                co_await std::move(waiting);
                // A request released by a newer one may still have no answer and then counts as
                // refused. The answer is read through the captured this after the wait, so the
                // lambda has to outlive a pending request.
                co_return answer.value_or(false);
            })};
        if (scripted) {
            extra.push_back(qrPreviewProvider.overrideWithValue(
                [this](QrPreviewCallbacks callbacks, QrTorch *t, QWidget *parent) {
                    ++previews;
                    camera = std::move(callbacks);
                    torch = t;
                    // The toggle only counts presses; the torch state changes when a test calls
                    // report.
                    torch->setToggle([this] { ++torchToggles; });
                    return new QWidget(parent);
                }));
        }
        start(l10n, false, std::move(extra));
        // Pushing keeps the start page underneath, which gives the two router entries that later
        // checks count on.
        router()->push(QStringLiteral("/connect/scan"));
        return page<ScanScreen>();
    }

    // Resolves when the condition holds, checking on the event loop.
    static QCoro::Task<void> waitFor(std::function<bool()> done)
    {
        // The condition is tested before the first pause, so one that already holds costs no
        // delay. Each pause hands control back to the event loop, where the test can change what
        // the condition reads.
        while (!done()) {
            auto pause = sleepFor(5ms);
            co_await std::move(pause);
        }
    }
};

TEST_F(ScannerPage, ARefusedCameraExplainsAndStartsByItselfOnReturn)
{
    auto *screen = openScanner(en());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->step(), ScanScreen::CameraStep::requesting);
    EXPECT_TRUE(textsUnder(screen).contains(
        "Waiting for camera permission. The system prompt can take a moment to appear."));
    // Only now does the pending request resolve; until here the screen could not leave the
    // requesting step.
    answer = false;
    ASSERT_TRUE(waitUntil([&] { return screen->step() == ScanScreen::CameraStep::denied; }));
    const QStringList texts = textsUnder(screen);
    EXPECT_TRUE(texts.contains("The camera is off for Halvestra"));
    EXPECT_TRUE(texts.contains("Open Settings"));
    // The preview must not be built before the permission is granted.
    EXPECT_EQ(previews, 0);
    photograph(QStringLiteral("scanner-denied-en.png"));

    answer = true; // switched on in the settings meanwhile
    // The answer is set first, because the return makes the screen ask again and that request
    // reads it.
    screen->appResumed();
    ASSERT_TRUE(waitUntil([&] { return screen->step() == ScanScreen::CameraStep::starting; }));
    EXPECT_GE(requests, 2); // showing the window may count as a return too
    EXPECT_EQ(previews, 1);
}

TEST_F(ScannerPage, ASilentCameraIsReportedAndItsPictureStillWins)
{
    // The app waits 10 s for a picture; the test's own wait is shorter.
    EXPECT_EQ(ProviderContainer().read(cameraStuckDelayProvider), std::chrono::milliseconds(10s));
    auto *screen = openScanner(en());
    ASSERT_TRUE(screen);
    answer = true;
    ASSERT_TRUE(waitUntil([&] { return screen->step() == ScanScreen::CameraStep::starting; }));
    EXPECT_TRUE(textsUnder(screen).contains("Starting the camera..."));
    // No callback has been called, so the delay of 150 ms runs out while the step is still
    // starting.
    ASSERT_TRUE(waitUntil([&] { return screen->stuck(); }));
    EXPECT_TRUE(textsUnder(screen).contains(
        "The camera is not responding. Check camera access in Settings or enter the PBX "
        "address."));
    // A late picture clears the warning, so being stuck is a notice and not a final state.
    camera.onRunning();
    EXPECT_EQ(screen->step(), ScanScreen::CameraStep::running);
    EXPECT_FALSE(screen->stuck());
    EXPECT_FALSE(screen->torchButton()) << "no torch: an empty place";
    camera.onFailed(); // after running: nothing changes
    EXPECT_EQ(screen->step(), ScanScreen::CameraStep::running);
}

TEST_F(ScannerPage, RefusedCodesKeepScanningAndTheFirstValidCodeIsTakenOnce)
{
    auto *screen = openScanner(en());
    ASSERT_TRUE(screen);
    answer = true;
    ASSERT_TRUE(waitUntil([&] { return screen->step() == ScanScreen::CameraStep::starting; }));
    camera.onRunning();
    struct Case
    {
        QString text;
        QString error;
    };
    const Case cases[] = {
        {QStringLiteral("https://example.com/menu"),
         QStringLiteral("This is not a Halvestra pairing code.")},
        {codeText("101", {{"v", 1}}),
         QStringLiteral("This is an older pairing code. Ask for a new one.")},
        {codeText("101", {{"apiUrl", "http://pbx.example.com/api"}}),
         QStringLiteral("This address is not encrypted and is outside the local network. Use an "
                        "HTTPS address.")},
    };
    // The same callbacks serve all three refusals, which shows that a bad code neither closes the
    // scanner nor stops it from listening.
    for (const Case &c : cases) {
        camera.onCode(c.text);
        EXPECT_EQ(screen->error(), c.error);
        EXPECT_TRUE(textsUnder(screen).contains(c.error));
        EXPECT_EQ(router()->visibleLocation(), "/connect/scan");
    }
    const auto onCode = camera.onCode;
    onCode(codeText("205"));
    // This code is valid too, so only the fact that one was already taken can hold it back; the
    // confirm page must still show 205.
    onCode(codeText("206")); // the next detection of the same moment
    EXPECT_EQ(router()->visibleLocation(), "/connect/confirm");
    // Pushing the confirm page on top of the scanner would give three entries.
    EXPECT_EQ(router()->entries().size(), 2u) << "the confirm page took the scanner's place";
    auto *confirm = page<ConfirmPairingScreen>();
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(textsUnder(confirm).contains("205"));
}

TEST_F(ScannerPage, TheTorchFollowsTheCamera)
{
    auto *screen = openScanner(pl());
    ASSERT_TRUE(screen);
    answer = true;
    ASSERT_TRUE(waitUntil([&] { return screen->step() == ScanScreen::CameraStep::starting; }));
    // The first value says that there is a torch, the second whether it is lit. The report comes
    // before the picture and must be remembered, as the button appears later without another one.
    torch->report(true, false);
    EXPECT_FALSE(screen->torchButton()) << "only while the camera runs";
    camera.onRunning();
    ASSERT_TRUE(screen->torchButton());
    EXPECT_EQ(screen->torchButton()->toolTip(), "Włącz latarkę");
    screen->torchButton()->click();
    EXPECT_EQ(torchToggles, 1);
    // Plays the camera's reply to the press; the label and the checked state follow this report.
    torch->report(true, true);
    EXPECT_EQ(screen->torchButton()->toolTip(), "Wyłącz latarkę");
    EXPECT_TRUE(screen->torchButton()->isChecked());
    photograph(QStringLiteral("scanner-running-pl.png"));
}

TEST_F(ScannerPage, ThisComputerHasNoCameraSoTheAddressIsOffered)
{
    // Without the scripted preview the default one runs, so the result depends on the machine
    // having no camera.
    auto *screen = openScanner(en(), false);
    ASSERT_TRUE(screen);
    answer = true;
    // The permission was granted, so this is the failed step and not the denied one, and the page
    // offers the address instead of the settings.
    ASSERT_TRUE(waitUntil([&] { return screen->step() == ScanScreen::CameraStep::failed; }));
    EXPECT_TRUE(textsUnder(screen).contains("The camera could not start. Enter the PBX address."));
    photograph(QStringLiteral("scanner-failed-en.png"));
    screen->addressButton()->click();
    EXPECT_EQ(router()->visibleLocation(), "/connect/address");
    EXPECT_EQ(router()->entries().size(), 2u) << "the address page took the scanner's place";
}
