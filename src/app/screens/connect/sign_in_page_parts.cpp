/*
 * Builds the widgets that sign-in pages share: a scroll wrapper, a session-ended notice that
 * follows the auth state, and the desktop step page with its top bar. makeDesktopStepPage puts
 * only the bar into the page's layout. The content widget comes back without a parent, so the
 * caller fills its column and then has to place the content itself. The top bar does not track the
 * window: its visibility changes when followWindowWidth is called with a new width.
 */
#include "app/screens/connect/sign_in_page_parts.h"

#include "app/screens/connect/desktop_auth_frame.h"
#include "design/language_menu.h"
#include "design/notice.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/auth/auth_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"
#include "l10n/locale_controller.h"
#include "runtime/providers/provider_container.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvestra {

QWidget *signInScrollArea(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // QScrollArea::setWidget switches on the content's own background fill, so the content's flag
    // has to be cleared after that call. With either fill left on, the page's background would be
    // covered.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

Notice *makeSessionEndedNotice(ProviderContainer &container, QWidget *context, bool desktop)
{
    auto *notice =
        new Notice(DeviceCopy(AppLocalizations::of(context), desktop).sessionEnded(), true);
    const auto sync = [notice](const AuthState &auth) {
        notice->setVisible(auth.kind == AuthKind::signedOut && auth.sessionEnded);
    };
    // The watch carries later changes of the auth state, and the direct call below sets the
    // visibility from the state as it is now.
    container.watch(notice, authControllerProvider, sync);
    sync(container.read(authControllerProvider)->state());
    return notice;
}

namespace {

// The step label and the title that open a desktop sign-in page's column.
void addDesktopStepHeading(QVBoxLayout *column, const QString &step, const QString &title)
{
    auto *stepLabel = new PbxText(step);
    stepLabel->setStyleFn(
        [](const PbxTheme &t) { return t.text.labelMedium.withColor(t.colors.primary); });
    column->addWidget(stepLabel);
    column->addSpacing(8);
    auto *heading = new PbxText(title);
    heading->setAccessibleDescription(QStringLiteral("heading"));
    heading->setStyleFn(
        [](const PbxTheme &t) { return t.text.headlineSmall.withColor(t.colors.text); });
    column->addWidget(heading);
}

} // namespace

QVBoxLayout *signInPageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

DesktopStepPage makeDesktopStepPage(QWidget *page, ProviderContainer &container,
                                    const QString &step, const QString &title, int bottom)
{
    // The struct's pointers have no initial values, so each must be assigned before the return.
    DesktopStepPage parts;
    parts.layout = signInPageLayout(page);
    parts.topBar = new DesktopSignInTopBar(container);
    parts.layout->addWidget(parts.topBar);
    parts.content = new QWidget;
    parts.column = new QVBoxLayout(parts.content);
    parts.column->setContentsMargins(40, 40, 40, bottom);
    parts.column->setSpacing(0);
    addDesktopStepHeading(parts.column, step, title);
    return parts;
}

DesktopSignInTopBar::DesktopSignInTopBar(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(56);
    auto *bar = new QHBoxLayout(this);
    bar->setContentsMargins(0, 0, 8, 0);
    bar->addStretch(1);
    m_language = new LanguageMenu(container.read(localeControllerProvider), false);
    bar->addWidget(m_language);
}

QWidget *DesktopSignInTopBar::languageMenu() const
{
    // isHidden asks for the bar's own flag, not whether it is on screen: a bar that is shown
    // inside a hidden page still returns its menu.
    return isHidden() ? nullptr : m_language;
}

void DesktopSignInTopBar::followWindowWidth(int width)
{
    // The comparison is strict: a width equal to wideFrom hides the bar, one pixel less shows it.
    setVisible(width < DesktopAuthFrame::wideFrom);
}

} // namespace halvestra
