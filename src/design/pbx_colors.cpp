/*
 * Holds the light and dark colour palettes and blends one palette into another. Both palettes are
 * built on first use and shared by reference from then on. slots() lists the colours by name and
 * member pointer, which lets lerp() walk through them in a loop and mix each pair with
 * lerpColor().
 */
#include "design/pbx_colors.h"

#include <cmath>

namespace halvestra {

namespace {

// fromRgba() keeps the alpha byte, which the QColor constructor taking the same number would drop.
// The translucent entries such as 0x66040D1E depend on it.
QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

} // namespace

const std::array<PbxColors::Slot, 44> &PbxColors::slots()
{
// The macro takes the name and the member pointer from one word, so the two cannot drift apart.
#define PBX_SLOT(n)                                                                                \
    Slot                                                                                           \
    {                                                                                              \
#n, &PbxColors::n                                                                          \
    }
    // A colour left out of this table is not blended: lerp() would keep its starting value. The
    // array size must grow with the table, since unfilled entries would hold null pointers that
    // lerp() would then use.
    static const std::array<Slot, 44> table{
        PBX_SLOT(background),       PBX_SLOT(text),          PBX_SLOT(surface),
        PBX_SLOT(raised),           PBX_SLOT(primary),       PBX_SLOT(primaryHover),
        PBX_SLOT(primaryPressed),   PBX_SLOT(onPrimary),     PBX_SLOT(primarySoft),
        PBX_SLOT(onPrimarySoft),    PBX_SLOT(muted),         PBX_SLOT(hairline),
        PBX_SLOT(textMuted),        PBX_SLOT(textSubtle),    PBX_SLOT(danger),
        PBX_SLOT(dangerFill),       PBX_SLOT(onDanger),      PBX_SLOT(dangerSoft),
        PBX_SLOT(success),          PBX_SLOT(successStrong), PBX_SLOT(successSoft),
        PBX_SLOT(warning),          PBX_SLOT(warningSoft),   PBX_SLOT(border),
        PBX_SLOT(outline),          PBX_SLOT(focus),         PBX_SLOT(scrim),
        PBX_SLOT(shadow),           PBX_SLOT(ownBubble),     PBX_SLOT(onOwnBubble),
        PBX_SLOT(onOwnBubbleMuted), PBX_SLOT(brand),         PBX_SLOT(brandDeep),
        PBX_SLOT(onBrand),          PBX_SLOT(onBrandMuted),  PBX_SLOT(brandBorder),
        PBX_SLOT(brandFill),        PBX_SLOT(brandAccent),   PBX_SLOT(onBrandAccent),
        PBX_SLOT(brandHighlight),   PBX_SLOT(brandWarning),  PBX_SLOT(brandWarningSoft),
        PBX_SLOT(brandSuccess),     PBX_SLOT(brandDanger),
    };
#undef PBX_SLOT
    return table;
}

const PbxColors &PbxColors::light()
{
    // Values are matched to the members by position, so inserting or removing one shifts those
    // after it without a compile error as long as the count fits.
    static const PbxColors colors{
        argb(0xFFF8FAFD), argb(0xFF0C1626), argb(0xFFFFFFFF), argb(0xFFFFFFFF), argb(0xFF0056C5),
        argb(0xFF0047AE), argb(0xFF003A94), argb(0xFFFFFFFF), argb(0xFFE3EEFF), argb(0xFF0B3F8F),
        argb(0xFFECF3FA), argb(0x00ECF3FA), argb(0xFF526073), argb(0xFF5F6D82), argb(0xFFC8000A),
        argb(0xFFC8000A), argb(0xFFFFFFFF), argb(0xFFFDECEC), argb(0xFF167A3A), argb(0xFF1B9247),
        argb(0xFFE4F4E9), argb(0xFF8A4F00), argb(0xFFFFF4E0), argb(0xFFD5DFEA), argb(0xFF8796AA),
        argb(0xFF0069D0), argb(0x66040D1E), argb(0xFF071B3D), argb(0xFF0056C5), argb(0xFFFFFFFF),
        argb(0xFFD6E6FF), argb(0xFF071B3D), argb(0xFF030E25), argb(0xFFF9FCFF), argb(0xFFA9BDD0),
        argb(0x477EA9D5), argb(0x297EA9D5), argb(0xFF00B8F8), argb(0xFF04122B), argb(0x2E7EA9D5),
        argb(0xFFF4C77E), argb(0x29F0B45A), argb(0xFF22A653), argb(0xFFD92B30),
    };
    return colors;
}

const PbxColors &PbxColors::dark()
{
    // The same positional order as in light() applies. The last eleven values are equal in both
    // palettes, so those colours stay still during a blend.
    static const PbxColors colors{
        argb(0xFF040D1E), argb(0xFFF1F6FA), argb(0xFF0A182F), argb(0xFF12243F), argb(0xFF5AA9FF),
        argb(0xFF78B9FF), argb(0xFF3F93F0), argb(0xFF04122B), argb(0xFF12305C), argb(0xFFBFDCFF),
        argb(0xFF0E1D34), argb(0xFF1C2D48), argb(0xFF9FB4C6), argb(0xFF8396AB), argb(0xFFFF7B7E),
        argb(0xFFD92B30), argb(0xFFFFFFFF), argb(0xFF2C1218), argb(0xFF5CC27E), argb(0xFF5CC27E),
        argb(0xFF0F2A1E), argb(0xFFF0B45A), argb(0xFF2A2212), argb(0xFF1C2D48), argb(0xFF56708F),
        argb(0xFF78B9FF), argb(0xA800040C), argb(0xFF000000), argb(0xFF173C74), argb(0xFFF1F6FA),
        argb(0xFFB9CCE6), argb(0xFF05132C), argb(0xFF010717), argb(0xFFF9FCFF), argb(0xFFA9BDD0),
        argb(0x477EA9D5), argb(0x297EA9D5), argb(0xFF00B8F8), argb(0xFF04122B), argb(0x2E7EA9D5),
        argb(0xFFF4C77E), argb(0x29F0B45A), argb(0xFF22A653), argb(0xFFD92B30),
    };
    return colors;
}

QColor lerpColor(const QColor &a, const QColor &b, double t)
{
    auto channel = [t](int x, int y) {
        // Rounds to the nearest step and limits the result, because a t outside 0 to 1 can
        // overshoot. From 10 to 20 at 0.25 the sum is 12.5, which becomes 13; from 200 to 250 at
        // 1.5 it is 275, held at 255.
        return std::clamp(int(std::lround(x + (y - x) * t)), 0, 255);
    };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()), channel(a.alpha(), b.alpha()));
}

PbxColors PbxColors::lerp(const PbxColors *other, double t) const
{
    // With no other palette there is nothing to blend towards, so the result is a plain copy
    // whatever t is.
    if (!other)
        return *this;
    PbxColors result = *this;
    for (const Slot &slot : slots())
        result.*slot.member = lerpColor(this->*slot.member, other->*slot.member, t);
    return result;
}

} // namespace halvestra
