#pragma once

#include "design/presence_mark.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace halvestra {

struct PbxColors;

enum class PbxAvatarTone { muted, primary, onBrand };

// A round or rounded-square mark for a person or a thing.
class PbxAvatar : public QWidget
{
    Q_OBJECT
public:
    explicit PbxAvatar(int size, QWidget *parent = nullptr);

    // The one initial shown for a name: the first character of the first word with a letter.
    static QString initialsOf(const QString &name);
    static qreal initialFontSize(int size);
    static int presenceSize(int size);
    static qreal presenceRing(int size);
    static qreal squareRadius(int size);

    void setName(const QString &name);
    void setIcon(char32_t glyph);
    void setSquare(bool on);
    void setPresence(std::optional<PresenceShape> presence);
    void setTone(PbxAvatarTone tone);
    int avatarSize() const { return m_size; }
    // Space the presence mark takes beyond the right and bottom edges.
    int overhang() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    QString m_name;
    char32_t m_icon = 0;
    bool m_square = false;
    std::optional<PresenceShape> m_presence;
    PbxAvatarTone m_tone = PbxAvatarTone::muted;
};

} // namespace halvestra
