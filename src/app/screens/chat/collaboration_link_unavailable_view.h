#pragma once

#include "design/empty_state_view.h"

namespace halvestra {

struct LinkUnavailable;

// Chat and files cannot run on this link: why, and that calls keep working.
class CollaborationLinkUnavailableView : public EmptyStateView
{
    Q_OBJECT
public:
    // The parent must already sit below a localisation scope.
    CollaborationLinkUnavailableView(const LinkUnavailable &state, QWidget *parent);
};

} // namespace halvestra
