#pragma once

#include <QWidget>

class QVBoxLayout;

namespace halvestra {

class Notice;
class ProviderContainer;

// The pieces the sign-in pages (connect, offline, desktop first run and login) are built of.

// Scrolls a page's content vertically; the page paints its own background behind it.
QWidget *signInScrollArea(QWidget *content);

// The "session ended" notice, shown only while signed out after the PBX ended the session;
// worded for a computer or a phone.
Notice *makeSessionEndedNotice(ProviderContainer &container, QWidget *context, bool desktop);

// A sign-in page's own layout: a column without margins or spacing.
QVBoxLayout *signInPageLayout(QWidget *page);

class DesktopSignInTopBar;

// A desktop sign-in step page: its layout with the top bar, and the content's column (40 at the
// sides and on top, `bottom` below) opened with the step label and the title. The page fills the
// column and adds the content, scrolled, under the bar.
struct DesktopStepPage
{
    QVBoxLayout *layout;
    DesktopSignInTopBar *topBar;
    QWidget *content;
    QVBoxLayout *column;
};
DesktopStepPage makeDesktopStepPage(QWidget *page, ProviderContainer &container,
                                    const QString &step, const QString &title, int bottom);

// The top bar of a desktop sign-in page with the language menu, shown only while the window
// is narrower than the frame's wide layout (whose brand panel carries the menu instead).
class DesktopSignInTopBar : public QWidget
{
    Q_OBJECT
public:
    DesktopSignInTopBar(ProviderContainer &container, QWidget *parent = nullptr);

    // The language menu while the bar is shown, else null.
    QWidget *languageMenu() const;
    // Shows or hides the bar for the window's width.
    void followWindowWidth(int width);

private:
    QWidget *m_language;
};

} // namespace halvestra
