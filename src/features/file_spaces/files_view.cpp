/*
 * Decides what the Files area shows from three watched states: the collaboration status, the link
 * and the loaded spaces. The provider returns at the first rule that applies, so the order of the
 * tests is their priority: a notice not yet accepted hides everything after it, and an unavailable
 * link hides even a loaded list.
 */
#include "features/file_spaces/files_view.h"

#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/file_spaces/file_spaces_controller.h"
#include "platform/api/api_exception.h"

#include <algorithm>

namespace halvestra {

namespace {

// Status 0 stands for a request that got no answer. The error must not be null, since rethrowing a
// null exception pointer is undefined.
bool answeredNothing(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        return api.statusCode() == 0;
    } catch (...) {
        return false;
    }
}

FilesView viewOf(FilesViewKind kind)
{
    FilesView view;
    view.kind = kind;
    return view;
}

} // namespace

std::optional<FileSpace> FilesView::first() const
{
    const auto personal = std::find_if(spaces.begin(), spaces.end(), [](const FileSpace &space) {
        return space.kind == SpaceKind::personal;
    });
    if (personal != spaces.end())
        return *personal;
    return spaces.isEmpty() ? std::nullopt : std::optional(spaces.first());
}

const Provider<FilesView> filesViewProvider([](Ref &ref) -> FilesView {
    const CollaborationState collaboration = ref.watch(collaborationProvider);
    const CollaborationLink link = ref.watch(collaborationLinkProvider);
    const FileSpacesState spaces = ref.watch(fileSpacesProvider);
    const auto &status = collaboration.status;
    // With notice version 3 and accepted version 2 the notice is shown; once 3 is accepted it is
    // passed over.
    if (status && collaboration.acceptedNoticeVersion < status->notice.version)
        return viewOf(FilesViewKind::notice);
    if (!status || !status->actor)
        return viewOf(FilesViewKind::noActor);
    if (const auto *unavailable = std::get_if<LinkUnavailable>(&link)) {
        FilesView view = viewOf(FilesViewKind::linkUnavailable);
        view.link = *unavailable;
        return view;
    }
    if (!spaces.spaces && !spaces.error) {
        const bool pending = spaces.linkPending || std::holds_alternative<LinkPending>(link);
        return viewOf(pending ? FilesViewKind::linkPending : FilesViewKind::loading);
    }
    // The test above has already returned when there was no error either, so spaces.error is set
    // here, as answeredNothing needs.
    if (!spaces.spaces) {
        FilesView view = viewOf(FilesViewKind::failed);
        view.offline = answeredNothing(spaces.error);
        return view;
    }
    if (spaces.spaces->isEmpty())
        return viewOf(FilesViewKind::empty);
    FilesView view = viewOf(FilesViewKind::ready);
    view.spaces = *spaces.spaces;
    return view;
});

} // namespace halvestra
