/*
 * Turns the state of one folder controller into a single body widget. render() tries rows, empty
 * view, failure and loading in that order, so an error that comes after items leaves the items in
 * place. m_body is the widget in the layout, and m_list is the same widget while rows are shown
 * and null otherwise. Pulling and scrolling go back to the controller as load() and loadMore(),
 * and the answer returns through the watch.
 */
#include "app/screens/files/folder_listing.h"

#include "app/screens/files/node_row.h"
#include "app/screens/files/node_row_spinner.h"
#include "design/failure_view.h"
#include "design/pbx_lazy_list.h"
#include "design/pbx_pull_to_refresh.h"
#include "design/pbx_row_divider.h"
#include "design/skeleton_rows.h"
#include "l10n/app_localizations.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"
#include "runtime/providers/provider_container.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace halvestra {

namespace {

constexpr int dividerIndent = 76;
constexpr int spinnerHeight = 56;

} // namespace

// Rethrows the stored error to get at its type. An ApiException with status 0 means no answer
// came; another status, another exception type or a null pointer ends at the general sentence.
QString folderLoadFailure(const AppLocalizations &l10n, const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        if (failure.statusCode() == 0)
            return l10n.filesOffline();
    } catch (...) {
    }
    return l10n.filesUnreadable();
}

FolderListing::FolderListing(ProviderContainer &container, FolderKey key, BuildRow row,
                             BuildEmpty empty, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_key(std::move(key))
    , m_row(std::move(row))
    , m_empty(std::move(empty))
{
    setObjectName(QStringLiteral("folder-listing"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    container.watch(this, folderControllerProvider(m_key),
                    [this](const FolderState &state) { render(state); });
    render(container.read(folderControllerProvider(m_key))->state());
}

void FolderListing::reload()
{
    unawaited(m_container.read(folderControllerProvider(m_key))->load(), ignoreTaskError);
}

// Called for each scroll step within the paging distance. Repeats are not filtered here, so
// loadMore() gets them as they come.
void FolderListing::nearEnd()
{
    unawaited(m_container.read(folderControllerProvider(m_key))->loadMore(), ignoreTaskError);
}

void FolderListing::render(const FolderState &state)
{
    QWidget *next = nullptr;
    if (state.items && !state.items->isEmpty()) {
        // The list stays while rows come and go, so the place scrolled to stays too.
        if (!m_list) {
            m_list = new PbxLazyList(this);
            new PbxPullToRefresh(m_list, [this] { reload(); });
            connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
                const QScrollBar *bar = m_list->verticalScrollBar();
                // The comparison is strict: with a maximum of 1000, value 761 leaves 239 and asks
                // for more, while 760 leaves 240 and does not.
                if (std::max(0, bar->maximum() - bar->value()) < pagingDistance)
                    nearEnd();
            });
        }
        // The row builder below runs later, as rows come into sight, so it holds its own copy of
        // the list and not a reference into the state.
        const QList<FileNode> items = *state.items;
        std::vector<int> heights;
        // These heights must match what the builder makes: each row but the first has a divider of
        // 1 px on top. Three items with a page loading give height, height + 1, height + 1 and
        // spinnerHeight.
        for (qsizetype i = 0; i < items.size(); ++i)
            heights.push_back(NodeRow::height + (i > 0 ? 1 : 0));
        if (state.loadingMore)
            heights.push_back(spinnerHeight);
        m_list->setItems(std::move(heights), [this, items](int index, QWidget *parent) {
            if (index >= items.size())
                return static_cast<QWidget *>(new NodeRowSpinner(parent));
            auto *frame = new QWidget(parent);
            auto *column = new QVBoxLayout(frame);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            if (index > 0)
                column->addWidget(new PbxRowDivider(dividerIndent, frame));
            column->addWidget(m_row(items.at(index), frame));
            return frame;
        });
        next = m_list;
    } else if (state.items) {
        next = m_empty(this);
        // The empty view comes from the caller, and the pull gesture is added when that view can
        // scroll.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(next))
            new PbxPullToRefresh(area, [this] { reload(); });
    } else if (state.error) {
        next = new FailureView(
            folderLoadFailure(AppLocalizations::of(this), state.error), [this] { reload(); }, this);
    } else {
        auto *loading = new QWidget(this);
        auto *column = new QVBoxLayout(loading);
        column->setContentsMargins(0, 8, 0, 0);
        column->addWidget(new SkeletonRows(8, false, true, true, loading));
        column->addStretch();
        next = loading;
    }
    // True when the existing list was reused. The other states build a new widget on each render
    // and go on to the swap.
    if (next == m_body)
        return;
    if (m_body) {
        // Cleared before the list is deleted, so that the next state with rows makes a new list
        // instead of filling one that is on its way out.
        if (m_body == m_list)
            m_list = nullptr;
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = next;
    layout()->addWidget(m_body);
}

} // namespace halvestra
