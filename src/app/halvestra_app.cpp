#include "app/halvestra_app.h"

#include "app/desktop/desktop_frame.h"
#include "app/router/app_router.h"
#include "app/router/router_view.h"
#include "app/screens/phone/minimised_call_frame.h"
#include "design/pbx_theme.h"
#include "design/pbx_theme_controller.h"
#include "features/desktop/desktop_preferences_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/portal/system_color_scheme.h"
#include "runtime/platform_capabilities.h"

#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// The root view's texts reach every page below it and, through the application's scope, what
// opens beside it in the window (the overlay's dialogs, menus, sheets and snacks) and windows of
// their own.
void useTexts(QWidget *root, const AppLocalizations &l10n)
{
    setLocalizationScope(root, l10n);
    setApplicationLocalizationScope(&l10n);
}

} // namespace

HalvestraApp::HalvestraApp(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
    , m_desktop(container.read(platformCapabilitiesProvider).isDesktop())
    , m_system(new SystemColorScheme(this))
    , m_theme(new PbxThemeController(this, m_system))
{
    setObjectName(QStringLiteral("halvestra-root"));
    m_theme->setDrivesApplicationTheme(true);
    m_system->start();

    // Theme: the desktop follows its preference (only that field is watched); a phone always
    // follows the system.
    if (m_desktop) {
        m_theme->setMode(container.read(desktopPreferencesProvider)->state().themeMode);
        container.select(
            this, desktopPreferencesProvider,
            [](const DesktopPreferences &p) { return p.themeMode; },
            [this](ThemeMode mode) { m_theme->setMode(mode); });
    } else {
        m_theme->setMode(ThemeMode::system);
    }
    connect(m_theme, &PbxThemeController::themeChanged, this, qOverload<>(&QWidget::update));

    // Texts first: every page below finds them through the scope.
    useTexts(this, container.read(localeControllerProvider)->localizations());
    container.watch(this, localeControllerProvider, [this](const LocaleState &) { applyLocale(); });

    Router *router = container.read(appRouterProvider)->router();
    // Under this view from the start: the first page may be built at once and takes its texts
    // from the scope above it.
    m_routerView = new RouterView(router, this);
    if (m_desktop)
        m_frame = new DesktopFrame(container, m_routerView, this);
    else
        m_frame = new MinimisedCallFrame(container, m_routerView, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_frame);
    applyLocale();
}

HalvestraApp::~HalvestraApp()
{
    setApplicationLocalizationScope(nullptr);
}

void HalvestraApp::applyLocale()
{
    const AppLocalizations &l10n = m_container->read(localeControllerProvider)->localizations();
    useTexts(this, l10n);
    if (QWidget *w = window(); w && w != this)
        w->setWindowTitle(l10n.appTitle());
    setWindowTitle(l10n.appTitle());
    // Pages take their texts when they are built, so a new language builds them again.
    if (m_routerView)
        m_routerView->rebuildAll();
}

void HalvestraApp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), pbxColorsOf(this).background);
}

} // namespace halvestra
