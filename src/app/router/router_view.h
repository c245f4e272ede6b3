#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QStackedLayout;

namespace halvestra {

class Router;
class ShellView;
struct RouterEntry;

// Shows the router's stack: the topmost entry is visible, lower ones stay built underneath.
// Pages are kept while their entry (or their key) stays; shells are kept while the base entry
// stays inside the same shell route.
class RouterView : public QWidget
{
    Q_OBJECT
public:
    explicit RouterView(Router *router, QWidget *parent = nullptr);
    ~RouterView() override;

    Router *router() const { return m_router; }
    // Drops every page and builds them again (the texts changed).
    void rebuildAll();
    // The page of the visible entry (inside its shell, when it has one).
    QWidget *visiblePage() const;
    ShellView *visibleShell() const;

Q_SIGNALS:
    void pageShown();

private:
    struct Built
    {
        quint64 serial = 0;
        const void *route = nullptr;
        QString key;
        bool hadExtra = false;
        int shell = -1;
        QPointer<QWidget> top;  // the widget in the stack: the shell or the page
        QPointer<QWidget> page; // the page itself
    };
    void sync();
    QWidget *buildPage(const RouterEntry &entry, QWidget *parent);

    QPointer<Router> m_router;
    QStackedLayout *m_stack;
    std::vector<Built> m_built;
};

} // namespace halvestra
