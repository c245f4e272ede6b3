#pragma once

#include "app/router/app_redirect.h"
#include "app/router/router.h"
#include "runtime/navigation/routes.h"
#include "runtime/providers/provider_container.h"

#include <QObject>

#include <memory>
#include <optional>

namespace halvestra {

// The app's one router with the state around it: the refresh counter bumped by the watched
// states, the return location kept around the call screen, and whether this is the desktop.
class AppRouter : public QObject
{
    Q_OBJECT
public:
    AppRouter(ProviderContainer &container, bool desktop, RouteTable routes,
              QString initialLocation = Routes::splash());
    ~AppRouter() override;

    Router *router() const { return m_router.get(); }
    bool desktop() const { return m_desktop; }
    int refreshCount() const { return m_refreshCount; }
    std::optional<QString> returnLocation() const { return m_returnLocation; }
    // The inputs of the redirect as they are now.
    RedirectInputs inputs() const;

private:
    void bump();

    ProviderContainer *m_container;
    bool m_desktop;
    int m_refreshCount = 0;
    std::optional<QString> m_returnLocation;
    std::unique_ptr<Router> m_router;
};

// The route table of the platform: the desktop table on macOS and Windows, else the mobile one.
RouteTable mobileRoutes(ProviderContainer &container);
// The desktop table: the sign-in pages inside the sign-in frame and one shell route whose empty
// pages give every layout of the desktop shell a path.
RouteTable desktopRoutes(ProviderContainer &container);
RouteTable appRoutes(ProviderContainer &container, bool desktop);

// Created once per container: it reads the platform capabilities and watches nothing.
extern const Provider<std::shared_ptr<AppRouter>> appRouterProvider;

} // namespace halvestra
