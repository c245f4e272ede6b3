/*
 * Puts a folder's page together from header, transfers strip, failure notice, listing and tab bar,
 * and runs the actions on the folder and its nodes. The screen and its FolderListing use the same
 * controller, found by key(), so each follows changes made through it. render() replaces the
 * header alone and leaves the rows to the listing. The actions are static coroutines on a QPointer
 * to the screen: after a wait they test it before using the screen again, and what must outlast
 * the screen, such as container, key and node, is copied first.
 */
#include "app/screens/files/folder_screen.h"

#include "app/files/native_file_pickers.h"
#include "app/screens/files/file_glyphs.h"
#include "app/screens/files/file_sentences.h"
#include "app/screens/files/files_top_bar.h"
#include "app/screens/files/folder_listing.h"
#include "app/screens/files/folder_trail.h"
#include "app/screens/files/node_browser_sheet.h"
#include "app/screens/files/node_icon.h"
#include "app/screens/files/node_row.h"
#include "app/screens/files/pick_files.h"
#include "app/screens/files/space_rows.h"
#include "app/screens/files/space_usage.h"
#include "app/screens/files/transfers_strip.h"
#include "app/shell/app_tab_bar.h"
#include "app/shell/phone_status_banner.h"
#include "design/empty_state_view.h"
#include "design/notice.h"
#include "design/pbx_actions_dialog.h"
#include "design/pbx_button.h"
#include "design/pbx_empty_state.h"
#include "design/pbx_icon.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_snack_dialog.h"
#include "design/pbx_text.h"
#include "design/pbx_text_dialog.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_controller.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/conversation.h"
#include "features/chat/outbox/chat_outbox.h"
#include "features/chat/outbox/outbox_not_saved_exception.h"
#include "features/file_spaces/file_spaces_controller.h"
#include "features/files/file_pickers.h"
#include "features/files/node_ref.h"
#include "features/files/transfer_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/byte_sizes.h"
#include "l10n/device_copy.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"
#include "runtime/platform_capabilities.h"
#include "runtime/providers/provider_container.h"

#include <QVBoxLayout>

