#pragma once

#include "features/conferences/conference_room.h"

#include <QWidget>

#include <functional>

namespace halvestra {

class DesktopIconButton;
class PbxButton;

// The side panel of the picked room: its number tile, name and limit, "Join the call" beside
// "Copy number", and how the PIN or the room works. onJoin is empty while calls cannot be placed.
class DesktopRoomPanel : public QWidget
{
    Q_OBJECT
public:
    DesktopRoomPanel(const ConferenceRoom &room, std::function<void()> onJoin,
                     std::function<void()> onClose, QWidget *parent = nullptr);

    const ConferenceRoom &room() const { return m_room; }
    PbxButton *joinButton() const { return m_join; }
    PbxButton *copyButton() const { return m_copy; }
    DesktopIconButton *closeButton() const { return m_close; }
    QString hint() const { return m_hint; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ConferenceRoom m_room;
    PbxButton *m_join;
    PbxButton *m_copy;
    DesktopIconButton *m_close;
    QString m_hint;
};

} // namespace halvestra
