#pragma once

#include <QWidget>

#include <functional>

namespace halvestra {

// Marks a screen shown inside a desktop pane. With hideBack the pane shows no back control;
// otherwise a back row above the screen runs onBack. Screens that draw their own back control
// find the scope with of() and read onBack.
class PaneScope : public QWidget
{
    Q_OBJECT
public:
    PaneScope(QWidget *child, bool hideBack, std::function<void()> onBack,
              QWidget *parent = nullptr);

    bool hideBack() const { return m_hideBack; }
    const std::function<void()> &onBack() const { return m_onBack; }
    QWidget *child() const { return m_child; }
    // The nearest scope around a view, or null outside a pane.
    static PaneScope *of(const QWidget *view);

private:
    QWidget *m_child;
    bool m_hideBack;
    std::function<void()> m_onBack;
};

} // namespace halvestra
