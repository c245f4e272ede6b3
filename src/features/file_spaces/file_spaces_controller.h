#pragma once

#include "features/files/file_records.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QList>

#include <exception>
#include <optional>

namespace halvestra {

struct FileSpacesState
{
    // None until the first list arrives; kept, in order, through failed reloads.
    std::optional<QList<FileSpace>> spaces;
    // The last load's failure, an ApiException as a rule.
    std::exception_ptr error;
    // No files client yet: the collaboration link is still being decided.
    bool linkPending = false;
    bool operator==(const FileSpacesState &) const = default;

    std::optional<FileSpace> byId(const QString &id) const;
};

// The user's file spaces, sorted by kind (personal, shared number, group) and then by title
// code unit by code unit. Made again whenever the session, files being on or the link being
// ready changes; while all hold it loads at once and again at every files revision.
class FileSpacesController final : public StateController<FileSpacesState>
{
    Q_OBJECT
public:
    FileSpacesController(ProviderContainer &container, FileSpacesState initial);

    // Reloads the list. A transport refusal turns the collaboration link off and leaves the
    // state as it was; another failure is kept beside the spaces known before.
    QCoro::Task<void> load();
    // Where a conversation's attachments go: its own space when it is loaded, else the first
    // personal space, else the first shared-number space, else none (never a group space by
    // kind). Loads the list first when none is known.
    QCoro::Task<std::optional<FileSpace>> attachmentSpace(std::optional<QString> spaceId);

    static QList<FileSpace> ordered(QList<FileSpace> spaces);

private:
    ProviderContainer &m_container;
};

extern const ControllerProvider<FileSpacesController> fileSpacesProvider;

// The chat's attachment-space seam answered from the file spaces, for the app's container.
ProviderOverride attachmentSpaceFromFileSpaces();

} // namespace halvestra
