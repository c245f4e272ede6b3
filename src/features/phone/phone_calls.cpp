/*
 * Hands the views' call requests to the phone controller as detached tasks whose errors are
 * ignored, so a view neither waits for a call nor hears of its failure.
 */
#include "features/phone/phone_calls.h"

#include "features/phone/phone_controller.h"
#include "runtime/async/unawaited.h"

namespace halvestra {

PhoneCalls::~PhoneCalls() = default;

PhoneCalls::PhoneCalls(ProviderContainer *container)
    : m_container(container)
{}

void PhoneCalls::call(const QString &number, const QString &name)
{
    // The QPointer turns null once the container is destroyed, and a request made after that is
    // dropped.
    if (!m_container)
        return;
    std::optional<QString> shown;
    if (!name.isEmpty())
        shown = name;
    unawaited(m_container->read(phoneControllerProvider)->call(number, shown), ignoreTaskError);
}

void PhoneCalls::callRoom(const QString &number, const QString &name,
                          const CallConference &conference)
{
    if (m_container) {
        // Unlike in call(), an empty name is passed on as an empty text, not as no name.
        unawaited(m_container->read(phoneControllerProvider)->call(number, name, conference),
                  ignoreTaskError);
    }
}

void PhoneCalls::startAdHocConference(const QString &displayName)
{
    if (m_container) {
        unawaited(m_container->read(phoneControllerProvider)->startAdHocConference(displayName),
                  ignoreTaskError);
    }
}

const Provider<std::shared_ptr<PhoneCalls>> phoneCallsProvider([](Ref &ref) {
    return std::make_shared<PhoneCalls>(&ref.container());
});

} // namespace halvestra
