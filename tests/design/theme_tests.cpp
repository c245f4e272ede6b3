/*
 * Pins down the theme layer: colours, shadows and text styles against tables, blending between
 * light and dark, theme lookup through the widget tree, embedded fonts, text layout, and the
 * controller's fades. The table tests read the shared light and dark objects and change copies
 * alone. The last test feeds preferences straight into the system scheme object, with no bus
 * involved, and relies on waitUntil to let each fade run to its end.
 */
#include "design/pbx_colors.h"
#include "design/pbx_icon.h"
#include "design/pbx_shadows.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "design/pbx_theme_controller.h"
#include "platform/portal/system_color_scheme.h"

#include "support/wait_until.h"

#include <QDBusVariant>
#include <QFile>
#include <QFontMetricsF>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRawFont>
#include <QWidget>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Finds a colour by its declared name through the slot table's member pointers. An unknown name
// records a failure and yields an invalid colour, so the remaining rows are still checked.
QColor slot(const PbxColors &c, const char *name)
{
    for (const auto &s : PbxColors::slots())
        if (qstrcmp(s.name, name) == 0)
            return c.*s.member;
    ADD_FAILURE() << "no slot " << name;
    return {};
}

} // namespace

TEST(PbxColorsTest, SpotValuesOfBothThemes)
{
    struct Row
    {
        const char *slot;
        quint32 light;
        quint32 dark;
    };
    // Values are laid out as alpha, red, green, blue, matching what rgba() returns. Alpha counts
    // in the comparison: scrim's 0x66 is an alpha of 102, and the light hairline is fully
    // transparent yet must keep its colour part.
    const Row rows[] = {
        {"background", 0xFFF8FAFD, 0xFF040D1E},    {"text", 0xFF0C1626, 0xFFF1F6FA},
        {"raised", 0xFFFFFFFF, 0xFF12243F},        {"primary", 0xFF0056C5, 0xFF5AA9FF},
        {"primaryHover", 0xFF0047AE, 0xFF78B9FF},  {"primaryPressed", 0xFF003A94, 0xFF3F93F0},
        {"hairline", 0x00ECF3FA, 0xFF1C2D48},      {"textMuted", 0xFF526073, 0xFF9FB4C6},
        {"danger", 0xFFC8000A, 0xFFFF7B7E},        {"dangerFill", 0xFFC8000A, 0xFFD92B30},
        {"successStrong", 0xFF1B9247, 0xFF5CC27E}, {"border", 0xFFD5DFEA, 0xFF1C2D48},
        {"focus", 0xFF0069D0, 0xFF78B9FF},         {"scrim", 0x66040D1E, 0xA800040C},
        {"brand", 0xFF071B3D, 0xFF05132C},         {"brandDeep", 0xFF030E25, 0xFF010717},
        {"brandBorder", 0x477EA9D5, 0x477EA9D5},   {"brandDanger", 0xFFD92B30, 0xFFD92B30},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(slot(PbxColors::light(), row.slot).rgba(), row.light) << row.slot;
        EXPECT_EQ(slot(PbxColors::dark(), row.slot).rgba(), row.dark) << row.slot;
    }
}

TEST(PbxColorsTest, DeclaredOrderAndNotableEqualities)
{
    const auto &slots = PbxColors::slots();
    // Positions matter as well as names, since the loop further down picks slots by index;
    // inserting or moving a slot shifts the range it covers.
    EXPECT_STREQ(slots.front().name, "background");
    EXPECT_STREQ(slots[11].name, "hairline");
    EXPECT_STREQ(slots.back().name, "brandDanger");
    const PbxColors &l = PbxColors::light();
    const PbxColors &d = PbxColors::dark();
    // In the light theme both are 0xFFC8000A, so changing one means changing the other. The dark
    // theme keeps them apart: 0xFFFF7B7E for danger and 0xFFD92B30 for its fill.
    EXPECT_EQ(l.dangerFill, l.danger);
    EXPECT_NE(d.dangerFill, d.danger);
    EXPECT_EQ(d.success, d.successStrong);
    EXPECT_NE(l.success, l.successStrong);
    EXPECT_EQ(l.hairline.alpha(), 0);
    EXPECT_EQ(d.hairline, d.border);
    // The ten brand slots from onBrand to brandDanger are shared by both themes.
    for (int i = 33; i < 44; ++i)
        EXPECT_EQ(l.*slots[i].member, d.*slots[i].member) << slots[i].name;
    EXPECT_NE(l.brand, d.brand);
    EXPECT_NE(l.brandDeep, d.brandDeep);
}

