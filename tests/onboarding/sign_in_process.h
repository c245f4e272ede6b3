#pragma once

#include "support/app_process/app_process.h"
#include "support/fake_pbx/fake_pbx.h"

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QString>

#include <optional>

// The real executable on the test display with the real keychain, driven only through the X
// server: the clipboard through xclip, keys and clicks through xdotool, pictures through a helper
// run of this binary on xcb.
class SignInProcess : public AppProcessTest
{
protected:
    FakePbx pbx;
    QProcess clipboard;
    // The folder under build/test-artifacts/ that keeps the pictures.
    QString artefactFolder = QStringLiteral("onboarding");

    void SetUp() override;
    void TearDown() override;

    QString artefact(const QString &name) const;

    // Holds the text on the X clipboard, as a browser's "Copy" would.
    void copy(const QString &text);
    // Photographs the window through the X server and keeps the picture under `name`.
    QImage photograph(const QString &window, const QString &name) const;
    void click(const QString &window, QPoint at) const;
    // Types the text into the window, as the keyboard would.
    void type(const QString &window, const QString &text) const;
    // Presses keys in xdotool's names ("Return", "Tab", "shift+Tab", "space").
    void press(const QString &window, const QStringList &keys) const;

    // The first run's filled "Check the code" button is the first wide run of the accent colour
    // on the page side of the frame; "Paste from clipboard" sits 12 pixels to its right.
    static std::optional<QPoint> pasteButton(const QImage &shot);
    // The centre of the lowest outlined button on the page side of the frame, if one shows.
    static std::optional<QPoint> lowestOutlinedButton(const QImage &shot);
    // The centre of the lowest filled button on the page side (a page's main button).
    static std::optional<QPoint> lowestFilledButton(const QImage &shot);
    // The middle of the first text field on the page side: the first wide outlined box.
    static std::optional<QPoint> firstField(const QImage &shot);
    // The first row under the first-use card (the warning-tinted card of the sign-in page),
    // at the page's left margin, if the card shows.
    static std::optional<QPoint> belowFirstUseCard(const QImage &shot);
    // The confirm page's main button: full width, 52 high, above the 48-high secondary button.
    static QPoint connectButton(const QImage &shot);
    // Whether the page side shows an error (text or icon in the danger colour).
    static bool showsError(const QImage &shot);
    // Whether the frame's brand panel fills the left side: the signed-out pages show it.
    static bool showsBrandPanel(const QImage &shot);
};
