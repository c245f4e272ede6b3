#pragma once

#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

namespace halvestra {

class AppLocalizations;
class SecureKeyValueStorage;

// The secure-storage key of the language choice: a language code, absent when the system
// language applies. It survives sign-out.
inline constexpr QStringView localeStorageKey = u"halvestra.locale";

struct LocaleState
{
    // The chosen language code; none means the system language applies.
    std::optional<QString> languageCode;

    bool operator==(const LocaleState &) const = default;
};

// Remembers the user's language. It starts with the system language so the first frame never
// waits, reads the stored choice on the next turn of the event loop, and applies it unless the
// user already chose a language in this run: a choice made before the stored one is read wins.
class LocaleController : public StateController<LocaleState>
{
    Q_OBJECT
public:
    explicit LocaleController(std::shared_ptr<SecureKeyValueStorage> storage,
                              QObject *parent = nullptr);
    ~LocaleController() override;

    // Switches at once (only the language code of the locale is kept), then stores the choice:
    // none removes it. Completes when the storage does; a storage failure reaches the caller
    // while the language stays switched for this run. Choosing the active language stores it
    // again.
    QCoro::Task<void> select(std::optional<QString> locale);

    // The localisation the views use now, resolved against the system's preferred languages.
    const AppLocalizations &localizations() const;

private:
    QCoro::Task<void> restore(AliveGuard guard);

    std::shared_ptr<SecureKeyValueStorage> m_storage;
};

// The localisation for a state: the chosen language, else the first supported system language,
// else Polish.
const AppLocalizations &localizationsFor(const LocaleState &state,
                                         const QStringList &systemLanguages);

// For texts shown outside the views (tray menu, call and chat notices): the chosen language, else
// the system's primary locale; Polish when that is neither Polish nor English.
const AppLocalizations &localizationsOutsideViews(const LocaleState &state,
                                                  const QString &systemPrimaryLocale);

// One controller for the run; the root view watches its state.
extern const ControllerProvider<LocaleController> localeControllerProvider;

} // namespace halvestra
