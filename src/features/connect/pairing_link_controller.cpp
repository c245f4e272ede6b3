/*
 * Turns each received link text into pending state. The source's signal leads to receive(), which
 * reads the link and stores an arrival for a valid or malformed one; the state holds one arrival,
 * so a newer link replaces an older one.
 */
#include "features/connect/pairing_link_controller.h"

#include "features/connect/pairing_link.h"
#include "features/connect/pairing_link_source.h"
#include "runtime/platform_capabilities.h"

namespace halvestra {

PairingLinkArrivalPtr PairingLinkArrival::toConfirm(PairingPayload payload)
{
    return PairingLinkArrivalPtr(new PairingLinkArrival(Kind::toConfirm, std::move(payload)));
}

PairingLinkArrivalPtr PairingLinkArrival::rejected()
{
    // The shared object means that dismissing one rejected arrival also clears a later rejected
    // one, as both are the same pointer.
    static const PairingLinkArrivalPtr one(new PairingLinkArrival(Kind::rejected, {}));
    return one;
}

PairingLinkController::PairingLinkController(ProviderContainer &container,
                                             std::shared_ptr<PairingLinkSource> source)
    : m_container(container)
    , m_source(std::move(source))
{
    connect(m_source.get(), &PairingLinkSource::linkReceived, this,
            &PairingLinkController::receive);
}

void PairingLinkController::receive(const QString &link)
{
    const PairingLinkResult result = readPairingLink(link);
    switch (result.kind) {
    // Leaves early, so a foreign link neither disturbs a pending arrival nor raises the window.
    case PairingLinkResult::Kind::ignored:
        return;
    case PairingLinkResult::Kind::malformed:
        setState(PairingLinkArrival::rejected());
        break;
    case PairingLinkResult::Kind::valid:
        setState(PairingLinkArrival::toConfirm(*result.payload));
        break;
    }
    // The state is set before the signal, so whoever handles frontWanted() already finds the
    // arrival.
    if (m_container.read(platformCapabilitiesProvider).isDesktop())
        Q_EMIT frontWanted();
}

void PairingLinkController::dismiss(const PairingLinkArrivalPtr &arrival)
{
    // Compares pointers, not payloads: if link B arrives while A is being confirmed, dismissing A
    // leaves B pending.
    if (state() && state() == arrival)
        setState(nullptr);
}

const ControllerProvider<PairingLinkController> pairingLinkProvider([](Ref &ref) {
    return std::make_unique<PairingLinkController>(ref.container(),
                                                   ref.read(pairingLinkSourceProvider));
});

} // namespace halvestra
