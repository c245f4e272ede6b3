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

// The step label and the title that open a desktop sign-in page's column.
void addDesktopStepHeading(QVBoxLayout *column, const QString &step, const QString &title);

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
