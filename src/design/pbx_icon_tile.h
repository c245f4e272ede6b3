#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace halvestra {

struct PbxColors;

enum class PbxTileTone { muted, primary, warning, destructive };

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
