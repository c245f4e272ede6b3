#pragma once

#include "features/chat/actor_ref.h"
#include "features/chat/conversation.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace halvestra {

class PbxButton;
class ProviderContainer;

// The conversation page's title bar on a phone: a back button unless a pane gives one, the
// avatar with the name and who it is (tapping it opens the details), a call button for a
// direct peer with a number who has not left, and the details button. The parent must already
// sit below a localisation scope.
class ConversationHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 52;

    ConversationHeader(ProviderContainer &container, const Conversation &conversation,
                       const std::optional<Person> &peer, std::function<void()> onDetails,
                       QWidget *parent);

    QString subtitle() const { return m_subtitle; }
    // Null when the header offers no call.
    PbxButton *callButton() const { return m_call; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_subtitle;
    PbxButton *m_call = nullptr;
};

} // namespace halvestra