TEST(PbxColorsTest, LerpEndsMiddleAndAbsentOther)
{
    const PbxColors &l = PbxColors::light();
    const PbxColors &d = PbxColors::dark();
    // With no other palette to blend towards, the result is the starting one whatever the
    // fraction.
    EXPECT_EQ(l.lerp(nullptr, 0.7), l);
    EXPECT_EQ(l.lerp(&d, 0), l);
    EXPECT_EQ(l.lerp(&d, 1), d);
    const PbxColors mid = l.lerp(&d, 0.5);
    // Alpha is interpolated too: hairline goes from 0x00 to 0xFF.
    EXPECT_EQ(mid.hairline.alpha(), 128);
    // The halfway point is rounded, not cut off: 12 and 241 average 126.5, which must give 127.
    // The scrim's 102 and 168 meet at exactly 135, so that line needs no added 1.
    EXPECT_EQ(mid.text.red(), (0x0C + 0xF1 + 1) / 2);
    EXPECT_EQ(mid.scrim.alpha(), (0x66 + 0xA8) / 2);
}

TEST(PbxShadowsTest, TablesAndLerpOfUnevenLists)
{
    const PbxShadows &l = PbxShadows::light();
    const PbxShadows &d = PbxShadows::dark();
    ASSERT_EQ(l.low.size(), 2);
    ASSERT_EQ(d.low.size(), 1);
    EXPECT_EQ(d.raised[0].spread, 1);
    EXPECT_EQ(d.raised[0].blur, 0);
    EXPECT_EQ(l.overlay[1].offset, QPointF(0, 32));
    EXPECT_EQ(l.overlay[1].color.rgba(), 0x38071B3Du);
    EXPECT_EQ(l.lerp(nullptr, 0.3), l);
    // At 0 the shadow without a partner must still be at full strength.
    EXPECT_EQ(l.lerp(&d, 0).low[1], l.low[1]);
    // The second low shadow of the light theme has no partner in the dark one: it fades out.
    const PbxShadows end = l.lerp(&d, 1);
    ASSERT_EQ(end.low.size(), 2);
    EXPECT_EQ(end.low[0], d.low[0]);
    EXPECT_EQ(end.low[1].color.alpha(), 0);
    // Only the colour fades; the offset stays put, so the shadow does not slide while it
    // disappears.
    EXPECT_EQ(end.low[1].offset, l.low[1].offset);
    // The other direction: the dark list is the shorter one, so the light theme's second shadow
    // fades in from nothing. Half of its alpha 15 is 7.5, rounded to 8.
    const PbxShadows back = d.lerp(&l, 0.5);
    EXPECT_EQ(back.low[1].color.alpha(), (0x0F + 1) / 2);
}

