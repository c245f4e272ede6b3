#pragma once

#include "features/conferences/conference_room.h"

#include <QWidget>

#include <functional>

namespace halvestra {

class PbxButton;

// The widths of the rooms table's columns, and which of them the table's width leaves room for.
struct DesktopRoomColumns
{
    static constexpr int room = 96;
    static constexpr int participants = 150;
    static constexpr int access = 130;
    static constexpr int action = 132;
    static constexpr int participantsFrom = 640;
    static constexpr int accessFrom = 520;

    bool participantsShown = true;
    bool accessShown = true;

    static DesktopRoomColumns forWidth(int width);
    bool operator==(const DesktopRoomColumns &) const = default;
};

// One room of the table: number, name, participant limit, access and the call action ("Join"
// once selected). A click anywhere else selects it. onJoin is empty while calls cannot be placed.
class DesktopRoomRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 60;

    DesktopRoomRow(const ConferenceRoom &room, DesktopRoomColumns columns, bool selected,
                   std::function<void()> onSelect, std::function<void()> onJoin,
                   QWidget *parent = nullptr);

    const ConferenceRoom &room() const { return m_room; }
    bool selected() const { return m_selected; }
    PbxButton *action() const { return m_action; }
    // The cell texts as shown, left to right, without the action.
    const QStringList &cells() const { return m_cells; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ConferenceRoom m_room;
    bool m_selected;
    std::function<void()> m_onSelect;
    PbxButton *m_action;
    QStringList m_cells;
};

} // namespace halvestra
