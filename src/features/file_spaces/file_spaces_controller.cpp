/*
 * Loads the user's file spaces through the files API and picks the one that takes a conversation's
 * attachments. The provider decides from the session, the files flag and the link whether a new
 * controller starts loading; if so, load runs on a later event loop turn and again at each files
 * revision. attachmentSpace works on the same state, and attachmentSpaceFromFileSpaces hands that
 * lookup to the chat's provider.
 */
#include "features/file_spaces/file_spaces_controller.h"

#include "features/auth/collab_session.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/file_spaces/files_api_provider.h"
#include "features/file_spaces/files_revision.h"
#include "features/files/attachment_space.h"
#include "features/files/files_api.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"

#include <QTimer>

#include <algorithm>

namespace halvestra {

std::optional<FileSpace> FileSpacesState::byId(const QString &id) const
{
    if (!spaces)
        return std::nullopt;
    const auto found = std::find_if(spaces->begin(), spaces->end(),
                                    [&](const FileSpace &space) { return space.id == id; });
    return found == spaces->end() ? std::nullopt : std::optional(*found);
}

FileSpacesController::FileSpacesController(ProviderContainer &container, FileSpacesState initial)
    : StateController(std::move(initial))
    , m_container(container)
{}

// Sorts its own copy. The sort is stable, so spaces of equal kind and title keep the order they
// came in.
QList<FileSpace> FileSpacesController::ordered(QList<FileSpace> spaces)
{
    // QString's operator< compares UTF-16 code units: upper case before lower case, no locale.
    std::stable_sort(spaces.begin(), spaces.end(), [](const FileSpace &a, const FileSpace &b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return a.title < b.title;
    });
    return spaces;
}

QCoro::Task<void> FileSpacesController::load()
{
    // Only this controller's death drops an answer: it is made again on every rebuild.
    const AliveGuard g = guard();
    // Holding the shared pointer keeps this client alive across the wait, even if the provider
    // replaces it meanwhile.
    const std::shared_ptr<FilesApi> api = m_container.read(filesApiProvider);
    // Without a client, a state with no spaces becomes link pending, while a known list stays
    // untouched.
    if (!api) {
        if (!state().spaces)
            setState(FileSpacesState{std::nullopt, nullptr, true});
        co_return;
    }
    // Clears an earlier failure so that a retry shows as loading again. With a list known, the old
    // error stays until this load succeeds or fails.
    if (!state().spaces && state().error)
        setState(FileSpacesState{});
    try {
        auto fetching = api->spaces();
        QList<FileSpace> spaces = co_await std::move(fetching);
        // The controller may have been destroyed during the wait, so the guard is tested before
        // any member is touched.
        if (!g)
            co_return;
        setState(FileSpacesState{ordered(std::move(spaces)), nullptr, false});
    } catch (const ApiException &error) {
        if (!g)
            co_return;
        if (isTransportRefusal(error)) {
            m_container.read(collaborationLinkProvider)->reportRefused(error);
            co_return;
        }
        // The known list goes into the new state with the error. The files view then stays ready,
        // because it looks at the error only when there is no list.
        setState(FileSpacesState{state().spaces, std::current_exception(), false});
    } catch (...) {
        if (!g)
            co_return;
        setState(FileSpacesState{state().spaces, std::current_exception(), false});
    }
}

QCoro::Task<std::optional<FileSpace>>
FileSpacesController::attachmentSpace(std::optional<QString> spaceId)
{
    const AliveGuard g = guard();
    if (!state().spaces) {
        // load keeps API failures in the state instead of throwing them, so after a failed first
        // load the search below runs over an empty list and gives none.
        auto loading = load();
        co_await std::move(loading);
        if (!g)
            co_return std::nullopt;
    }
    if (spaceId) {
        // An id that is not in the list falls through to the choice by kind.
        if (auto own = state().byId(*spaceId))
            co_return own;
    }
    const QList<FileSpace> spaces = state().spaces.value_or(QList<FileSpace>());
    for (const SpaceKind kind : {SpaceKind::personal, SpaceKind::sharedNumber}) {
        const auto found =
            std::find_if(spaces.begin(), spaces.end(),
                         [kind](const FileSpace &space) { return space.kind == kind; });
        if (found != spaces.end())
            co_return *found;
    }
    co_return std::nullopt;
}

const ControllerProvider<FileSpacesController> fileSpacesProvider([](Ref &ref) {
    const bool session = ref.watch(collabSessionProvider).has_value();
    // Selected down to a boolean, so that other changes of the collaboration state don't replace
    // the controller and lose its list.
    const bool filesOn = ref.select(collaborationProvider, [](const CollaborationState &state) {
        return state.status && state.status->filesEnabled;
    });
    const bool linkReady = ref.select(collaborationLinkProvider, [](const CollaborationLink &link) {
        return std::holds_alternative<LinkReady>(link);
    });
    if (!session || !filesOn)
        return std::make_unique<FileSpacesController>(ref.container(), FileSpacesState{});
    // Pending is reported only once the session and files are on; without them the state above
    // stays plainly empty.
    if (!linkReady)
        return std::make_unique<FileSpacesController>(ref.container(),
                                                      FileSpacesState{std::nullopt, nullptr, true});
    auto controller = std::make_unique<FileSpacesController>(ref.container(), FileSpacesState{});
    FileSpacesController *made = controller.get();
    ref.listen(filesRevisionProvider,
               [made](int, int) { unawaited(made->load(), ignoreTaskError); });
    // Deferred so that the factory returns its controller before loading starts. The controller is
    // the timer's context object, so the call is dropped if it is destroyed first.
    QTimer::singleShot(0, made, [made] { unawaited(made->load(), ignoreTaskError); });
    return controller;
});

namespace {

QCoro::Task<std::optional<FileSpace>> attachmentSpaceOf(ProviderContainer *container,
                                                        std::optional<QString> conversationSpaceId)
{
    // The controller is looked up at each call, since a rebuild replaces it.
    auto finding = container->read(fileSpacesProvider)->attachmentSpace(conversationSpaceId);
    co_return co_await std::move(finding);
}

} // namespace

ProviderOverride attachmentSpaceFromFileSpaces()
{
    return attachmentSpaceProvider.overrideWith([](Ref &ref) -> AttachmentSpaceFinder {
        // The container is held by plain pointer, so the finder must not be called after the
        // container is gone.
        return [container = &ref.container()](std::optional<QString> conversationSpaceId) {
            return attachmentSpaceOf(container, std::move(conversationSpaceId));
        };
    });
}

} // namespace halvestra
