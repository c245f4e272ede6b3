#pragma once

#include "app/screens/conferences/desktop_room_panel.h"
#include "app/screens/conferences/desktop_room_row.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QScrollArea;

namespace halvestra {

class PbxButton;
class ProviderContainer;

// The company's conference rooms as a table, with the picked room's panel beside it, a way to
// join a room by calling its number and "New conference" for the user's own room. The rooms are
// read when the view first shows and not refreshed while it stays; every call control follows
// whether the phone can dial.
class DesktopConferencesView : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopConferencesView(ProviderContainer &container, QWidget *parent = nullptr);

    const std::optional<QString> &selectedRoomId() const { return m_selectedRoomId; }
    void selectRoom(std::optional<QString> id);
    PbxButton *newConferenceButton() const { return m_newConference; }
    // The panel of the selected room; null when none shows.
    DesktopRoomPanel *panel() const { return m_panel; }
    QList<DesktopRoomRow *> rows() const;
    DesktopRoomColumns columns() const { return m_columns; }
    // The body under the header: spinner, failure notice or table.
    QWidget *body() const { return m_body; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    // The table alone, for a new width.
    void renderBody();
    QWidget *buildBody();
    QWidget *buildTable();
    void join(const ConferenceRoom &room);
    void placePanel();

    ProviderContainer &m_container;
    std::optional<QString> m_selectedRoomId;
    bool m_canDial = false;
    DesktopRoomColumns m_columns;
    PbxButton *m_newConference;
    QWidget *m_main;
    QScrollArea *m_scroll;
    QHBoxLayout *m_row;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_divider;
    QPointer<DesktopRoomPanel> m_panel;
};

} // namespace halvestra
