/*
 * Drives the running app from outside and finds its way by colour. A test photographs the window,
 * a finder scans the picture for a colour of the light theme, and the point it returns goes to
 * click() as window coordinates. The finders depend on the theme's colours and on the fixed pixel
 * sizes of the layout, so a change to either has to be followed here. The keychain is cleared
 * before and after each test, because the app uses the real one.
 */
#include "sign_in_process.h"

#include "keychain_session.h"

#include "design/pbx_theme.h"

#include <QDir>
#include <QStandardPaths>

namespace {

// Compares channel by channel, limit included: with a tolerance of 3, red 100 matches 103 but not
// 104.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// The page side of the wide frame starts after the 380-pixel brand panel.
constexpr int pageLeft = 380;

// The first run of at least `length` pixels of `color` in the row, on the page side.
std::optional<std::pair<int, int>> runIn(const QImage &shot, int y, const QColor &color, int length,
                                         int tolerance)
{
    int run = 0;
    // Goes one step past the last column so that a run touching the right edge is closed too. Both
    // ends returned are inclusive: pixels 400 to 499 end the run at x = 500 and give {400, 499}.
    for (int x = pageLeft; x <= shot.width(); ++x) {
        if (x < shot.width() && near(shot.pixelColor(x, y), color, tolerance)) {
            ++run;
            continue;
        }
        if (run >= length)
            return std::pair{x - run, x - 1};
        run = 0;
    }
    return std::nullopt;
}

} // namespace

void SignInProcess::SetUp()
{
    if (!requireDisplay(true))
        return;
    for (const char *tool : {"xclip", "xdotool"}) {
        // The skip leaves SetUp() here, before the keychain is touched.
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is missing (scripts/setup.sh installs it)";
    }
    keychain_session::clear();
}

void SignInProcess::TearDown()
{
    // The app is stopped before the keychain is cleared, so it cannot write a session afterwards.
    clipboard.kill();
    clipboard.waitForFinished();
    stop();
    keychain_session::clear();
}

QString SignInProcess::artefact(const QString &name) const
{
    const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/") + artefactFolder;
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

void SignInProcess::copy(const QString &text)
{
    // With -quiet xclip stays in the foreground as this child and serves the selection until
    // TearDown() kills it. Otherwise it would fork away.
    clipboard.start("xclip", {"-quiet", "-selection", "clipboard"});
    ASSERT_TRUE(clipboard.waitForStarted());
    clipboard.write(text.toUtf8());
    // xclip reads its input to the end before it offers the text.
    clipboard.closeWriteChannel();
}

QImage SignInProcess::photograph(const QString &window, const QString &name) const
{
    // Qualified, because the plain name would call this same method again.
    return AppProcessTest::photograph(window, artefact(name));
}

void SignInProcess::click(const QString &window, QPoint at) const
{
    run("xdotool", {"mousemove", "--window", window, QString::number(at.x()),
                    QString::number(at.y()), "click", "1"});
}

void SignInProcess::type(const QString &window, const QString &text) const
{
    // Focused in the same run, so nothing in between takes the keys.
    run("xdotool", {"windowfocus", "--sync", window, "type", "--delay", "20", text});
}

void SignInProcess::press(const QString &window, const QStringList &keys) const
{
    run("xdotool", QStringList{"windowfocus", "--sync", window, "key", "--delay", "60"} + keys);
}

std::optional<QPoint> SignInProcess::pasteButton(const QImage &shot)
{
    const QColor primary = halvestra::PbxTheme::light().colors.primary;
    for (int y = 40; y < shot.height() - 40; ++y) {
        // For a filled button ending at column 559, the next one starts at 572 and the point is at
        // 612, 40 pixels inside it.
        if (const auto run = runIn(shot, y, primary, 80, 3))
            return QPoint(run->second + 1 + 12 + 40, y + 8);
    }
    return std::nullopt;
}

std::optional<QPoint> SignInProcess::lowestOutlinedButton(const QImage &shot)
{
    // The button's bottom edge is the lowest short run of the outline colour; a divider spans
    // the whole page.
    const QColor outline = halvestra::PbxTheme::light().colors.outline;
    for (int y = shot.height() - 2; y > 40; --y) {
        const auto run = runIn(shot, y, outline, 60, 12);
        // Longer runs are passed over and the search goes on upwards. A bottom edge from 500 to
        // 699 in row 700 gives (599, 676), inside the button.
        if (run && run->second - run->first < 400)
            return QPoint((run->first + run->second) / 2, y - 24);
    }
    return std::nullopt;
}

std::optional<QPoint> SignInProcess::lowestFilledButton(const QImage &shot)
{
    const QColor primary = halvestra::PbxTheme::light().colors.primary;
    for (int y = shot.height() - 2; y > 40; --y) {
        // No upper limit on the width here, so a button as wide as the page counts too.
        if (const auto run = runIn(shot, y, primary, 60, 3))
            return QPoint((run->first + run->second) / 2, y - 20);
    }
    return std::nullopt;
}

std::optional<QPoint> SignInProcess::firstField(const QImage &shot)
{
    const QColor outline = halvestra::PbxTheme::light().colors.outline;
    for (int y = 40; y < shot.height(); ++y) {
        // The minimum of 300 pixels passes over the edges of narrower outlined boxes. The hit is
        // the top edge, so the point lies 24 rows below it.
        if (const auto run = runIn(shot, y, outline, 300, 12))
            return QPoint((run->first + run->second) / 2, y + 24);
    }
    return std::nullopt;
}

std::optional<QPoint> SignInProcess::belowFirstUseCard(const QImage &shot)
{
    // Down the card's left padding, where no text breaks the tint.
    const QColor tint = halvestra::PbxTheme::light().colors.warningSoft;
    const int x = pageLeft + 40 + 8;
    // Set once the tint has been met; the first untinted row after that is the answer. A card that
    // reaches the bottom of the picture gives nothing.
    std::optional<int> top;
    for (int y = 40; y < shot.height(); ++y) {
        const bool tinted = near(shot.pixelColor(x, y), tint);
        if (tinted && !top)
            top = y;
        else if (!tinted && top)
            return QPoint(pageLeft + 40, y);
    }
    return std::nullopt;
}

QPoint SignInProcess::connectButton(const QImage &shot)
{
    // Measured up from the bottom edge: 48 for the secondary button, 26 for half of this one, and
    // 20 of spacing. A 1280 by 800 picture gives (640, 706).
    return QPoint(shot.width() / 2, shot.height() - 16 - 48 - 4 - 26);
}

bool SignInProcess::showsError(const QImage &shot)
{
    const QColor danger = halvestra::PbxTheme::light().colors.danger;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = pageLeft; x < shot.width(); ++x) {
            // A single pixel is enough. An empty picture has no rows and shows no error.
            if (near(shot.pixelColor(x, y), danger))
                return true;
        }
    }
    return false;
}

bool SignInProcess::showsBrandPanel(const QImage &shot)
{
    // Looked for in the panel's right margin, past the signed-in shell's 84-px rail, which shares
    // the brand colour.
    return !shot.isNull() &&
           near(shot.pixelColor(360, shot.height() / 2), halvestra::PbxTheme::light().colors.brand);
}
