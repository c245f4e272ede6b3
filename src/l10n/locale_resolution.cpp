/*
 * Reduces locale names to bare language codes and settles on a supported one. Both resolvers clean
 * the name with languageCodeOf before testing it, so "en-US" and "EN" count as "en", and both end
 * at fallbackCode when nothing fits.
 */
#include "l10n/locale_resolution.h"

#include <QLocale>

namespace halvestra {

namespace {

bool isSupportedCode(const QString &code)
{
    // Case-sensitive, so it expects a code already lowered by languageCodeOf.
    return code == u"pl" || code == u"en";
}

QString fallbackCode()
{
    return QStringLiteral("pl");
}

} // namespace

// Keep in step with isSupportedCode and fallbackCode, which spell out the same codes on their own.
QStringList supportedLanguageCodes()
{
    return {QStringLiteral("pl"), QStringLiteral("en")};
}

QString languageCodeOf(QStringView localeName)
{
    qsizetype end = 0;
    while (end < localeName.size() && localeName[end] != u'-' && localeName[end] != u'_' &&
           localeName[end] != u'.' && localeName[end] != u'@')
        ++end;
    return localeName.first(end).trimmed().toString().toLower();
}

QString resolveLanguage(const std::optional<QString> &chosen, const QStringList &systemLanguages)
{
    if (chosen) {
        const QString code = languageCodeOf(*chosen);
        return isSupportedCode(code) ? code : fallbackCode();
    }
    // Unsupported entries are skipped: "de-DE" followed by "en-GB" gives "en".
    for (const QString &language : systemLanguages) {
        const QString code = languageCodeOf(language);
        if (isSupportedCode(code))
            return code;
    }
    return fallbackCode();
}

QString resolveLanguageOutsideViews(const std::optional<QString> &chosen,
                                    QStringView systemPrimaryLocale)
{
    const QString code = languageCodeOf(chosen ? QStringView(*chosen) : systemPrimaryLocale);
    return isSupportedCode(code) ? code : fallbackCode();
}

QStringList systemPreferredLanguages()
{
    return QLocale::system().uiLanguages();
}

QString systemPrimaryLocale()
{
    return QLocale::system().name();
}

} // namespace halvestra
