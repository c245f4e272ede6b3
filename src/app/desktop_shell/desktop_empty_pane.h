#pragma once

#include <QWidget>

namespace halvestra {

// The placeholder of an empty detail pane: the empty state, centred, at most 420 px wide.
class DesktopEmptyPane : public QWidget
{
    Q_OBJECT
public:
    DesktopEmptyPane(char32_t icon, const QString &title, const QString &body,
                     QWidget *parent = nullptr);
};

} // namespace halvestra
