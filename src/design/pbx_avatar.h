#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace halvestra {

struct PbxColors;

enum class PresenceShape { available, busy, away, unavailable, ringing, doNotDisturb };
enum class PbxAvatarTone { muted, primary, onBrand };
enum class PbxTileTone { muted, primary, warning, destructive };
QString toString(PresenceShape shape);

// The measures of a presence mark of edge s.
struct PresenceGeometry
{
    QColor color;
    qreal edgeWidth = 0; // 0 for solid discs
    qreal barWidth = 0;  // 0 without a bar
    qreal barHeight = 0;
    qreal dotDiameter = 0; // ringing only
    bool solid = false;
};
PresenceGeometry presenceGeometry(PresenceShape shape, qreal s, const PbxColors &colors);
void paintPresenceMark(QPainter &painter, const QRectF &rect, PresenceShape shape,
                       const QColor &backdrop, const PbxColors &colors);

class PresenceMark : public QWidget
{
    Q_OBJECT
public:
    PresenceMark(PresenceShape shape, int size, QWidget *parent = nullptr);
    void setShape(PresenceShape shape);
    void setBackdrop(std::optional<QColor> backdrop);
    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PresenceShape m_shape;
    int m_size;
    std::optional<QColor> m_backdrop;
};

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

// A rounded square with an icon in the tone's colours.
class PbxIconTile : public QWidget
{
    Q_OBJECT
public:
    PbxIconTile(char32_t glyph, int size, PbxTileTone tone, QWidget *parent = nullptr);
    static qreal radiusFor(int size);
    static int iconSizeFor(int size);
    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t m_glyph;
    int m_size;
    PbxTileTone m_tone;
};

// Fill and content colours of the tile tones.
std::pair<QColor, QColor> tileColors(PbxTileTone tone, const PbxColors &colors);

} // namespace halvestra