TEST(PbxThemeTest, TextRolesAndDerivedStyles)
{
    const PbxTheme &light = PbxTheme::light();
    const PbxTheme &dark = PbxTheme::dark();
    struct Row
    {
        // A pointer to member lets one row select the same role in both themes.
        PbxTextStyle PbxTextTheme::*role;
        qreal size;
        int weight;
        qreal spacing;
        qreal lineHeight;
    };
    const Row rows[] = {
        {&PbxTextTheme::displaySmall, 44, 600, -1.2, 48},
        {&PbxTextTheme::headlineMedium, 30, 600, -0.6, 36},
        {&PbxTextTheme::titleLarge, 22, 600, -0.2, 28},
        {&PbxTextTheme::titleSmall, 16, 600, 0, 22},
        {&PbxTextTheme::bodyLarge, 16, 400, 0, 24},
        {&PbxTextTheme::bodySmall, 12, 400, 0, 16},
        {&PbxTextTheme::labelMedium, 14, 500, 0, 20},
        {&PbxTextTheme::labelSmall, 12, 500, 0, 16},
    };
    for (const Row &row : rows) {
        const PbxTextStyle &s = light.text.*row.role;
        EXPECT_EQ(s.size, row.size);
        EXPECT_EQ(s.weight, row.weight);
        EXPECT_DOUBLE_EQ(s.letterSpacing, row.spacing);
        EXPECT_DOUBLE_EQ(s.lineHeight(), row.lineHeight);
        EXPECT_TRUE(s.tabularFigures);
        // Roles differ between the themes only in colour.
        PbxTextStyle other = dark.text.*row.role;
        // Levelling the colour on a copy leaves the equality operator to compare the rest of the
        // style.
        other.color = s.color;
        EXPECT_EQ(other, s);
    }
    EXPECT_EQ(light.text.bodySmall.color, light.colors.textMuted);
    EXPECT_EQ(dark.text.labelSmall.color, dark.colors.textMuted);
    EXPECT_EQ(dark.text.bodyMedium.color, dark.colors.text);
    EXPECT_EQ(light.text.lead().size, 15);
    EXPECT_DOUBLE_EQ(light.text.lead().lineHeight(), 22);
    EXPECT_EQ(light.text.lead().color, light.colors.textMuted);
    EXPECT_EQ(light.text.technical().family, "GeistMono");
    EXPECT_DOUBLE_EQ(light.text.technical().lineHeight(), 20);
    EXPECT_EQ(light.text.groupHeader().weight, 600);
    EXPECT_DOUBLE_EQ(light.text.groupHeader().lineHeight(), 18);
    EXPECT_EQ(light.buttonLabel().size, 15);
}

TEST(PbxThemeTest, WidgetsFindTheNearestTheme)
{
    QWidget root;
    QWidget child(&root);
    QWidget grandChild(&child);
    // Addresses are compared, so with no theme set on any ancestor the lookup must return the
    // application theme itself, not an equal copy.
    EXPECT_EQ(&pbxThemeOf(&grandChild), &pbxApplicationTheme());
    setPbxTheme(&root, PbxTheme::dark());
    EXPECT_TRUE(pbxThemeOf(&grandChild).isDark());
    // A theme set closer to the widget hides the one further up, but only for that branch: root
    // stays dark.
    setPbxTheme(&child, PbxTheme::light());
    EXPECT_FALSE(pbxThemeOf(&grandChild).isDark());
    EXPECT_TRUE(pbxThemeOf(&root).isDark());
}

