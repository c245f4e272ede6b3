#pragma once

#include "app/router/router.h"
#include "app/shell/calls_summary_loader.h"

#include <QPointer>

class QVBoxLayout;

namespace halvestra {

class PbxPageHeader;
class PbxSegmented;
class PbxTabBar;
class PhoneProblemBanner;
class PhoneStatusBanner;
class ProviderContainer;

// The frame of the signed-in sections: the page header titled by the selected tab (with the
// phone status line in the calls group), the calls group's segmented control or the phone
// problem banner, the page, and the tab bar.
class AppShell : public ShellView
{
    Q_OBJECT
public:
    explicit AppShell(ProviderContainer &container, QWidget *parent = nullptr);
    ~AppShell() override;

    void showPage(const RouteMatch &match, QWidget *page) override;

    QString location() const { return m_location; }
    QWidget *page() const { return m_page; }
    PbxPageHeader *header() const { return m_header; }
    PbxSegmented *segmented() const { return m_segmented; }
    CallsSummaryLoader *summaryLoader() const { return m_summaryLoader; }
    PbxTabBar *tabBar() const { return m_tabBar; }
    PhoneStatusBanner *statusBanner() const { return m_statusBanner; }
    PhoneProblemBanner *problemBanner() const { return m_problemBanner; }
    QWidget *newConversationButton() const { return m_newConversation; }
    // Tab and segment paths in display order.
    QStringList tabPaths() const { return m_tabPaths; }
    QStringList segmentPaths() const { return m_segmentPaths; }
    int selectedTab() const { return m_selectedTab; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildChrome();
    void navigate(const QString &location);

    ProviderContainer *m_container;
    QString m_location;
    QPointer<QWidget> m_page;
    QVBoxLayout *m_layout;
    QWidget *m_headerHost;
    QWidget *m_controlHost;
    QWidget *m_tabHost;
    PbxPageHeader *m_header = nullptr;
    PbxSegmented *m_segmented = nullptr;
    // Lives while the calls group is shown: it loads once per entry into the group.
    QPointer<CallsSummaryLoader> m_summaryLoader;
    PbxTabBar *m_tabBar = nullptr;
    QWidget *m_newConversation = nullptr;
    PhoneStatusBanner *m_statusBanner;
    PhoneProblemBanner *m_problemBanner;
    QStringList m_tabPaths;
    QStringList m_segmentPaths;
    int m_selectedTab = 0;
};

} // namespace halvestra
