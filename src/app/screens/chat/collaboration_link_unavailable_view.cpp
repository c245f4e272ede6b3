/*
 * Picks the sentence for the link failure and hands it, with a lock icon and a title, to the empty
 * state view, which does the rest.
 */
#include "app/screens/chat/collaboration_link_unavailable_view.h"

#include "design/pbx_icon.h"
#include "features/chat/collaboration_link.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"

namespace halvestra {

namespace {

// Any failure other than a changed certificate gets the sentence about having none, so a new kind
// of failure would need its own case here.
QString bodyOf(const AppLocalizations &l10n, LinkFailure failure)
{
    const DeviceCopy copy = l10n.onDevice();
    return failure == LinkFailure::certificateChanged ? copy.collabLinkCertificateChanged()
                                                      : copy.collabLinkNoCertificate();
}

} // namespace

// Texts are looked up through the parent because the base class is built from them before this
// widget exists; the parent must therefore not be null.
CollaborationLinkUnavailableView::CollaborationLinkUnavailableView(const LinkUnavailable &state,
                                                                   QWidget *parent)
    : EmptyStateView(lucide::lock, AppLocalizations::of(parent).chatLinkUnavailableTitle(),
                     bodyOf(AppLocalizations::of(parent), state.failure), std::nullopt,
                     std::nullopt, parent)
{
    setObjectName(QStringLiteral("collaboration-link-unavailable"));
}

} // namespace halvestra