TEST(PbxFontsTest, EmbeddedFacesLoadAndIconCodePointsAreTheIntendedGlyphs)
{
    ASSERT_TRUE(loadPbxFonts());
    EXPECT_EQ(pbxSansFamily(), "Geist");
    QFile file(QStringLiteral(HALVESTRA_SOURCE_DIR
                              "/third_party/node_modules/lucide-static/font/codepoints.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject map = QJsonDocument::fromJson(file.readAll()).object();
    struct Row
    {
        const char *name;
        char32_t glyph;
    };
    const Row rows[] = {
        {"check", lucide::check},
        {"chevron-down", lucide::chevronDown},
        {"chevron-left", lucide::chevronLeft},
        {"circle-exclamation-point", lucide::circleExclamation},
        {"info", lucide::info},
        {"loader-2", lucide::loader},
        {"search", lucide::search},
        {"user", lucide::user},
        {"x", lucide::x},
        {"chevrons-up-down", lucide::chevronsUpDown},
        {"folder", lucide::folder},
        {"phone", lucide::phone},
    };
    // Loading the face straight from the resource bypasses font matching, so no fallback font can
    // stand in for a missing glyph.
    QRawFont raw(QStringLiteral(":/fonts/lucide.ttf"), 24);
    ASSERT_TRUE(raw.isValid());
    for (const Row &row : rows) {
        // A name absent from the map reads as 0, so a misspelt or removed icon fails here instead
        // of being skipped.
        EXPECT_EQ(map.value(QLatin1String(row.name)).toInt(), int(row.glyph)) << row.name;
        EXPECT_TRUE(raw.supportsCharacter(uint(row.glyph))) << row.name;
    }
}

TEST(PbxTextTest, TabularFiguresGiveEveryDigitTheSameWidth)
{
    PbxTextStyle style = PbxTheme::light().text.bodyMedium;
    style.tabularFigures = true;
    const qreal ones = pbxTextWidth(QStringLiteral("1111"), style);
    const qreal eights = pbxTextWidth(QStringLiteral("8888"), style);
    // The tolerance covers four digits together, about 0.15 pixels each.
    EXPECT_NEAR(ones, eights, 0.6);
    style.tabularFigures = false;
    // Geist's default figures are proportional; the padding above is what lines them up.
    EXPECT_LT(pbxTextWidth(QStringLiteral("1111"), style), eights - 1);
}

TEST(PbxTextTest, EvenLeadingAndLineCount)
{
    PbxTextBlock block;
    block.setStyle(PbxTheme::light().text.bodyMedium);
    block.setText(QStringLiteral("one two three four five six seven eight nine ten"));
    EXPECT_DOUBLE_EQ(block.heightForWidth(2000), 20);
    // Wrapping to at least three lines has to be shown before the limit is set; otherwise the
    // later count of two would prove nothing about the limit.
    EXPECT_GT(block.lineCount(60), 2);
    EXPECT_DOUBLE_EQ(block.heightForWidth(60), 20 * block.lineCount(60));
    block.setMaxLines(2);
    EXPECT_EQ(block.lineCount(60), 2);
    // The glyph box is centred in the 20-px line.
    QFontMetricsF m(block.style().font());
    // Half of the space left over goes above the glyph box, and the ascent leads down to the
    // baseline. With an ascent of 14 and a descent of 4, for instance, 2 pixels are left, so the
    // baseline is at 1 + 14 = 15.
    EXPECT_NEAR(block.firstBaseline(), (20 - m.ascent() - m.descent()) / 2 + m.ascent(), 1e-6);
}

TEST(ThemeModeTest, PortalColorSchemeValues)
{
    EXPECT_EQ(brightnessFromColorScheme(QVariant(1u)), PbxBrightness::dark);
    EXPECT_EQ(brightnessFromColorScheme(QVariant(2u)), PbxBrightness::light);
    // Zero and values of the wrong type give no brightness at all, which callers can tell apart
    // from a wish for light.
    EXPECT_EQ(brightnessFromColorScheme(QVariant(0u)), std::nullopt);
    EXPECT_EQ(brightnessFromColorScheme(QVariant(QStringLiteral("dark"))), std::nullopt);
    // The portal's Read wraps the value in two variants.
    const QVariant wrapped =
        QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(1u)))));
    EXPECT_EQ(brightnessFromColorScheme(wrapped), PbxBrightness::dark);
}

TEST(ThemeModeTest, ControllerFadesBetweenThemesAndFollowsTheSystem)
{
    QWidget host;
    SystemColorScheme system;
    PbxThemeController controller(&host, &system);
    EXPECT_EQ(controller.mode(), ThemeMode::system);
    EXPECT_EQ(controller.current(), PbxTheme::light());
    system.setPreferred(PbxBrightness::dark);
    // The fade starts inside setPreferred, before any event is processed; the check after the mode
    // is fixed depends on this.
    EXPECT_TRUE(controller.animating());
    ASSERT_TRUE(waitUntil([&] { return !controller.animating(); }));
    EXPECT_EQ(pbxThemeOf(&host), PbxTheme::dark());
    // The system still prefers dark, so this also shows that a fixed mode overrides it and fades
    // back.
    controller.setMode(ThemeMode::light);
    bool sawMiddle = false;
    QObject::connect(&controller, &PbxThemeController::themeChanged, [&] {
        const QColor bg = controller.current().colors.background;
        // A background equal to neither end proves that blended themes are announced on the way,
        // not just the final one.
        if (bg != PbxColors::light().background && bg != PbxColors::dark().background)
            sawMiddle = true;
    });
    ASSERT_TRUE(waitUntil([&] { return !controller.animating(); }));
    EXPECT_TRUE(sawMiddle);
    EXPECT_EQ(pbxThemeOf(&host), PbxTheme::light());
    // In a fixed mode the system preference does not matter.
    system.setPreferred(PbxBrightness::light);
    // The preference was still dark from earlier, so it goes to light first to make this a real
    // change.
    system.setPreferred(PbxBrightness::dark);
    EXPECT_FALSE(controller.animating());
    EXPECT_EQ(parseThemeMode(QStringLiteral("dark")), ThemeMode::dark);
    EXPECT_EQ(toWire(ThemeMode::system), "system");
    // An unknown word is refused with an exception, not quietly mapped to a default mode.
    EXPECT_THROW(parseThemeMode(QStringLiteral("blue")), std::invalid_argument);
}
