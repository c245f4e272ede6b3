/*
 * Walks through spaces and their folders in one widget, either to pick files or to choose a folder
 * as the target of a move. The position is the open space plus the path of folders below it; no
 * space means the list of spaces. Opening, tapping and going up change that state, start a fetch
 * where a folder is to be read, and rebuild the slots from it. A generation number ties every
 * fetch to the place it was started for, so late answers are dropped. The outcome leaves through
 * the done callback: a target, a list of files, or neither on cancel.
 */
#include "app/screens/files/node_browser.h"

#include "app/screens/files/browser_rows.h"
#include "app/screens/files/file_glyphs.h"
#include "app/screens/files/file_kinds.h"
#include "app/screens/files/file_sentences.h"
#include "app/screens/files/folder_listing.h"
#include "app/screens/files/node_row_spinner.h"
#include "app/screens/files/space_rows.h"
#include "design/failure_view.h"
#include "design/notice.h"
#include "design/pbx_button.h"
#include "design/pbx_choice_records.h"
#include "design/pbx_icon.h"
#include "design/pbx_lazy_list.h"
#include "design/pbx_search_field.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "design/skeleton_rows.h"
#include "features/file_spaces/file_spaces_controller.h"
#include "features/file_spaces/files_api_provider.h"
#include "features/files/files_api.h"
#include "l10n/app_localizations.h"
#include "l10n/byte_sizes.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"
#include "runtime/providers/provider_container.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace halvestra {

namespace {

constexpr int spinnerHeight = 56;

// Empties a slot that already has a layout. The old widgets are hidden at once but deleted only
// from the event loop, because a rebuild can start inside a signal of the very widget being
// removed, such as the list's scroll bar through loadMore(). Deleting the layout item does not
// delete its widget.
void clear(QWidget *slot)
{
    QLayout *layout = slot->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *gone = item->widget()) {
            gone->hide();
            gone->deleteLater();
        }
        delete item;
    }
}

QWidget *slotIn(QVBoxLayout *column, QWidget *parent, int stretch = 0)
{
    auto *slot = new QWidget(parent);
    auto *layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only the body is given a stretch of 1, so it takes the spare height while the other slots
    // keep to their content.
    column->addWidget(slot, stretch);
    return slot;
}

} // namespace

