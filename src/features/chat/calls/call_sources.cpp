#include "features/chat/calls/call_sources.h"

#include "features/auth/account_models.h"
#include "features/auth/auth_controller.h"
#include "features/chat/calls/call_matching.h"
#include "features/chat/collaboration_controller.h"
#include "features/contacts/directory_lists.h"
#include "features/phone/phone_controller.h"

namespace halvestra {

const Provider<std::optional<ActorKind>> ownActorKindProvider(
    [](Ref &ref) {
        return ref.select(collaborationProvider,
                          [](const CollaborationState &state) -> std::optional<ActorKind> {
                              if (!state.status || !state.status->actor)
                                  return std::nullopt;
                              return state.status->actor->kind;
                          });
    },
    {true, "ownActorKindProvider"});

const Provider<std::optional<ChatTime>> callContentFromProvider(
    [](Ref &ref) {
        return ref.select(
            authControllerProvider, [](const AuthState &auth) -> std::optional<ChatTime> {
                if (auth.kind != AuthKind::signedIn || !auth.identity || !auth.identity->device)
                    return std::nullopt;
                const PairedDevice &device = *auth.identity->device;
                if (device.contentAccess != ContentAccess::limited || !device.contentFrom)
                    return std::nullopt;
                return ChatTime::fromDateTime(*device.contentFrom);
            });
    },
    {true, "callContentFromProvider"});

const ProviderFamily<QString, QString> colleagueNumbersProvider([](Ref &ref,
                                                                   const QString &number) {
    const AsyncValue<QList<TeamMember>> team = ref.watch(teamProvider);
    return colleagueNumbers(number, team.value.value_or(QList<TeamMember>())).join(u',');
});

const Provider<bool> activeCallProvider(
    [](Ref &ref) {
        return ref.select(phoneControllerProvider,
                          [](const PhoneState &phone) { return phone.hasCallStatus(); });
    },
    {true, "activeCallProvider"});

} // namespace halvestra
