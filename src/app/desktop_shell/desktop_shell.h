#pragma once

#include "app/router/router.h"

#include <QPointer>

namespace halvestra {

class ProviderContainer;

// The body of every signed-in path on the desktop. It reads the visible location on each change
// and lays the window out from it alone: the wide layout from 760 px on, else the narrow one.
// The shell's own pages are empty and stay hidden.
class DesktopShell : public ShellView
{
    Q_OBJECT
public:
    static constexpr int wideFrom = 760;

    explicit DesktopShell(ProviderContainer &container, QWidget *parent = nullptr);
    ~DesktopShell() override;

    void showPage(const RouteMatch &match, QWidget *page) override;

    // The layout shown now (DesktopWideLayout or DesktopNarrowLayout).
    QWidget *layoutView() const { return m_view; }
    bool wide() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void follow();

    ProviderContainer &m_container;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_view;
    QString m_key;
    bool m_wide = false;
};

} // namespace halvestra