NodeBrowser::NodeBrowser(ProviderContainer &container, const AppLocalizations &l10n,
                         Setting setting, Done done, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_l10n(l10n)
    , m_setting(std::move(setting))
    , m_done(std::move(done))
{
    setObjectName(QStringLiteral("node-browser"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_headerSlot = slotIn(column, this);
    m_searchSlot = slotIn(column, this);
    m_bodySlot = slotIn(column, this, 1);
    m_bottomSlot = slotIn(column, this);
    rebuild();
    if (m_setting.pickMode) {
        container.watch(this, fileSpacesProvider, [this](const FileSpacesState &) {
            // Opening must be tried before the rebuild, so the space is shown directly if this
            // change is the one that made the spaces known. The rebuild is still needed when
            // nothing opens, as the list and the back button depend on the spaces.
            openMine();
            rebuild();
        });
        // After the first frame, as the spaces may be known already.
        QTimer::singleShot(0, this, [this] { openMine(); });
    } else {
        container.watch(this, fileSpacesProvider, [this](const FileSpacesState &) { rebuild(); });
    }
}

// Opens the personal space on its own, at most once. While the spaces are unknown it leaves the
// flag unset and can be tried again; once they are known the flag is set even if none is personal.
// Without the flag, going up to the list of spaces would be undone by the next change of the
// spaces.
void NodeBrowser::openMine()
{
    if (m_openedMine || m_space)
        return;
    const std::optional<QList<FileSpace>> spaces =
        m_container.read(fileSpacesProvider)->state().spaces;
    if (!spaces)
        return;
    m_openedMine = true;
    for (const FileSpace &space : *spaces) {
        if (space.kind == SpaceKind::personal) {
            openSpaceRow(space);
            return;
        }
    }
}

void NodeBrowser::openSpaceRow(const FileSpace &space)
{
    m_space = space;
    m_path.clear();
    m_query.clear();
    // With neither items nor an error, body() draws the skeleton until the first page is in.
    m_pageItems.reset();
    m_pageError = nullptr;
    load();
    rebuild();
}

void NodeBrowser::load()
{
    if (!m_space || !m_container.read(filesApiProvider))
        return;
    // Makes every fetch still under way stale, first pages and further pages alike. The paging
    // state is cleared with it, because a cursor or extra nodes of the former folder must not be
    // joined to the new one.
    ++m_generation;
    m_moreErrorText.clear();
    m_more.clear();
    m_cursor.reset();
    m_loadingMore = false;
    unawaited(fetchPage(this, m_generation), ignoreTaskError);
}

QCoro::Task<void> NodeBrowser::fetchPage(QPointer<NodeBrowser> self, int generation)
{
    // Everything the request needs is copied into locals before the wait, since the browser may be
    // destroyed during it. The shared pointer keeps the API object alive for as long as the
    // request runs.
    std::shared_ptr<FilesApi> api = self->m_container.read(filesApiProvider);
    const QString spaceId = self->m_space->id;
    // No parent stands for the top level of the space.
    const std::optional<QString> parent =
        self->m_path.isEmpty() ? std::nullopt : std::optional(self->m_path.last().id);
    std::optional<NodePage> page;
    std::exception_ptr error;
    try {
        auto fetching = api->nodes(spaceId, parent);
        page = co_await std::move(fetching);
    } catch (...) {
        // Any failure is kept as it is, so that body() can turn it into the failure view with its
        // retry.
        error = std::current_exception();
    }
    // A folder left meanwhile, or a return to the spaces, makes this answer stale.
    if (!self || generation != self->m_generation)
        co_return;
    if (page) {
        self->m_pageItems = page->items;
        self->m_pageError = nullptr;
        self->m_cursor = page->nextCursor;
    } else {
        self->m_pageItems.reset();
        self->m_pageError = error;
    }
    self->rebuild();
}

// Asks for the next page, if there is one and none is on its way. The scroll signal can fire many
// times near the end, and the loading flag turns those calls into a single request. The generation
// is not raised, as the new page belongs to the folder already shown.
void NodeBrowser::loadMore()
{
    if (!m_space || !m_cursor || m_loadingMore || !m_container.read(filesApiProvider))
        return;
    m_loadingMore = true;
    // Rebuilt before the request starts, so the list gains its spinner row.
    rebuild();
    unawaited(fetchMore(this, m_generation), ignoreTaskError);
}

QCoro::Task<void> NodeBrowser::fetchMore(QPointer<NodeBrowser> self, int generation)
{
    std::shared_ptr<FilesApi> api = self->m_container.read(filesApiProvider);
    const QString spaceId = self->m_space->id;
    const std::optional<QString> parent =
        self->m_path.isEmpty() ? std::nullopt : std::optional(self->m_path.last().id);
    const std::optional<QString> cursor = self->m_cursor;
    std::optional<NodePage> page;
    std::optional<QString> refused;
    try {
        auto fetching = api->nodes(spaceId, parent, false, cursor);
        page = co_await std::move(fetching);
    } catch (const ApiException &error) {
        // The text needs the browser's localisation, so it can be made only while the browser
        // still exists.
        if (self)
            refused = filesErrorMessage(self->m_l10n, error);
    }
    if (!self || generation != self->m_generation)
        co_return;
    // Set back only after the stale check: the flag may by now belong to another folder's request,
    // which an old answer must not end.
    self->m_loadingMore = false;
    if (page) {
        self->m_more.append(page->items);
        // A page without a next cursor is the last one, and loadMore() then returns early.
        self->m_cursor = page->nextCursor;
    } else if (refused) {
        // The cursor stays: the next scroll near the end asks for the same page again.
        self->m_moreErrorText = *refused;
    }
    self->rebuild();
}

void NodeBrowser::tap(const FileNode &node)
{
    if (node.kind == NodeKind::folder) {
        if (m_setting.pickMode)
            m_query.clear();
        m_path.append(node);
        load();
        rebuild();
        return;
    }
    if (!m_setting.pickMode)
        return;
    // Gives the position of the file in the selection, or its size when absent. With a and b
    // selected, tapping b finds 1 and removes it; tapping c finds 2, the size, and appends it.
    // Files are compared by id, and the selection outlives moves between folders and spaces, so
    // files from several places can be added together.
    const qsizetype at = std::find_if(m_selected.cbegin(), m_selected.cend(),
                                      [&](const FileNode &n) { return n.id == node.id; }) -
                         m_selected.cbegin();
    if (at < m_selected.size())
        m_selected.removeAt(at);
    else
        m_selected.append(node);
    rebuild();
}

void NodeBrowser::up()
{
    m_query.clear();
    if (!m_path.isEmpty()) {
        m_path.removeLast();
        load();
        rebuild();
        return;
    }
    // No load() follows on the way back to the spaces, so the generation is raised here. Otherwise
    // an answer for the folder just left could still fill in its items.
    ++m_generation;
    m_space.reset();
    m_pageItems.reset();
    m_pageError = nullptr;
    m_more.clear();
    m_cursor.reset();
    m_loadingMore = false;
    rebuild();
}

// Redraws the body alone. A full rebuild is not needed, since neither the header nor the bottom
// bar depends on the query. Trimming and lower case make " Plan " match "floorplan.pdf".
void NodeBrowser::setQuery(const QString &text)
{
    m_query = text.trimmed().toLower();
    clear(m_bodySlot);
    m_list = nullptr;
    m_bodySlot->layout()->addWidget(body());
}

// Filters the nodes fetched so far, the first page followed by the further ones, and asks the
// server for nothing. The order of the pages is kept.
QList<FileNode> NodeBrowser::shownNodes() const
{
    QList<FileNode> shown;
    if (!m_space || !m_pageItems)
        return shown;
    for (const FileNode &node : *m_pageItems + m_more) {
        // Hiding the excluded node also keeps the user from entering it, so when it is a folder
        // nothing inside it can be reached as a target.
        if (m_setting.excludedId && node.id == *m_setting.excludedId)
            continue;
        if (!m_setting.pickMode && node.kind != NodeKind::folder)
            continue;
        if (!m_query.isEmpty() && !node.name.toLower().contains(m_query))
            continue;
        shown.append(node);
    }
    return shown;
}

bool NodeBrowser::showsBack() const
{
    if (!m_space)
        return false;
    // The picker starts in the personal space, so its top level offers a way back only when there
    // are at least two spaces to choose from. Deeper folders and other spaces always have one.
    if (m_setting.pickMode && m_path.isEmpty() && m_space->kind == SpaceKind::personal) {
        const auto spaces = m_container.read(fileSpacesProvider)->state().spaces;
        return spaces && spaces->size() >= 2;
    }
    return true;
}

QString NodeBrowser::headerText() const
{
    // At the picker's starting point the title of the task is shown in place of the space's own,
    // just as on the list of spaces.
    if (!m_space ||
        (m_setting.pickMode && m_path.isEmpty() && m_space->kind == SpaceKind::personal))
        return m_setting.title;
    if (!m_path.isEmpty())
        return m_path.last().name;
    return spaceTitle(m_l10n, *m_space);
}

void NodeBrowser::rebuild()
{
    clear(m_headerSlot);
    m_headerSlot->layout()->addWidget(header());
    // The search starts afresh in every folder, and keeps its text (and focus) within one.
    const QString searchKey = m_setting.pickMode && m_space
                                  ? (m_path.isEmpty() ? m_space->id : m_path.last().id)
                                  : QString();
    if (searchKey != m_searchKey) {
        m_searchKey = searchKey;
        clear(m_searchSlot);
        if (!searchKey.isEmpty()) {
            auto *search = new PbxSearchField(
                m_l10n.filesSearchMine(), [this](const QString &text) { setQuery(text); }, false,
                m_searchSlot);
            auto *inset = new QWidget(m_searchSlot);
            auto *insetLayout = new QVBoxLayout(inset);
            insetLayout->setContentsMargins(16, 0, 16, 8);
            insetLayout->addWidget(search);
            m_searchSlot->layout()->addWidget(inset);
        }
    }
    clear(m_bodySlot);
    // The old list is already on its way to deletion, and body() does not set a new one in the
    // loading, failed or empty states.
    m_list = nullptr;
    m_bodySlot->layout()->addWidget(body());
    clear(m_bottomSlot);
    m_bottomSlot->layout()->addWidget(bottom());
}

QWidget *NodeBrowser::header()
{
    auto *bar = new QWidget(m_headerSlot);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    if (showsBack()) {
        auto *back = PbxButton::iconButton(lucide::chevronLeft, m_l10n.filesBack(), bar);
        back->setObjectName(QStringLiteral("browser-back"));
        back->setToolTip(m_l10n.filesBack());
        connect(back, &QAbstractButton::clicked, this, [this] {
            // The button goes with the header it sits in.
            QTimer::singleShot(0, this, [this] { up(); });
        });
        row->addWidget(back);
    } else {
        row->addSpacing(8);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    const bool pick = m_setting.pickMode;
    auto *title = newPbxText(headerText(), [pick](const PbxTheme &t) {
        return pick ? t.text.titleLarge : t.text.titleMedium;
    });
    title->setMaxLines(1);
    title->setHeading(true);
    texts->addWidget(title);
    if (pick && m_setting.conversationName) {
        auto *to = newPbxText(
            m_l10n.filesToConversation(*m_setting.conversationName),
            [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
        to->setMaxLines(1);
        texts->addWidget(to);
    }
    row->addLayout(texts, 1);
    if (pick) {
        auto *close = PbxButton::iconButton(lucide::x, m_l10n.filesClose(), bar);
        close->setToolTip(m_l10n.filesClose());
        // No target and no files tell the caller that the user cancelled.
        connect(close, &QAbstractButton::clicked, this, [this] { m_done(std::nullopt, {}); });
        row->addWidget(close);
    }
    return bar;
}

QWidget *NodeBrowser::body()
{
    auto *box = new QWidget(m_bodySlot);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!m_space) {
        const std::optional<QList<FileSpace>> spaces =
            m_container.read(fileSpacesProvider)->state().spaces;
        if (!spaces) {
            column->addWidget(new SkeletonRows(3, false, true, true, box));
            column->addStretch();
            return box;
        }
        m_list = new PbxLazyList(box);
        const QList<FileSpace> list = *spaces;
        m_list->setItems(std::vector<int>(size_t(list.size()), 56),
                         [this, list](int index, QWidget *parent) -> QWidget * {
                             const FileSpace space = list.at(index);
                             return new BrowserRow(
                                 lucide::folder, spaceTitle(m_l10n, space), space.numberLabel,
                                 [this, space] {
                                     // Opening a space rebuilds the body and removes this row, so
                                     // it waits until the row's own click handling is over. The
                                     // browser is the timer's context, so nothing runs if it has
                                     // gone by then.
                                     QTimer::singleShot(0, this,
                                                        [this, space] { openSpaceRow(space); });
                                 },
                                 parent);
                         });
        column->addWidget(m_list);
        return box;
    }
    if (!m_pageItems && !m_pageError) {
        column->addWidget(new SkeletonRows(5, false, true, true, box));
        column->addStretch();
        return box;
    }
    if (!m_pageItems) {
        column->addWidget(new FailureView(
            folderLoadFailure(m_l10n, m_pageError),
            [this] { QTimer::singleShot(0, this, [this] { load(); }); }, box));
        return box;
    }
    const QList<FileNode> shown = shownNodes();
    if (shown.isEmpty()) {
        auto *empty = new Notice(
            m_setting.pickMode ? m_l10n.filesEmptyTop() : m_l10n.filesNoFolders(), false, box);
        empty->setObjectName(QStringLiteral("browser-empty"));
        empty->setContentsMargins(16, 8, 16, 8);
        column->addWidget(empty);
        column->addStretch();
    } else {
        m_list = new PbxLazyList(box);
        std::vector<int> heights(size_t(shown.size()), m_setting.pickMode ? 60 : 56);
        // The spinner is one extra row after the nodes: with 20 nodes shown the list gets 21
        // heights, and index 20 falls through to the spinner below.
        if (m_loadingMore)
            heights.push_back(spinnerHeight);
        m_list->setItems(
            std::move(heights), [this, shown](int index, QWidget *parent) -> QWidget * {
                if (index >= shown.size())
                    return new NodeRowSpinner(parent);
                const FileNode node = shown.at(index);
                const auto onTap = [this, node] {
                    QTimer::singleShot(0, this, [this, node] { tap(node); });
                };
                const bool folder = node.kind == NodeKind::folder;
                if (!m_setting.pickMode)
                    return new BrowserRow(fileIconGlyph(fileIconFor(node.mime, folder)), node.name,
                                          std::nullopt, onTap, parent);
                // Folders carry no tick value, as a tap opens them instead of selecting them. For
                // files it is read when the row is built; tap() rebuilds, which brings it up to
                // date.
                std::optional<bool> ticked;
                if (!folder)
                    ticked = std::any_of(m_selected.cbegin(), m_selected.cend(),
                                         [&](const FileNode &n) { return n.id == node.id; });
                return new FileRow(m_container, m_l10n, node, ticked, onTap, parent);
            });
        connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            const QScrollBar *bar = m_list->verticalScrollBar();
            // The distance left is the maximum less the current value, so 1000 and 900 leave 100.
            // It is checked only when the position changes.
            if (std::max(0, bar->maximum() - bar->value()) < pagingDistance)
                loadMore();
        });
        column->addWidget(m_list);
    }
    if (!m_moreErrorText.isEmpty()) {
        auto *notice = new Notice(m_moreErrorText, true, box);
        notice->setContentsMargins(16, 4, 16, 4);
        column->addWidget(notice);
    }
    return box;
}

QWidget *NodeBrowser::bottom()
{
    auto *bar = new QWidget(m_bottomSlot);
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(8);
    m_total.clear();
    if (m_setting.pickMode) {
        const qsizetype count = m_selected.size();
        m_main = new PbxButton(
            PbxButtonKind::filled,
            count == 0 ? m_l10n.filesChooseFiles() : m_l10n.filesAddCount(double(count)), bar);
        m_main->setEnabled(count > 0);
        // The selection is read at the click, and the button is enabled only while it holds
        // something.
        connect(m_main, &QAbstractButton::clicked, this,
                [this] { m_done(std::nullopt, m_selected); });
        column->addWidget(m_main);
        if (count > 0) {
            qint64 bytes = 0;
            // A file of unknown size counts as 0, so sizes of 100, unknown and 50 add up to 150.
            for (const FileNode &node : std::as_const(m_selected))
                bytes += node.sizeBytes.value_or(0);
            m_total = m_l10n.filesTotalCopy(formatBytes(bytes, m_l10n.localeName()));
            auto *line = newPbxText(m_total, [](const PbxTheme &t) {
                return t.text.bodySmall.withColor(t.colors.textMuted);
            });
            line->setAlignment(Qt::AlignHCenter);
            column->addWidget(line);
        }
        return bar;
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_main = new PbxButton(PbxButtonKind::filled, m_l10n.filesMoveHere(), bar);
    // The list of spaces is not itself a target, so a space has to be opened first.
    m_main->setEnabled(m_space.has_value());
    connect(m_main, &QAbstractButton::clicked, this, [this] {
        if (!m_space)
            return;
        // The target is the folder being shown, not a row in it; at the top of a space the parent
        // stays empty.
        const std::optional<QString> parent =
            m_path.isEmpty() ? std::nullopt : std::optional(m_path.last().id);
        m_done(std::pair(m_space->id, parent), {});
    });
    // With desktop choices both buttons are small and sit at the right, cancel first; otherwise
    // the main button fills the width and this bar has no cancel.
    if (pbxDesktopChoices()) {
        m_main->setSmall(true);
        auto *cancel = new PbxButton(PbxButtonKind::outlined, m_l10n.filesCancelAction(), bar);
        cancel->setSmall(true);
        connect(cancel, &QAbstractButton::clicked, this, [this] { m_done(std::nullopt, {}); });
        row->addStretch(1);
        row->addWidget(cancel);
        row->addWidget(m_main);
    } else {
        row->addWidget(m_main, 1);
    }
    column->addLayout(row);
    return bar;
}

} // namespace halvestra
