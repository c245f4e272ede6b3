#pragma once

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace halvestra {

class NewConferenceCard;
class ProviderContainer;

// The Conferences tab: "New conference" for the user's own room, then the company's rooms.
// Every call control follows whether the phone can dial; pulling down fetches the rooms again.
class ConferencesScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ConferencesScreen(ProviderContainer &container, QWidget *parent = nullptr);

    NewConferenceCard *newConferenceCard() const { return m_card; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // Fetches the rooms again; the list shows the outcome.
    void refresh();

private:
    void renderRooms();

    ProviderContainer &m_container;
    QScrollArea *m_scroll;
    NewConferenceCard *m_card;
    QVBoxLayout *m_roomsHost;
    QPointer<QWidget> m_rooms;
    bool m_canDial = false;
};

} // namespace halvestra