namespace halvestra {

namespace {

// Rename and move load the folder again on this code, since the listing no longer matches the
// node. Other refusals only show their sentence.
const QString conflict = QStringLiteral("COLLABORATION_CONFLICT");

// The view with room around it.
QWidget *inset(QWidget *view, QMargins margins, QWidget *parent)
{
    auto *frame = new QWidget(parent);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(margins);
    // The layout makes frame the parent of view, so deleting the frame takes the view with it.
    layout->addWidget(view);
    return frame;
}

// Takes the container and not the screen, so it also works once the screen has closed. The load is
// started, not waited for.
void reloadFolder(ProviderContainer *container, const FolderKey &key)
{
    unawaited(container->read(folderControllerProvider(key))->load(), ignoreTaskError);
}

// The new folder sheet's answer to a name: nothing once made, else the refusal's sentence.
QCoro::Task<std::optional<QString>> createNamed(ProviderContainer *container, FolderKey key,
                                                const AppLocalizations *l10n, QString name)
{
    // The parameters come by value because a coroutine keeps copies of those in its frame, while a
    // reference could dangle after the first wait. The l10n pointer is the exception: its object
    // must live as long as the sheet can ask.
    try {
        auto creating = container->read(folderControllerProvider(key))->createFolder(name);
        co_await std::move(creating);
    } catch (const ApiException &error) {
        co_return filesErrorMessage(*l10n, error);
    }
    co_return std::nullopt;
}

// The rename sheet's answer: the same name sends nothing; a conflict reloads the folder.
QCoro::Task<std::optional<QString>> renameTo(ProviderContainer *container, FolderKey key,
                                             const AppLocalizations *l10n, FileNode node,
                                             QString name)
{
    if (name == node.name)
        co_return std::nullopt;
    try {
        auto renaming = container->read(folderControllerProvider(key))->rename(node, name);
        co_await std::move(renaming);
    } catch (const ApiException &error) {
        // The reload runs beside the answer: the sentence goes back to the sheet without waiting
        // for the fresh rows.
        if (error.code() == conflict)
            reloadFolder(container, key);
        co_return filesErrorMessage(*l10n, error);
    }
    co_return std::nullopt;
}

// Runs from the snack's undo, perhaps after the screen has closed. The restore needs only
// container and key; context serves to show a refusal and is tested first. Success shows no
// message.
QCoro::Task<void> undoTrash(QPointer<QWidget> context, ProviderContainer *container, FolderKey key,
                            FileNode node)
{
    try {
        auto restoring = container->read(folderControllerProvider(key))->restore(node);
        co_await std::move(restoring);
    } catch (const ApiException &error) {
        if (context)
            showPbxSnack(context, filesErrorMessage(AppLocalizations::of(context), error, node));
    }
}

} // namespace

FolderScreen::FolderScreen(ProviderContainer &container, QString spaceId,
                           std::optional<QString> folderId, int depth, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_spaceId(std::move(spaceId))
    , m_folderId(std::move(folderId))
    , m_depth(depth)
{
    setObjectName(QStringLiteral("folder-screen"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A fixed place for the header. render() swaps what is inside it, so the listing below keeps
    // its widgets and its scroll position.
    m_headerSlot = new QWidget(this);
    auto *slot = new QVBoxLayout(m_headerSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(0);
    column->addWidget(m_headerSlot);
    column->addWidget(new TransfersStrip(container, this));
    m_notice = new Notice(QString(), true, this);
    m_notice->setContentsMargins(16, 8, 16, 0);
    m_notice->hide();
    column->addWidget(m_notice);

    // The callbacks below hand this pointer on to coroutines that may still be waiting when the
    // screen is deleted; it turns null then.
    const QPointer<FolderScreen> self(this);
    m_listing = new FolderListing(
        container, key(),
        [self](const FileNode &node, QWidget *parent) -> QWidget * {
            NodeRow::Actions actions;
            // The node is captured by value, so the row's actions work with the node as it was
            // when the row was built.
            actions.open = [self, node] { open(self, node); };
            actions.menu = [self, node] { unawaited(nodeMenu(self, node), ignoreTaskError); };
            return new NodeRow(self->m_container, node, actions, parent);
        },
        [self](QWidget *parent) -> QWidget * {
            // This can run inside the FolderListing constructor, if the controller already holds
            // an empty page. m_listing is not set at that point, so the builder keeps to the ids
            // and the container.
            const AppLocalizations &text = AppLocalizations::of(parent);
            const bool top = !self->m_folderId;
            const bool writable = self->writable();
            auto *empty = new EmptyStateView(top ? lucide::folderOpen : lucide::folder,
                                             top ? text.filesEmptyTop() : text.filesEmptyFolder(),
                                             writable ? text.onDevice().filesEmptyBody()
                                                      : text.filesReadOnlyEmpty(),
                                             std::nullopt, std::nullopt, parent);
            if (writable) {
                ProviderContainer *container = &self->m_container;
                // Makes the click handler for one of the two pickers: false picks files, true
                // picks photos.
                const auto pickThen = [self, container](bool photos) {
                    return [self, container, photos] {
                        // The coroutine lambda captures nothing and gets all it needs as
                        // parameters. Captures live in the closure, which is gone after the first
                        // wait, while parameters are copied into the coroutine's frame.
                        auto picking = [](QPointer<FolderScreen> at, ProviderContainer *c,
                                          bool photo) -> QCoro::Task<void> {
                            std::shared_ptr<FilePickers> pickers = c->read(filePickersProvider);
                            // The shared pointer is captured so that the pickers stay alive while
                            // the user is choosing.
                            auto picked = pickFiles(at, [pickers, photo] {
                                return photo ? pickers->photos(false) : pickers->files();
                            });
                            const QList<PickedFile> files = co_await std::move(picked);
                            co_await upload(at, files);
                        };
                        unawaited(picking(self, container, photos), ignoreTaskError);
                    };
                };
                empty->emptyState()->setAction(text.filesUploadFile(), pickThen(false));
                empty->emptyState()->setSecondaryAction(text.filesAddPhoto(), pickThen(true));
            }
            return empty;
        },
        this);
    column->addWidget(m_listing, 1);
    // The tab bar is left out on desktop. Elsewhere it gets the route of this very folder.
    if (!container.read(platformCapabilitiesProvider).isDesktop())
        column->addWidget(new AppTabBar(container, Routes::folder(m_spaceId, m_folderId), this));
    Q_UNUSED(l10n);

    // The header draws on two sources: breadcrumbs and errors come from the folder, while the
    // space's title, usage and state come from the spaces. Either one changing has to redraw it.
    container.watch(this, folderControllerProvider(key()),
                    [this](const FolderState &) { render(); });
    container.watch(this, fileSpacesProvider, [this](const FileSpacesState &) { render(); });
    render();
}

// Asked for on each use, so the screen keeps no controller pointer that could go stale.
FolderController *FolderScreen::controller() const
{
    return m_container.read(folderControllerProvider(key()));
}

// Empty when the spaces state holds no space with this id; callers have to cope with that.
std::optional<FileSpace> FolderScreen::space() const
{
    return m_container.read(fileSpacesProvider)->state().byId(m_spaceId);
}

// A space that is not known counts as writable, so the actions do not vanish while the spaces are
// missing; upload() then asks for the space itself and stops without one. A known space in any
// state but active is read-only.
bool FolderScreen::writable() const
{
    const std::optional<FileSpace> known = space();
    return !known || known->state == SpaceState::active;
}

// The last breadcrumb is the folder itself, so a path of "Work" and "Plans" gives "Plans". The top
// level, or a folder whose breadcrumbs are not there, shows the space's title, and an unknown
// space gives an empty string.
QString FolderScreen::title() const
{
    const FolderState &state = controller()->state();
    if (m_folderId && !state.breadcrumbs.isEmpty())
        return state.breadcrumbs.last().name;
    const std::optional<FileSpace> known = space();
    return known ? spaceTitle(AppLocalizations::of(this), *known) : QString();
}

void FolderScreen::render()
{
    const FolderState &state = controller()->state();
    // The notice is for an error beside items that are still shown. Without items the listing
    // shows the failure itself, so the two do not appear together.
    m_notice->setVisible(state.items && state.error);
    if (state.items && state.error)
        m_notice->setNotice(folderLoadFailure(AppLocalizations::of(this), state.error), true);
    QLayout *slot = m_headerSlot->layout();
    // The old header may hold the button whose click led here, so its widgets are hidden now and
    // deleted later.
    while (QLayoutItem *item = slot->takeAt(0)) {
        if (QWidget *gone = item->widget()) {
            gone->hide();
            gone->deleteLater();
        }
        delete item;
    }
    // The old trail goes with the old header. header() sets the pointer again only for a folder
    // with breadcrumbs, so it must not keep the former value.
    m_trail = nullptr;
    slot->addWidget(header());
}

// Builds the whole header from the state as it is now; nothing in it updates by itself. It also
// sets m_trail, so render() has to clear that first.
QWidget *FolderScreen::header()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const FolderState &state = controller()->state();
    const std::optional<FileSpace> known = space();
    const bool canWrite = writable();
    auto *box = new QWidget(m_headerSlot);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const QPointer<FolderScreen> self(this);
    QList<QWidget *> actions;
    if (canWrite) {
        auto *adding = PbxButton::iconButton(lucide::plus, l10n.filesAdd(), box);
        adding->setObjectName(QStringLiteral("folder-add"));
        adding->setToolTip(adding->accessibleName());
        connect(adding, &QAbstractButton::clicked, this,
                [self] { unawaited(FolderScreen::add(self), ignoreTaskError); });
        actions << adding;
    }
    // The trash belongs to the space and not to a folder, so its button is on the top level only.
    if (!m_folderId) {
        auto *toTrash = PbxButton::iconButton(lucide::trash, l10n.filesTrash(), box);
        toTrash->setObjectName(QStringLiteral("folder-trash"));
        toTrash->setToolTip(toTrash->accessibleName());
        connect(toTrash, &QAbstractButton::clicked, this,
                [go = goTo(m_container, Routes::trash(m_spaceId))] { go(); });
        actions << toTrash;
    }
    column->addWidget(new FilesTopBar(m_container, 44, actions, box));
    column->addWidget(new PhoneProblemBanner(m_container, QMargins(16, 0, 16, 8), box));

    auto *title = newPbxText(this->title(), [](const PbxTheme &t) { return t.text.headlineLarge; });
    title->setObjectName(QStringLiteral("folder-title"));
    title->setMaxLines(2);
    title->setHeading(true);
    column->addWidget(inset(title, QMargins(20, 0, 20, 0), box));
    // Trail and usage exclude each other. A folder without breadcrumbs yet takes the second
    // branch, in line with title(), which shows the space's name then.
    if (m_folderId && !state.breadcrumbs.isEmpty()) {
        m_trail = new FolderTrail(
            trailSteps(known ? spaceTitle(l10n, *known) : QString(), state.breadcrumbs),
            [self](const TrailStep &step) {
                if (self)
                    self->openStep(step);
            },
            box);
        column->addWidget(m_trail);
    } else if (known) {
        auto *usage = newPbxText(spaceUsageLine(l10n, *known), [](const PbxTheme &t) {
            return t.text.bodyMedium.withColor(t.colors.textMuted).tabular();
        });
        usage->setObjectName(QStringLiteral("folder-usage"));
        column->addWidget(inset(usage, QMargins(20, 4, 20, 8), box));
    }
    // Reached only with a known space, since writable() is true for an unknown one.
    if (!canWrite) {
        auto *banner =
            new PbxInfoBanner(l10n.filesReadOnly(), QString(), lucide::info, nullptr, false, box);
        banner->setObjectName(QStringLiteral("read-only-banner"));
        column->addWidget(inset(banner, QMargins(16, 4, 16, 8), box));
    }
    return box;
}

// step.steps is how many levels up the place lies, and m_depth how many folder pages lie below
// this one. At depth 2, two steps pop two pages, while three steps open the folder by its route.
// Zero steps do nothing.
void FolderScreen::openStep(const TrailStep &step)
{
    std::shared_ptr<RouteRequests> requests = m_container.read(routeRequestsProvider);
    // Deeper than the pages below this one: they are not the path, so the place is opened anew.
    if (step.steps > m_depth) {
        requests->go(Routes::folder(m_spaceId, step.folderId));
        return;
    }
    for (int i = 0; i < step.steps; ++i)
        requests->pop();
}

// Lets the user choose what to add, then goes on to newFolder() or to a picker and upload().
// Closing the sheet without a choice ends it.
QCoro::Task<void> FolderScreen::add(QPointer<FolderScreen> self)
{
    if (!self)
        co_return;
    const AppLocalizations &l10n = AppLocalizations::of(self);
    PbxActionsExtras extras;
    // A reference into live state, used up before the first wait and not touched after it.
    const CollaborationState &collab = self->m_container.read(collaborationProvider)->state();
    // The size note needs a known status and a user outside the company network; with no status
    // there is no note.
    if (collab.status && !collab.status->onCompanyNetwork)
        extras.note = l10n.filesRemoteLimit(
            formatBytes(collab.status->limits.remoteMaxFileBytes, l10n.localeName()));
    const std::vector<PbxAction<AddAction>> actions{
        {AddAction::file, l10n.filesUploadFile(), lucide::upload},
        {AddAction::photo, l10n.filesPhoto(), lucide::image},
        {AddAction::folder, l10n.filesNewFolder(), lucide::folder},
    };
    auto choosing = showPbxActions(self.data(), actions, extras);
    const std::optional<AddAction> chosen = co_await std::move(choosing);
    if (!chosen || !self)
        co_return;
    if (*chosen == AddAction::folder) {
        co_await newFolder(self);
        co_return;
    }
    std::shared_ptr<FilePickers> pickers = self->m_container.read(filePickersProvider);
    const bool photos = *chosen == AddAction::photo;
    // Picking nothing gives an empty list, for which upload() queues nothing.
    auto picking = pickFiles(
        self, [pickers, photos] { return photos ? pickers->photos(false) : pickers->files(); });
    const QList<PickedFile> files = co_await std::move(picking);
    co_await upload(self, files);
}

// Queues the files one by one in the order picked, each after the queueing of the one before has
// finished. Space and parent folder are read before the first wait, so closing the screen or
// moving on does not change where they go.
QCoro::Task<void> FolderScreen::upload(QPointer<FolderScreen> self, QList<PickedFile> files)
{
    if (!self)
        co_return;
    const std::optional<FileSpace> space = self->space();
    if (!space)
        co_return;
    // The queue is read once: the uploads go on when the screen has gone meanwhile.
    TransferController *queue = self->m_container.read(transferControllerProvider);
    // Empty on the top level: the file then has no parent folder.
    const std::optional<QString> parent = self->m_folderId;
    // The queue can go away between two files, so it is tested before each one; the screen is no
    // longer needed here.
    const QPointer<TransferController> alive(queue);
    for (const PickedFile &file : files) {
        if (!alive)
            co_return;
        auto queueing = queue->upload(file, *space, false, parent);
        co_await std::move(queueing);
    }
}

QCoro::Task<void> FolderScreen::newFolder(QPointer<FolderScreen> self)
{
    if (!self)
        co_return;
    // A pointer, because the lambda below captures by value: capturing a reference would copy the
    // whole object.
    const AppLocalizations *l10n = &AppLocalizations::of(self);
    ProviderContainer *container = &self->m_container;
    const FolderKey key = self->key();
    // The sheet passes the typed name to createNamed(). The callback holds container and key
    // instead of the screen, so it does not depend on the screen still being there.
    auto sheet = showPbxTextSheet(
        self, l10n->filesNewFolder(), l10n->filesFolderName(), l10n->filesCreateFolder(),
        l10n->filesCancelAction(),
        [container, key, l10n](QString name) { return createNamed(container, key, l10n, name); });
    co_await std::move(sheet);
}

// Offers what fits the node and then runs the choice. A file in a writable space with chat on gets
// open, send, rename, move and trash; a folder there has no send, and a folder in a read-only
// space can only be opened.
QCoro::Task<void> FolderScreen::nodeMenu(QPointer<FolderScreen> self, FileNode node)
{
    if (!self)
        co_return;
    const AppLocalizations &l10n = AppLocalizations::of(self);
    const CollaborationState &collab = self->m_container.read(collaborationProvider)->state();
    // Without a known status chat counts as off, so sending is not offered.
    const bool chat = collab.status && collab.status->chatEnabled;
    const bool folder = node.kind == NodeKind::folder;
    std::vector<PbxAction<NodeAction>> actions{
        {NodeAction::open, l10n.filesOpen(), folder ? lucide::folderOpen : lucide::externalLink}};
    if (!folder && chat)
        actions.emplace_back(NodeAction::send, l10n.filesSendInConversation(), lucide::send);
    if (self->writable()) {
        actions.emplace_back(NodeAction::rename, l10n.filesRename(), lucide::pencil);
        actions.emplace_back(NodeAction::move, l10n.filesMove(), lucide::folderInput);
        actions.emplace_back(NodeAction::trash, l10n.filesMoveToTrash(), lucide::trash, true,
                             l10n.filesMoveToTrashDetail());
    }
    PbxActionsExtras extras;
    extras.title = node.name;
    extras.note = nodeDetails(l10n, node);
    ProviderContainer *container = &self->m_container;
    // The sheet calls this to make the icon, so it captures the container and a copy of the node
    // and not the screen.
    extras.leading = [container, node] {
        return new NodeIcon(*container, node.id,
                            fileIconFor(node.mime, node.kind == NodeKind::folder),
                            node.hasThumbnail, 44);
    };
    auto choosing = showPbxActions(self.data(), actions, extras);
    const std::optional<NodeAction> chosen = co_await std::move(choosing);
    // Covers both a sheet closed without a choice and a screen deleted while the sheet was open.
    if (!chosen || !self)
        co_return;
    switch (*chosen) {
    case NodeAction::open:
        open(self, node);
        break;
    case NodeAction::send:
        co_await sendInChat(self, node);
        break;
    case NodeAction::rename:
        co_await rename(self, node);
        break;
    case NodeAction::move:
        co_await move(self, node);
        break;
    case NodeAction::trash:
        co_await trash(self, node);
        break;
    }
}

// A folder opens as a new page on top of this one. For a file the transfer controller starts a
// download of the version listed here, which does not wait for the screen or report back to it.
void FolderScreen::open(QPointer<FolderScreen> self, const FileNode &node)
{
    if (!self)
        return;
    ProviderContainer &container = self->m_container;
    if (node.kind == NodeKind::folder) {
        // The new page has one more page below it, and openStep() there relies on that number.
        // std::any gives it back only under the exact type it was stored with.
        container.read(routeRequestsProvider)
            ->push(Routes::folder(self->m_spaceId, node.id), std::any(self->m_depth + 1));
        return;
    }
    unawaited(
        container.read(transferControllerProvider)->download(nodeRefOf(node), true, node.version),
        ignoreTaskError);
}

// Sends a file that is already stored: the attachment names the node by id and has no transfer, so
// nothing is uploaded here.
QCoro::Task<void> FolderScreen::sendInChat(QPointer<FolderScreen> self, FileNode node)
{
    if (!self)
        co_return;
    auto choosing = showConversationPicker(self, self->m_container);
    const std::optional<Conversation> chosen = co_await std::move(choosing);
    if (!chosen || !self)
        co_return;
    ProviderContainer *container = &self->m_container;
    // A node without a size goes out as 0 bytes, and one without a type as
    // application/octet-stream.
    const OutboxAttachment attachment{
        .transferId = std::nullopt,
        .nodeId = node.id,
        .name = node.name,
        .sizeBytes = node.sizeBytes.value_or(0),
        .mime = node.mime.value_or(QStringLiteral("application/octet-stream"))};
    // The flag carries the failure out of the try block, so a single test of self covers both
    // outcomes. Exceptions of other types leave the coroutine and end in the caller's
    // ignoreTaskError.
    bool notSaved = false;
    try {
        auto sending =
            container->read(chatControllerProvider)->outbox().send(chosen->id, {attachment}, {});
        co_await std::move(sending);
    } catch (const OutboxNotSavedException &) {
        notSaved = true;
    }
    if (!self)
        co_return;
    const AppLocalizations &l10n = AppLocalizations::of(self);
    if (notSaved) {
        showPbxSnack(self, l10n.onDevice().chatNotSaved());
        co_return;
    }
    // The snack's action leads to the conversation the file went to, not to the file.
    showPbxSnack(self, l10n.filesSentTo(chosen->displayName()), l10n.filesOpen(),
                 goTo(*container, Routes::conversation(chosen->id)));
}

// Opens the sheet with the present name filled in and leaves the answer to renameTo(), which gets
// the node as it was when the menu opened.
QCoro::Task<void> FolderScreen::rename(QPointer<FolderScreen> self, FileNode node)
{
    if (!self)
        co_return;
    const AppLocalizations *l10n = &AppLocalizations::of(self);
    ProviderContainer *container = &self->m_container;
    const FolderKey key = self->key();
    auto sheet = showPbxTextSheet(
        self, l10n->filesRename(), l10n->filesName(), l10n->filesSave(), l10n->filesCancelAction(),
        [container, key, l10n, node](QString name) {
            return renameTo(container, key, l10n, node, name);
        },
        node.name);
    co_await std::move(sheet);
}

// The target may lie in another space, so both its parent and its space are passed on. The picker
// is given the node's id along with the title.
QCoro::Task<void> FolderScreen::move(QPointer<FolderScreen> self, FileNode node)
{
    if (!self)
        co_return;
    auto choosing = showFolderPicker(self, self->m_container, node.id,
                                     AppLocalizations::of(self).filesMoveTitle(node.name));
    const std::optional<FolderTarget> target = co_await std::move(choosing);
    if (!target || !self)
        co_return;
    // Copied before the wait: a conflict reloads the folder even when the screen has closed, and
    // only the sentence needs self.
    ProviderContainer *container = &self->m_container;
    const FolderKey key = self->key();
    std::optional<QString> refused;
    try {
        auto moving = container->read(folderControllerProvider(key))
                          ->move(node, target->parentId, target->spaceId);
        co_await std::move(moving);
    } catch (const ApiException &error) {
        if (error.code() == conflict)
            reloadFolder(container, key);
        if (self)
            refused = filesErrorMessage(AppLocalizations::of(self), error, node);
    }
    // One snack serves both outcomes: the refusal if there is one, else the sentence that the node
    // was moved.
    if (self)
        showPbxSnack(self, refused.value_or(AppLocalizations::of(self).filesMoved(node.name)));
}

// Moves the node to the trash without asking first and offers an undo afterwards.
QCoro::Task<void> FolderScreen::trash(QPointer<FolderScreen> self, FileNode node)
{
    if (!self)
        co_return;
    ProviderContainer *container = &self->m_container;
    const FolderKey key = self->key();
    std::optional<QString> refused;
    try {
        auto trashing = container->read(folderControllerProvider(key))->trash(node);
        co_await std::move(trashing);
    } catch (const ApiException &error) {
        if (self)
            refused = filesErrorMessage(AppLocalizations::of(self), error, node);
    }
    if (!self)
        co_return;
    // Returns before the undo is offered, so an undo exists only for a node that did reach the
    // trash.
    if (refused) {
        showPbxSnack(self, *refused);
        co_return;
    }
    const AppLocalizations &l10n = AppLocalizations::of(self);
    // The undo may be pressed after this coroutine has ended and the screen has closed. It
    // therefore captures a guarded pointer for messages, plus container, key and node for the
    // restore itself.
    const QPointer<QWidget> context(self.data());
    showPbxSnack(self, l10n.filesMovedToTrash(node.name), l10n.filesUndo(),
                 [context, container, key, node] {
                     unawaited(undoTrash(context, container, key, node), ignoreTaskError);
                 });
}

} // namespace halvestra
