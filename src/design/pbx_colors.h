#pragma once

#include <QColor>

#include <array>

namespace halvestra {

// The 44 colour slots of one theme. Values are constants; a cross-fade between the light and the
// dark set goes through lerp.
struct PbxColors
{
    QColor background;
    QColor text;
    QColor surface;
    QColor raised;
    QColor primary;
    QColor primaryHover;
    QColor primaryPressed;
    QColor onPrimary;
    QColor primarySoft;
    QColor onPrimarySoft;
    QColor muted;
    QColor hairline;
    QColor textMuted;
    QColor textSubtle;
    QColor danger;
    QColor dangerFill;
    QColor onDanger;
    QColor dangerSoft;
    QColor success;
    QColor successStrong;
    QColor successSoft;
    QColor warning;
    QColor warningSoft;
    QColor border;
    QColor outline;
    QColor focus;
    QColor scrim;
    QColor shadow;
    QColor ownBubble;
    QColor onOwnBubble;
    QColor onOwnBubbleMuted;
    QColor brand;
    QColor brandDeep;
    QColor onBrand;
    QColor onBrandMuted;
    QColor brandBorder;
    QColor brandFill;
    QColor brandAccent;
    QColor onBrandAccent;
    QColor brandHighlight;
    QColor brandWarning;
    QColor brandWarningSoft;
    QColor brandSuccess;
    QColor brandDanger;

    static const PbxColors &light();
    static const PbxColors &dark();

    // Every slot interpolated channel by channel; without another set, this set unchanged.
    PbxColors lerp(const PbxColors *other, double t) const;

    bool operator==(const PbxColors &) const = default;

    struct Slot
    {
        const char *name;
        QColor PbxColors::*member;
    };
    // The slots in their declared order, for iteration (interpolation, tests, the gallery).
    static const std::array<Slot, 44> &slots();
};

// Linear interpolation of the four channels of two colours.
QColor lerpColor(const QColor &a, const QColor &b, double t);

} // namespace halvestra
