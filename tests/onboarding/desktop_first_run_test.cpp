/*
 * Tests the desktop's first page, where a pairing code is typed or pasted, and the frame with the
 * brand panel around it. A code is checked locally when the user presses check or paste; a bad one
 * sets an error on the page, and a good one opens the confirm page inside a frame of the same
 * type. The tests build their codes from one valid JSON object and change single members to break
 * one rule at a time. The last two tests cover the frame itself: its width limit and its version
 * line.
 */
#include "sign_in_fixture.h"

#include "app/router/router.h"
#include "app/screens/connect/confirm_pairing_screen.h"
#include "app/screens/connect/desktop_auth_frame.h"
#include "app/screens/connect/desktop_first_run_screen.h"
#include "design/pbx_button.h"
#include "features/desktop/desktop_app_version.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// A pairing code as the portal copies it, with members replaced by `changes`.
QString codeText(const QJsonObject &changes = {})
{
    // The defaults form a code the page accepts, so a case fails only for what it changes. For
    // example, replacing "number" with "205" leaves kind, version, address and token valid.
    QJsonObject object{{"kind", "halvestra-pairing"},
                       {"v", 2},
                       {"apiUrl", "https://pbx.example.com/api"},
                       {"number", "101"},
                       {"token", QString(43, u'k')}};
    // Inserting under an existing key replaces its value, so a changed member doesn't appear twice
    // in the text.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        object.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

class DesktopFirstRun : public SignInPages
{
protected:
    // Gives null when no frame is shown and also when the frame holds another page, such as the
    // confirm page. Callers assert the result before they use it.
    DesktopFirstRunScreen *firstRun() const
    {
        auto *frame = page<DesktopAuthFrame>();
        return frame ? qobject_cast<DesktopFirstRunScreen *>(frame->page()) : nullptr;
    }
};

// The cases fix the order of the checks. A code of another kind with version 1 is "not a pairing
// code", so the kind is judged before the version; a version 1 code with a bad number and token is
// "older", so the version is judged before the other fields.
TEST_F(DesktopFirstRun, RefusedCodesAreWordedByTheFirstRuleThatHolds)
{
    start(en());
    auto *screen = firstRun();
    ASSERT_TRUE(screen);
    const QString notACode =
        QStringLiteral("This is not a Halvestra pairing code. Copy the whole code again.");
    const QString older = QStringLiteral("This is an older pairing code. Ask for a new one.");
    struct Case
    {
        const char *why;
        QString text;
        QString error;
    };
    const Case cases[] = {
        {"only white space", QStringLiteral("  \n\t \n"),
         QStringLiteral("Paste the pairing code copied in the employee portal or by your "
                        "administrator.")},
        {"older code with wrong fields", codeText({{"v", 1}, {"number", 12}, {"token", "x"}}),
         older},
        {"other kind, old v", codeText({{"kind", "other"}, {"v", 1}}), notACode},
        {"other kind", codeText({{"kind", "other"}}), notACode},
        {"insecure address", codeText({{"apiUrl", "http://pbx.example.com/api"}}),
         QStringLiteral("This address is not encrypted and is outside the local network. Use an "
                        "HTTPS address.")},
        {"invalid address", codeText({{"apiUrl", "https://pbx.example.com/other"}}), notACode},
        {"not JSON", QStringLiteral("halvestra-pairing"), notACode},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Changing the text clears the previous error, so the error read below comes from this
        // case's own click.
        screen->field()->setPlainText(c.text);
        screen->checkButton()->click();
        EXPECT_EQ(screen->error(), c.error);
        EXPECT_TRUE(textsUnder(screen).contains(c.error));
        EXPECT_EQ(router()->visibleLocation(), "/connect");
    }
    EXPECT_TRUE(pbx.server().requests().isEmpty()) << "codes are checked without the network";
}

TEST_F(DesktopFirstRun, TheFirstEditClearsTheError)
{
    start(en());
    auto *screen = firstRun();
    ASSERT_TRUE(screen);
    // The field is still empty here, so the check fails and sets the error that the edit below
    // must clear.
    screen->checkButton()->click();
    ASSERT_TRUE(screen->error());
    screen->field()->insertPlainText(QStringLiteral("x"));
    EXPECT_FALSE(screen->error());
    EXPECT_FALSE(textsUnder(screen).contains(
        "Paste the pairing code copied in the employee portal or by your administrator."));
}

TEST_F(DesktopFirstRun, PastingAValidCodeOpensTheConfirmPageAndBackKeepsIt)
{
    start(en());
    auto *screen = firstRun();
    ASSERT_TRUE(screen);
    const QString text = codeText({{"number", "205"}});
    // White space is put around the code to show that pasting trims it; the last check of this
    // test compares the field with the bare text.
    QApplication::clipboard()->setText(QStringLiteral("\n  ") + text + QStringLiteral("  \n"));
    screen->pasteButton()->click();
    EXPECT_EQ(screen->error().value_or(QString()), QString());
    EXPECT_EQ(router()->visibleLocation(), "/connect/confirm");
    auto *frame = page<DesktopAuthFrame>();
    ASSERT_TRUE(frame);
    auto *confirm = qobject_cast<ConfirmPairingScreen *>(frame->page());
    ASSERT_TRUE(confirm) << "the confirm page is framed too";
    EXPECT_TRUE(textsUnder(confirm).contains("205"));
    photograph(QStringLiteral("confirm-pasted-en.png"));

    confirm->secondaryButton()->click(); // "Paste another code" goes back
    EXPECT_EQ(router()->visibleLocation(), "/connect");
    // The same pointer is expected, not just a page of the same type: the first page must stay
    // alive under the confirm page, or the pasted text would be lost on the way back.
    ASSERT_EQ(firstRun(), screen);
    EXPECT_EQ(screen->field()->toPlainText(), text);
}

TEST_F(DesktopFirstRun, AnEmptyClipboardKeepsTheField)
{
    start(en());
    auto *screen = firstRun();
    ASSERT_TRUE(screen);
    screen->field()->setPlainText(QStringLiteral("typed before"));
    // A null string and one of nothing but white space must both count as an empty clipboard.
    // Neither may overwrite what the user typed before.
    for (const QString &clipboard : {QString(), QStringLiteral(" \n ")}) {
        QApplication::clipboard()->setText(clipboard);
        screen->pasteButton()->click();
        EXPECT_EQ(screen->field()->toPlainText(), "typed before");
        EXPECT_EQ(screen->error(), "The clipboard is empty. Copy the code in the employee portal "
                                   "or ask your administrator for it, then try again.");
    }
}

TEST_F(DesktopFirstRun, SevenHundredSixtyPixelsCountAsWide)
{
    start(pl());
    auto *screen = firstRun();
    ASSERT_TRUE(screen);
    auto *frame = page<DesktopAuthFrame>();
    // The window must be shown first, because isVisible() is false for a widget whose window is
    // hidden, whatever the layout decided.
    window.show();
    window.resize(759, 700);
    // Handles the pending resize and layout events, so that the values below belong to the new
    // width. 759 and 760 are the two sides of the limit, and 760 already counts as wide.
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->isWide());
    EXPECT_FALSE(frame->brandPanel()->isVisible());
    EXPECT_TRUE(screen->topBarLanguageMenu()) << "narrow: the page carries the language menu";
    photograph(QStringLiteral("first-run-narrow-pl.png"));

    window.resize(760, 700);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->isWide());
    EXPECT_TRUE(frame->brandPanel()->isVisible());
    EXPECT_FALSE(screen->topBarLanguageMenu()) << "wide: the brand panel carries it";
    // The page keeps to 640 pixels or less even where the frame has more room.
    EXPECT_LE(screen->width(), 640);
    const QStringList brand = textsUnder(frame->brandPanel());
    EXPECT_TRUE(brand.contains("Twój firmowy telefon na tym komputerze"));
    window.resize(1280, 800);
    photograph(QStringLiteral("first-run-pl.png"));
}

TEST_F(DesktopFirstRun, TheVersionLineIsEmptyWhileTheVersionIsUnknown)
{
    // The version is global to the process, so it is kept here and put back at the end; otherwise
    // later tests in the same run would see the changed one.
    const QString stamped = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QString());
    start(en());
    auto *frame = page<DesktopAuthFrame>();
    ASSERT_TRUE(frame);
    EXPECT_FALSE(textsUnder(frame->brandPanel()).join(u' ').contains("Version"));
    photograph(QStringLiteral("first-run-en.png"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2"));
    // The app reads its stamp once; a stamp that changes mid-test must be read again.
    container->invalidate(desktopAppVersionProvider);
    // Opening another page gives a new frame, which is looked up again below. The version text is
    // checked there and not on the frame built while the version was still empty.
    router()->push(QStringLiteral("/connect/address"));
    auto *framed = page<DesktopAuthFrame>();
    ASSERT_TRUE(framed);
    EXPECT_TRUE(textsUnder(framed->brandPanel()).contains("Version 1.4.2"));
    QCoreApplication::setApplicationVersion(stamped);
}
