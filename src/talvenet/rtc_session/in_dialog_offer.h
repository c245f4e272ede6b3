#pragma once

#include "talvenet/enums.h"
#include "talvenet/rtc_session/rtc_session.h"

#include <QVariantMap>

#include <optional>

namespace talvenet {

// One re-INVITE or UPDATE of this session, from its offer to the answer applied, kept across a
// retry after glare.
struct InDialogOffer
{
    SipMethod method = SipMethod::INVITE;
    bool withOffer = true;
    ReOfferOptions options;
    // The 2xx was taken: retransmissions of it only get their ACK.
    bool succeeded = false;
    // A 491 was answered by sending again once.
    bool retried = false;
};

} // namespace talvenet
