#pragma once

#include "features/chat/actor_ref.h"
#include "features/chat/conversation.h"

#include <QWidget>

#include <optional>

namespace halvestra {

class DesktopIconButton;
class PbxButton;
class PbxText;
class ProviderContainer;

// The conversation page's title bar on the desktop, which also drags the window: the avatar or
// group tile with the name and who it is (a group's size and how many are available now), a
// call button for a direct peer with a number who has not left, "Group files" when the
// conversation has a file space, and the toggle of the side panel read from the visible
// location. The parent must already sit below a localisation scope.
class DesktopConversationHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 64;

    DesktopConversationHeader(ProviderContainer &container, const Conversation &conversation,
                              const std::optional<Person> &peer, const QString &location,
                              QWidget *parent);

    QString subtitle() const;
    // Null when the header offers no call.
    DesktopIconButton *callButton() const { return m_call; }
    // Null without a file space.
    PbxButton *filesButton() const { return m_files; }
    DesktopIconButton *panelToggle() const { return m_toggle; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateSubtitle();

    ProviderContainer &m_container;
    Conversation m_conversation;
    std::optional<Person> m_peer;
    PbxText *m_subtitle;
    DesktopIconButton *m_call = nullptr;
    PbxButton *m_files = nullptr;
    DesktopIconButton *m_toggle;
};

// The side panel (a thread or the details) is open at this location.
bool chatSidePanelOpen(const QString &location);

} // namespace halvestra
