#pragma once

#include "design/pbx_list_row.h"
#include "features/chat/conversation.h"

#include <functional>

namespace halvestra {

class PbxSelectionMark;

// One conversation a message can be forwarded to: avatar, name, what it is, and a tick. A row
// that is not enabled takes no taps and is drawn at half strength.
class ForwardTargetRow : public PbxListRow
{
    Q_OBJECT
public:
    ForwardTargetRow(const Conversation &conversation, bool selected, bool enabled,
                     std::function<void()> onTap, QWidget *parent = nullptr);

    const QString &conversationId() const { return m_conversationId; }
    bool isSelected() const { return m_selected; }
    bool isEnabledTarget() const { return m_enabled; }

private:
    QString m_conversationId;
    bool m_selected;
    bool m_enabled;
};

} // namespace halvestra
