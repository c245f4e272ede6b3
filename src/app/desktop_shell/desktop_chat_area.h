#pragma once

#include "app/desktop_shell/desktop_location.h"

#include <QWidget>

namespace halvestra {

class ProviderContainer;

// The chat section: the conversations column, the conversation pane and, when the shell is wide
// enough, a side pane for a thread or the details; or the message search alone.
class DesktopChatArea : public QWidget
{
    Q_OBJECT
public:
    // From this shell width on, a thread or the details open beside the conversation.
    static constexpr int sidePaneWidth = 1180;

    DesktopChatArea(ProviderContainer &container, const DesktopLocation &location, int shellWidth,
                    QWidget *parent = nullptr);
};

} // namespace halvestra
