/*
 * Asks the PBX whether it can call outside numbers and how one destination may be dialled. Both
 * requests use the authenticated client but treat failure differently: availability falls back to
 * not available, while a failed dial request reaches the caller. The dial answer is normalised as
 * it is read, so callers can rely on the pairing of verdict and dial string.
 */
#include "features/contacts/outbound_calling.h"

#include "features/auth/auth_controller.h"
#include "platform/api/api_client.h"
#include "runtime/json/json_fields.h"

#include <QPointer>

#include <stdexcept>

namespace halvestra {

namespace {

QCoro::Task<OutboundCalling> fetchOutboundCalling(std::shared_ptr<ApiClient> client)
{
    if (!client)
        co_return OutboundCalling{};
    try {
        // The await has to happen inside the try: handing the task on unawaited would let its
        // failure escape the catch.
        co_return co_await client->get(QStringLiteral("/v1/mobile/outbound-calling"),
                                       &OutboundCalling::fromJson);
    } catch (...) {
        // Any failure means the PBX cannot be asked to call out now.
        co_return OutboundCalling{};
    }
}

QCoro::Task<OutboundDial> resolveDial(std::shared_ptr<ApiClient> client, QString destination)
{
    // As this is a coroutine, the exception is kept in the task and appears when the caller awaits
    // it, not at the call.
    if (!client)
        throw std::runtime_error("Not signed in");
    OrderedJsonObject body;
    body.insert(QStringLiteral("destination"), destination);
    co_return co_await client->post(QStringLiteral("/v1/mobile/outbound-calling/dial"),
                                    &OutboundDial::fromJson, std::move(body));
}

} // namespace

OutboundCalling OutboundCalling::fromJson(const QJsonValue &json)
{
    return {requireBool(requireJsonObject(json), QStringLiteral("available"))};
}

OutboundDialOutcome parseOutboundDialOutcome(QStringView text)
{
    if (text == u"pbx")
        return OutboundDialOutcome::pbx;
    if (text == u"emergency")
        return OutboundDialOutcome::emergency;
    if (text == u"handset")
        return OutboundDialOutcome::handset;
    // A verdict this code does not know is refused rather than dialled.
    return OutboundDialOutcome::notAllowed;
}

OutboundDial OutboundDial::fromJson(const QJsonValue &json)
{
    const QJsonObject object = requireJsonObject(json);
    OutboundDial dial;
    dial.outcome = parseOutboundDialOutcome(requireString(object, QStringLiteral("outcome")));
    const std::optional<QString> dialString = optionalString(object, QStringLiteral("dialString"));
    const bool places =
        dial.outcome == OutboundDialOutcome::pbx || dial.outcome == OutboundDialOutcome::emergency;
    // Keeps the rule that only a placeable verdict has a dial string: pbx with "" or no string
    // becomes notAllowed, and a string sent along with handset is ignored.
    if (places && (!dialString || dialString->isEmpty()))
        dial.outcome = OutboundDialOutcome::notAllowed;
    else if (places)
        dial.dialString = dialString;
    return dial;
}

const FutureProvider<OutboundCalling> outboundCallingProvider(
    [](Ref &ref) {
        auto client = ref.watch(authenticatedClientProvider);
        return std::make_unique<FutureController<OutboundCalling>>(
            [client] { return fetchOutboundCalling(client); });
    },
    {true, "outboundCallingProvider"});

const Provider<OutboundDialResolver> outboundDialResolverProvider(
    [](Ref &ref) -> OutboundDialResolver {
        // The pointer turns null when the container is destroyed, so a resolver that outlives it
        // fails as signed out. The client is read at each call, so one resolver follows signing in
        // and out.
        QPointer<ProviderContainer> container = &ref.container();
        return [container](QString destination) {
            return resolveDial(container ? container->read(authenticatedClientProvider) : nullptr,
                               std::move(destination));
        };
    },
    {false, "outboundDialResolverProvider"});

} // namespace halvestra
