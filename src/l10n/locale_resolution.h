#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace halvestra {

// The supported languages in order of preference; the first one is the fallback.
QStringList supportedLanguageCodes();

// The language part of a locale name, lower case: "en-GB", "en_GB.UTF-8" and "EN" give "en".
QString languageCodeOf(QStringView localeName);

// The language the views use: the chosen one when there is a choice (an unsupported choice
// gives the fallback), otherwise the first of the system's preferred languages that is
// supported, otherwise the fallback (Polish).
QString resolveLanguage(const std::optional<QString> &chosen, const QStringList &systemLanguages);

// The rule for texts shown outside the views (tray, call notices, chat notices): the chosen
// language, or else only the system's primary locale; unsupported gives Polish.
QString resolveLanguageOutsideViews(const std::optional<QString> &chosen,
                                    QStringView systemPrimaryLocale);

// What the system says, read through QLocale.
QStringList systemPreferredLanguages();
QString systemPrimaryLocale();

} // namespace halvestra
