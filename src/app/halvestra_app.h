#pragma once

#include <QWidget>

namespace halvestra {

class PbxThemeController;
class ProviderContainer;
class RouterView;
class SystemColorScheme;

// The root view: binds the theme, the language and the router together and wraps every page
// in the frame of the layout (the desktop frame, or the minimised-call frame on a phone).
class HalvestraApp : public QWidget
{
    Q_OBJECT
public:
    explicit HalvestraApp(ProviderContainer &container, QWidget *parent = nullptr);
    ~HalvestraApp() override;

    bool desktop() const { return m_desktop; }
    RouterView *routerView() const { return m_routerView; }
    QWidget *frame() const { return m_frame; }
    PbxThemeController *themeController() const { return m_theme; }
    SystemColorScheme *systemColorScheme() const { return m_system; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyLocale();

    ProviderContainer *m_container;
    bool m_desktop;
    SystemColorScheme *m_system;
    PbxThemeController *m_theme;
    RouterView *m_routerView = nullptr;
    QWidget *m_frame = nullptr;
};

} // namespace halvestra
