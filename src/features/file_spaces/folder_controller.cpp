/*
 * Lists one folder of a file space page by page and runs the changes made in it. load replaces the
 * list with the first page, and loadMore appends the next one by cursor. Creating and renaming
 * reload this folder only, while move, trash and restore bump the files revision, to which live
 * folder controllers and the space list listen, so both ends of a move are refreshed.
 */
#include "features/file_spaces/folder_controller.h"

#include "features/file_spaces/files_api_provider.h"
#include "features/file_spaces/files_revision.h"
#include "features/files/files_api.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"

#include <QTimer>

namespace halvestra {

namespace {

// Used by the changes, whose caller has to learn that there is no client; load and loadMore return
// quietly in that case.
std::shared_ptr<FilesApi> requireApi(ProviderContainer &container)
{
    std::shared_ptr<FilesApi> api = container.read(filesApiProvider);
    if (!api)
        throw ApiException::unavailable();
    return api;
}

} // namespace

FolderController::FolderController(ProviderContainer &container, FolderKey key)
    : m_container(container)
    , m_key(std::move(key))
{}

QCoro::Task<void> FolderController::load()
{
    // Taken before the first wait and tested after it: a controller destroyed meanwhile must not
    // touch its members.
    const AliveGuard g = guard();
    const std::shared_ptr<FilesApi> api = m_container.read(filesApiProvider);
    if (!api)
        co_return;
    try {
        auto fetching = api->nodes(m_key.spaceId, m_key.parentId, m_key.trashed);
        NodePage page = co_await std::move(fetching);
        if (!g)
            co_return;
        // Starting from a fresh state drops an old error and the pages loadMore had added, so a
        // reloaded folder is back at its first page with that page's cursor.
        FolderState next;
        next.items = std::move(page.items);
        next.breadcrumbs = std::move(page.breadcrumbs);
        next.nextCursor = std::move(page.nextCursor);
        setState(std::move(next));
    } catch (const ApiException &) {
        if (!g)
            co_return;
        // Starts from the current state, so the items loaded before stay beside the error.
        FolderState next = state();
        next.error = std::current_exception();
        setState(std::move(next));
    }
}

QCoro::Task<void> FolderController::loadMore()
{
    // Without a cursor there is no further page. A second fetch during the first would use the
    // same cursor and append the same items twice.
    if (!state().nextCursor || state().loadingMore)
        co_return;
    const AliveGuard g = guard();
    const std::shared_ptr<FilesApi> api = m_container.read(filesApiProvider);
    if (!api)
        co_return;
    FolderState loading = state();
    // Set before the wait, so that a call made during it stops at the check above.
    loading.loadingMore = true;
    setState(std::move(loading));
    try {
        auto fetching =
            api->nodes(m_key.spaceId, m_key.parentId, m_key.trashed, state().nextCursor);
        NodePage page = co_await std::move(fetching);
        if (!g)
            co_return;
        // The state is read again after the wait, so a change made meanwhile, such as an item
        // hidden by trash, is kept. The breadcrumbs stay those of the first page.
        FolderState next = state();
        QList<FileNode> items = next.items.value_or(QList<FileNode>());
        items.append(page.items);
        next.items = std::move(items);
        // When the page carries no cursor, later calls return at the first check.
        next.nextCursor = std::move(page.nextCursor);
        next.loadingMore = false;
        setState(std::move(next));
    } catch (const ApiException &) {
        // Not kept: the next scroll tries again.
        if (!g)
            co_return;
        FolderState next = state();
        next.loadingMore = false;
        setState(std::move(next));
    }
}

QCoro::Task<void> FolderController::createFolder(QString name)
{
    const AliveGuard g = guard();
    const std::shared_ptr<FilesApi> api = requireApi(m_container);
    auto creating = api->createFolder(name, m_key.parentId, m_key.spaceId);
    // A failure is not caught here: it reaches the caller, and the reload is skipped.
    co_await std::move(creating);
    if (!g)
        co_return;
    auto loading = load();
    co_await std::move(loading);
}

QCoro::Task<void> FolderController::rename(FileNode node, QString name)
{
    const AliveGuard g = guard();
    const std::shared_ptr<FilesApi> api = requireApi(m_container);
    auto renaming = api->rename(node, name);
    co_await std::move(renaming);
    if (!g)
        co_return;
    // The reload fetches the folder anew, so the renamed node appears as the server now lists it.
    auto loading = load();
    co_await std::move(loading);
}

QCoro::Task<void> FolderController::move(FileNode node, std::optional<QString> parentId,
                                         QString spaceId)
{
    const AliveGuard g = guard();
    const std::shared_ptr<FilesApi> api = requireApi(m_container);
    auto moving = api->move(node, parentId, spaceId);
    co_await std::move(moving);
    // bumpRevision goes through this controller's members, hence the guard. This folder needs no
    // load of its own here, because its revision listener starts one.
    if (g)
        bumpRevision();
}

QCoro::Task<void> FolderController::trash(FileNode node)
{
    const AliveGuard g = guard();
    const std::optional<QList<FileNode>> before = state().items;
    if (before) {
        // Hides the node before the request is sent, so the list reacts at once. The copy taken
        // above is unaffected by the removal, since QList detaches on write.
        FolderState hidden = state();
        hidden.items->removeIf([&](const FileNode &item) { return item.id == node.id; });
        setState(std::move(hidden));
    }
    const std::shared_ptr<FilesApi> api = requireApi(m_container);
    try {
        auto trashing = api->trash(node.id);
        co_await std::move(trashing);
    } catch (const ApiException &) {
        if (g) {
            FolderState back = state();
            back.items = before;
            setState(std::move(back));
        }
        // Passed on after the list is put back, so the caller can still report the failure.
        throw;
    }
    if (g)
        bumpRevision();
}

QCoro::Task<void> FolderController::restore(FileNode node)
{
    const AliveGuard g = guard();
    const std::shared_ptr<FilesApi> api = requireApi(m_container);
    auto restoring = api->restore(node.id);
    co_await std::move(restoring);
    if (g)
        bumpRevision();
}

void FolderController::bumpRevision()
{
    m_container.read(filesRevisionProvider)->bump();
}

// Each key of space, parent and trashed flag gets its own controller, and all of them listen to
// the same revision.
const ControllerFamily<FolderController, FolderKey>
    folderControllerProvider([](Ref &ref, const FolderKey &key) {
        auto controller = std::make_unique<FolderController>(ref.container(), key);
        FolderController *made = controller.get();
        ref.listen(filesRevisionProvider,
                   [made](int, int) { unawaited(made->load(), ignoreTaskError); });
        // The first load waits until the factory has returned; with the controller as context, the
        // timer does nothing if it is gone by then.
        QTimer::singleShot(0, made, [made] { unawaited(made->load(), ignoreTaskError); });
        return controller;
    });

} // namespace halvestra
