#pragma once

#include <QColor>
#include <QString>

class QFont;

namespace halvestra {

// One text role: family, size, weight, letter spacing, line height (as a factor of the size),
// colour and the figure style. Lines are laid out with even leading: the extra height of a line
// is split evenly above and below the glyphs.
struct PbxTextStyle
{
    QString family = QStringLiteral("Geist");
    qreal size = 14;
    int weight = 400;
    qreal letterSpacing = 0;
    qreal height = 20.0 / 14.0;
    QColor color;
    bool tabularFigures = true;

    qreal lineHeight() const { return size * height; }
    QFont font() const;

    PbxTextStyle resized(qreal newSize, qreal lineHeightPx) const;
    PbxTextStyle withWeight(int w) const;
    PbxTextStyle withColor(const QColor &c) const;
    PbxTextStyle withLineHeight(qreal lineHeightPx) const;
    // Every digit takes the same width.
    PbxTextStyle tabular() const;
    PbxTextStyle mono() const;

    bool operator==(const PbxTextStyle &) const = default;
};

// The real family names of the embedded faces (the files name them themselves).
QString pbxSansFamily();
// Geist whose digits are its tabular figures: what styles with tabular figures draw with.
QString pbxTabularFamily();
QString pbxMonoFamily();
QString pbxIconFamily();

// Registers the embedded Geist (proportional and tabular figures), GeistMono and Lucide faces
// once; true when all loaded.
bool loadPbxFonts();

} // namespace halvestra
