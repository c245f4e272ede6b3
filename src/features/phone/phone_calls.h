#pragma once

#include "runtime/providers/provider_container.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace halvestra {

struct CallConference;

// Places the calls the views ask for through the phone controller; tests record them instead.
class PhoneCalls
{
public:
    explicit PhoneCalls(ProviderContainer *container = nullptr);
    virtual ~PhoneCalls();
    // The number as the view has it, and the name to show for the other party (none when
    // empty).
    virtual void call(const QString &number, const QString &name);
    // A conference room's number with the room's facts.
    virtual void callRoom(const QString &number, const QString &name,
                          const CallConference &conference);
    // The user's own new ad-hoc room.
    virtual void startAdHocConference(const QString &displayName);

private:
    QPointer<ProviderContainer> m_container;
};
extern const Provider<std::shared_ptr<PhoneCalls>> phoneCallsProvider;

} // namespace halvestra
