#pragma once

#include "features/files/transfer.h"

#include <QCoroTask>
#include <QList>

namespace halvestra {

// The system's choosers of files and photos as PickedFile records; cancelling gives none. A
// chooser the system cannot open throws.
class FilePickers
{
public:
    virtual ~FilePickers();

    // Several files of any type.
    virtual QCoro::Task<QList<PickedFile>> files() = 0;
    // Several images; for a message each is scaled to at most 2,560 px wide and written again
    // as a JPEG at quality 85.
    virtual QCoro::Task<QList<PickedFile>> photos(bool forMessage = false) = 0;
};

} // namespace halvestra
