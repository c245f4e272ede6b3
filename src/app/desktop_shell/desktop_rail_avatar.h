#pragma once

#include "design/presence_mark.h"

#include <QWidget>

#include <optional>

namespace halvestra {

// The signed-in person on the rail: initials (or a phone glyph) in a 40-px circle on the brand
// highlight, with the availability's presence mark at the bottom right.
class DesktopRailAvatar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int side = 40;

    DesktopRailAvatar(const QString &name, std::optional<PresenceShape> presence,
                      QWidget *parent = nullptr);
    QString initials() const { return m_initials; }
    std::optional<PresenceShape> presence() const { return m_presence; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_initials;
    std::optional<PresenceShape> m_presence;
};

} // namespace halvestra
