#pragma once

#include "features/connect/pairing_payload.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <memory>

namespace halvestra {

class PairingLinkSource;

// A link that waits for the user: a pairing to confirm, or a link that cannot be opened.
// Arrivals are told apart by identity: a new object for every valid link, one constant object
// for every rejected one.
class PairingLinkArrival
{
public:
    enum class Kind { toConfirm, rejected };

    static std::shared_ptr<const PairingLinkArrival> toConfirm(PairingPayload payload);
    static std::shared_ptr<const PairingLinkArrival> rejected();

    Kind kind() const { return m_kind; }
    // The code to confirm; only for toConfirm.
    const PairingPayload &payload() const { return m_payload; }

private:
    PairingLinkArrival(Kind kind, PairingPayload payload)
        : m_kind(kind)
        , m_payload(std::move(payload))
    {}
    Kind m_kind;
    PairingPayload m_payload;
};

using PairingLinkArrivalPtr = std::shared_ptr<const PairingLinkArrival>;

// Holds the one pending pairing-link arrival for the whole run: the router sends the user to
// it and the confirm page clears it.
class PairingLinkController : public StateController<PairingLinkArrivalPtr>
{
    Q_OBJECT
public:
    PairingLinkController(ProviderContainer &container, std::shared_ptr<PairingLinkSource> source);

    // Clears the state only while it is still this very arrival.
    void dismiss(const PairingLinkArrivalPtr &arrival);

Q_SIGNALS:
    // On the desktop, for every link the user must see: the window comes to the front.
    void frontWanted();

private:
    void receive(const QString &link);

    ProviderContainer &m_container;
    std::shared_ptr<PairingLinkSource> m_source;
};

extern const ControllerProvider<PairingLinkController> pairingLinkProvider;

} // namespace halvestra
