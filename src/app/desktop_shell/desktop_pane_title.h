#pragma once

#include <QList>
#include <QWidget>

namespace halvestra {

// The 56-px title row of a column or pane: the title as a heading, then the actions. The whole
// row moves the window when dragged.
class DesktopPaneTitle : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 56;

    DesktopPaneTitle(const QString &title, const QList<QWidget *> &actions,
                     QWidget *parent = nullptr);
};

} // namespace halvestra
