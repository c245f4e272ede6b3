#pragma once

#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

namespace halvestra {

// One change counter for every file view: bumped after each finished upload and each trash,
// move and restore; the space list and every open folder reload when it moves.
class FilesRevision final : public StateController<int>
{
    Q_OBJECT
public:
    void bump() { setState(state() + 1); }
};

extern const ControllerProvider<FilesRevision> filesRevisionProvider;

} // namespace halvestra
