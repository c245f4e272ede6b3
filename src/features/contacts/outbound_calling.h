#pragma once

#include "runtime/providers/future_provider.h"

#include <QCoroTask>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

class QJsonValue;

namespace halvestra {

// Whether the PBX can reach numbers outside the company.
struct OutboundCalling
{
    bool available = false;

    static OutboundCalling fromJson(const QJsonValue &json);
    bool operator==(const OutboundCalling &) const = default;
};

// The PBX's verdict on one destination.
enum class OutboundDialOutcome { pbx, emergency, handset, notAllowed };

// Exact names; any other text is notAllowed.
OutboundDialOutcome parseOutboundDialOutcome(QStringView text);

// How one destination may be dialled. A pbx or emergency verdict always carries a non-empty dial
// string; the others never do.
struct OutboundDial
{
    OutboundDialOutcome outcome = OutboundDialOutcome::notAllowed;
    std::optional<QString> dialString;

    static OutboundDial fromJson(const QJsonValue &json);
    bool operator==(const OutboundDial &) const = default;
};

using OutboundDialResolver = std::function<QCoro::Task<OutboundDial>(QString destination)>;

// Never fails: signed out or any failure reads as not available.
extern const FutureProvider<OutboundCalling> outboundCallingProvider;
// Asks the PBX how to dial a destination. Signed out it fails with std::runtime_error
// "Not signed in"; the PBX's failures come back as its ApiException.
extern const Provider<OutboundDialResolver> outboundDialResolverProvider;

} // namespace halvestra
