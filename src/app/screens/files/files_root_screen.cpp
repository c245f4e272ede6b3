/*
 * Shows the view from filesViewProvider as one column of widgets. render() empties the column and
 * decides which states take the whole page; body() builds the others, with spacesList() for the
 * loaded spaces. m_shown holds the last view drawn, which lets render() skip an equal one and also
 * answers kind(). Retry and pull both lead to reload(), which draws nothing itself: a change
 * reaches the screen through the watch set up in the constructor.
 */
#include "app/screens/files/files_root_screen.h"

#include "app/screens/account/content_limit_notice.h"
#include "app/screens/chat/collaboration_link_unavailable_view.h"
#include "app/screens/files/file_glyphs.h"
#include "app/screens/files/space_rows.h"
#include "app/screens/files/transfers_strip.h"
#include "design/empty_state_view.h"
#include "design/failure_view.h"
#include "design/pbx_group_card.h"
#include "design/pbx_group_header.h"
#include "design/pbx_icon.h"
#include "design/pbx_pull_to_refresh.h"
#include "design/skeleton_rows.h"
#include "features/file_spaces/file_spaces_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"
#include "runtime/providers/provider_container.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace halvestra {

namespace {

constexpr int dividerIndent = 70;
const QMargins headerPadding{20, 16, 20, 8};

} // namespace

FilesRootScreen::FilesRootScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("files-root"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    container.watch(this, filesViewProvider, [this](const FilesView &view) { render(view); });
    // The guard in render() also asks for a body, so a first view equal to this starting value is
    // still drawn.
    m_shown.kind = FilesViewKind::notice;
    render(container.read(filesViewProvider));
}

void FilesRootScreen::reload()
{
    // Nobody waits for the load, and ignoreTaskError takes its failure; the user learns of one
    // through a new view.
    unawaited(m_container.read(fileSpacesProvider)->load(), ignoreTaskError);
}

void FilesRootScreen::render(const FilesView &view)
{
    // An equal view leaves the widgets alone, which keeps the list's scroll position. A view that
    // differs in any compared field rebuilds the whole column.
    if (m_body && view == m_shown)
        return;
    m_shown = view;
    QLayout *column = layout();
    // takeAt() hands over the layout item but not its widget, so both are disposed of here. The
    // widget is hidden at once and deleted later, because the click or pull that led here may
    // still be running inside it.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *gone = item->widget()) {
            gone->hide();
            gone->deleteLater();
        }
        delete item;
    }
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // The three states named here fill the page and return early. The rest go on below the switch
    // and get the limit notice and the transfers strip above their body.
    switch (view.kind) {
    case FilesViewKind::notice:
        // The first-use notice is the chat list's own page; until the user has accepted it
        // there, nothing of the files is shown.
        m_body = new QWidget(this);
        column->addWidget(m_body);
        return;
    case FilesViewKind::noActor:
        m_body = new EmptyStateView(lucide::userX, l10n.filesNoActorTitle(),
                                    l10n.filesNoActorBody(), std::nullopt, std::nullopt, this);
        column->addWidget(m_body);
        return;
    case FilesViewKind::linkUnavailable:
        // A view that carries no link details falls back to a default LinkUnavailable.
        m_body = new CollaborationLinkUnavailableView(view.link.value_or(LinkUnavailable{}), this);
        column->addWidget(m_body);
        return;
    default:
        break;
    }
    column->addWidget(new ContentLimitNotice(m_container, this));
    column->addWidget(new TransfersStrip(m_container, this));
    // m_body is the part below the notice and the strip. Those two have no member, as the loop
    // above finds them again through the layout.
    m_body = body(view);
    column->addWidget(m_body);
}

// Builds the part that differs between the remaining states. Loading has no case of its own: it is
// the default, so a kind not handled elsewhere shows loading rows too.
QWidget *FilesRootScreen::body(const FilesView &view)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    switch (view.kind) {
    case FilesViewKind::failed:
        return new FailureView(
            view.offline ? l10n.filesOffline() : l10n.filesUnreadable(), [this] { reload(); },
            this);
    case FilesViewKind::empty: {
        auto *empty = new EmptyStateView(lucide::folder, l10n.filesNoSpaceTitle(),
                                         l10n.filesNoSpaceBody(), std::nullopt, std::nullopt, this);
        new PbxPullToRefresh(empty, [this] { reload(); });
        return empty;
    }
    case FilesViewKind::ready:
        return spacesList(view.spaces);
    default: {
        auto *loading = new QWidget(this);
        auto *column = new QVBoxLayout(loading);
        column->setContentsMargins(0, 8, 0, 0);
        // Made without a parent; adding it to the layout of loading gives it one.
        column->addWidget(new SkeletonRows(4, false, true, true));
        column->addStretch();
        return loading;
    }
    }
}

// Splits the spaces in one pass, keeping their order within each group, and leaves out the header
// and card of an empty group. Personal A, shared B, personal C gives A and C in the first card, B
// in the second, and the trash row of A.
QWidget *FilesRootScreen::spacesList(const QList<FileSpace> &spaces)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("spaces-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 0, 16, 24);
    column->setSpacing(0);
    QList<QWidget *> mine;
    QList<QWidget *> shared;
    for (const FileSpace &space : spaces) {
        QWidget *row = new SpaceRow(m_container, space, content);
        (space.kind == SpaceKind::personal ? mine : shared) << row;
    }
    if (!mine.isEmpty()) {
        column->addWidget(new PbxGroupHeader(l10n.filesYours(), headerPadding, nullptr, content));
        column->addWidget(new PbxGroupCard(mine, dividerIndent, content));
    }
    if (!shared.isEmpty()) {
        column->addWidget(new PbxGroupHeader(l10n.filesShared(), headerPadding, nullptr, content));
        column->addWidget(new PbxGroupCard(shared, dividerIndent, content));
    }
    // The break stops at the first personal space, so there is one trash row at most, and none
    // without a personal space.
    for (const FileSpace &space : spaces) {
        if (space.kind != SpaceKind::personal)
            continue;
        column->addSpacing(16);
        column->addWidget(
            new PbxGroupCard({new TrashRow(m_container, space, content)}, dividerIndent, content));
        break;
    }
    column->addStretch();
    // Qt wants the content's layout in place before setWidget(), which also makes the scroll area
    // the content's owner.
    scroll->setWidget(content);
    new PbxPullToRefresh(scroll, [this] { reload(); });
    return scroll;
}

} // namespace halvestra
