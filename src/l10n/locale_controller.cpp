#include "l10n/locale_controller.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "runtime/async/unawaited.h"
#include "runtime/storage/secure_key_value_storage.h"

#include <QTimer>

namespace halvestra {

LocaleController::LocaleController(std::shared_ptr<SecureKeyValueStorage> storage, QObject *parent)
    : StateController<LocaleState>(LocaleState{}, parent)
    , m_storage(std::move(storage))
{
    // The guard is taken now, not when the read starts: a select() that comes even before the
    // read begins must still win over the stored value.
    QTimer::singleShot(0, this, [this, guard = guard()] {
        // A failed read is not an error for the user: the system language stays for this run.
        unawaited(restore(guard), ignoreTaskError);
    });
}

LocaleController::~LocaleController() = default;

QCoro::Task<void> LocaleController::restore(AliveGuard guard)
{
    const std::shared_ptr<SecureKeyValueStorage> storage = m_storage;
    const std::optional<QString> stored = co_await storage->read(localeStorageKey.toString());
    if (!guard || !stored)
        co_return;
    setState(LocaleState{languageCodeOf(*stored)});
}

QCoro::Task<void> LocaleController::select(std::optional<QString> locale)
{
    // Supersedes a restore still in flight.
    nextRequest();
    const std::optional<QString> code =
        locale ? std::optional<QString>(languageCodeOf(*locale)) : std::nullopt;
    setState(LocaleState{code});
    const std::shared_ptr<SecureKeyValueStorage> storage = m_storage;
    if (code)
        co_await storage->write(localeStorageKey.toString(), *code);
    else
        co_await storage->remove(localeStorageKey.toString());
}

const AppLocalizations &LocaleController::localizations() const
{
    return localizationsFor(state(), systemPreferredLanguages());
}

const AppLocalizations &localizationsFor(const LocaleState &state,
                                         const QStringList &systemLanguages)
{
    return lookupAppLocalizations(resolveLanguage(state.languageCode, systemLanguages));
}

const AppLocalizations &localizationsOutsideViews(const LocaleState &state,
                                                  const QString &systemPrimaryLocale)
{
    return lookupAppLocalizations(
        resolveLanguageOutsideViews(state.languageCode, systemPrimaryLocale));
}

const ControllerProvider<LocaleController> localeControllerProvider(
    [](Ref &ref) {
        return std::make_unique<LocaleController>(ref.read(secureKeyValueStorageProvider));
    },
    {false, "localeControllerProvider"});

} // namespace halvestra
