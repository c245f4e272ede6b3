#pragma once

#include "features/conferences/conference_room.h"

#include <QAbstractButton>

namespace halvestra {

class ConferencePinMarker;
struct PbxTheme;

// One company room: its number in a rounded square, the name with a PIN marker when the room
// asks for one, the participant limit and a phone icon. Tapping joins the room.
class ConferenceRoomRow : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int minHeight = 72;

    ConferenceRoomRow(const ConferenceRoom &room, QWidget *parent = nullptr);

    const ConferenceRoom &room() const { return m_room; }
    // The participant limit line ("Up to 5 people").
    QString limitText() const { return m_limit; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct TextBoxes
    {
        QRectF name;
        QRectF limit;
    };
    TextBoxes textBoxes(const PbxTheme &theme) const;
    void syncAccessibleName();

    ConferenceRoom m_room;
    QString m_limit;
    ConferencePinMarker *m_marker = nullptr;
};

// The small "PIN" pill of a room that asks for a PIN.
class ConferencePinMarker : public QWidget
{
    Q_OBJECT
public:
    explicit ConferencePinMarker(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace halvestra
