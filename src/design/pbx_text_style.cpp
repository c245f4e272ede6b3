/*
 * Registers the embedded fonts and turns a text style into a QFont. The first call to
 * loadPbxFonts() or to a family getter loads the files and stores the family names they report;
 * later calls read that shared record. PbxTextStyle::font() picks its face through those getters,
 * so it can trigger the loading too and needs a QGuiApplication to exist. The other style methods
 * return changed copies and leave the original as it was.
 */
#include "design/pbx_text_style.h"

#include "design/pbx_resources.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include <cmath>

namespace halvestra {

namespace {

struct Families
{
    // These names stay in use when no file of their group loads or reports a family.
    QString sans = QStringLiteral("Geist");
    QString tabular = QStringLiteral("Geist Tabular");
    QString mono = QStringLiteral("Geist Mono");
    QString icon = QStringLiteral("lucide");
    bool ok = false;
};

Families &families()
{
    static Families f;
    return f;
}

} // namespace

bool loadPbxFonts()
{
    // The initialiser of a local static runs once. It writes through families() and must not call
    // the family getters, which would enter this same initialiser again.
    static const bool loaded = [] {
        ensurePbxResources();
        Families &f = families();
        bool ok = true;
        auto add = [&ok](const char *file) -> QString {
            const int id =
                QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + QLatin1String(file));
            if (id < 0) {
                // One failed file makes the overall result false, but the remaining files are
                // still tried.
                ok = false;
                return {};
            }
            const QStringList names = QFontDatabase::applicationFontFamilies(id);
            return names.isEmpty() ? QString() : names.first();
        };
        for (const char *file :
             {"Geist-Regular.ttf", "Geist-Medium.ttf", "Geist-SemiBold.ttf", "Geist-Bold.ttf"}) {
            const QString name = add(file);
            if (!name.isEmpty())
                f.sans = name;
        }
        // Geist with its own tabular figures in place of the proportional ones (derived at build
        // time from the font's `tnum` glyphs).
        for (const char *file : {"GeistTabular-Regular.ttf", "GeistTabular-Medium.ttf",
                                 "GeistTabular-SemiBold.ttf", "GeistTabular-Bold.ttf"}) {
            const QString name = add(file);
            if (!name.isEmpty())
                f.tabular = name;
        }
        for (const char *file : {"GeistMono-Regular.ttf", "GeistMono-Medium.ttf"}) {
            const QString name = add(file);
            if (!name.isEmpty())
                f.mono = name;
        }
        const QString icon = add("lucide.ttf");
        if (!icon.isEmpty())
            f.icon = icon;
        f.ok = ok;
        return ok;
    }();
    return loaded;
}

QString pbxSansFamily()
{
    loadPbxFonts();
    return families().sans;
}

QString pbxTabularFamily()
{
    loadPbxFonts();
    return families().tabular;
}

QString pbxMonoFamily()
{
    loadPbxFonts();
    return families().mono;
}

QString pbxIconFamily()
{
    loadPbxFonts();
    return families().icon;
}

// The "GeistMono" family wins over tabular figures; other family strings resolve to the tabular or
// the sans face. A size under 0.5 rounds to 0 and is raised to 1, since Qt rejects a pixel size of
// 0.
QFont PbxTextStyle::font() const
{
    // The monospaced face has equal digits of its own.
    QFont f(family == QLatin1String("GeistMono") ? pbxMonoFamily()
            : tabularFigures                     ? pbxTabularFamily()
                                                 : pbxSansFamily());
    // Qt takes whole pixels; fractional role sizes (an avatar's 27.2) round to the nearest.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setWeight(QFont::Weight(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

PbxTextStyle PbxTextStyle::resized(qreal newSize, qreal lineHeightPx) const
{
    PbxTextStyle s = *this;
    s.size = newSize;
    // height is a factor of the size, so resized(13, 18) stores 18 / 13 and lineHeight() gives 18
    // again. newSize must not be zero.
    s.height = lineHeightPx / newSize;
    return s;
}

PbxTextStyle PbxTextStyle::withWeight(int w) const
{
    PbxTextStyle s = *this;
    s.weight = w;
    return s;
}

PbxTextStyle PbxTextStyle::withColor(const QColor &c) const
{
    PbxTextStyle s = *this;
    s.color = c;
    return s;
}

PbxTextStyle PbxTextStyle::withLineHeight(qreal lineHeightPx) const
{
    PbxTextStyle s = *this;
    // Based on the current size: at size 14, a line height of 22 stores about 1.571, and changing
    // size alone afterwards would scale the line height too.
    s.height = lineHeightPx / size;
    return s;
}

PbxTextStyle PbxTextStyle::tabular() const
{
    PbxTextStyle s = *this;
    s.tabularFigures = true;
    return s;
}

PbxTextStyle PbxTextStyle::mono() const
{
    PbxTextStyle s = *this;
    // A key that font() tests for; the family name given to Qt comes from pbxMonoFamily().
    s.family = QStringLiteral("GeistMono");
    return s;
}

} // namespace halvestra
