/*
 * Shows the update dialog and rebuilds its body for each phase. A change of the update state or of
 * the active call runs render(), which first computes m_content and then builds a new page from
 * it: header, body and buttons. The helper methods read m_content, so they may run only after it
 * is set. Each rebuild ends with the rebuilt signal, on which showDesktopUpdateDialog() has the
 * modal route lay itself out again, as the new page may have another height.
 */
#include "app/desktop_updates/desktop_update_panel.h"

#include "app/desktop/desktop_modal_route.h"
#include "app/desktop_updates/update_progress_bar.h"
#include "app/desktop_updates/update_view_parts.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/desktop/desktop_app_version.h"
#include "features/desktop/desktop_update_controller.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvestra {

namespace {

constexpr int maxDialogWidth = 560;
// Longer release notes scroll inside a box of this height instead of stretching the dialog.
constexpr int notesMaxHeight = 236;

PbxText *paragraph(const QString &text, bool muted, QWidget *parent)
{
    auto *label = new PbxText(text, parent);
    label->setStyleFn([muted](const PbxTheme &t) {
        return t.text.bodyMedium.withColor(muted ? t.colors.textMuted : t.colors.text);
    });
    return label;
}

} // namespace

DesktopUpdatePanel::DesktopUpdatePanel(ProviderContainer &container, std::function<void()> close,
                                       QWidget *parent)
    : PbxBox([](const PbxTheme &t) { return t.colors.raised; }, 16, parent)
    , m_container(container)
    , m_close(std::move(close))
    , m_outer(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("desktop-update-dialog"));
    m_outer->setContentsMargins(0, 0, 0, 0);
    container.watch(this, desktopUpdateControllerProvider,
                    [this](const DesktopUpdateState &) { render(); });
    // The content depends on the call as well as on the update, so either change needs a rebuild.
    container.watch(this, desktopCallActiveProvider, [this](bool) { render(); });
    render();
}

int DesktopUpdatePanel::heightForWidth(int width) const
{
    // Text wraps, so the height depends on the width; the outer layout answers for the current
    // page.
    return m_outer->totalHeightForWidth(width);
}

void DesktopUpdatePanel::render()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const DesktopUpdateState state = m_container.read(desktopUpdateControllerProvider)->state();
    m_content =
        updatePanelContent(l10n, state, m_container.read(desktopCallActiveProvider),
                           m_container.read(desktopAppVersionProvider), l10n.locale().bcp47Name());
    // Hidden at once but deleted later, because the rebuild may have been started by a button on
    // this very page.
    if (m_page) {
        m_outer->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = new QWidget(this);
    auto *column = new QVBoxLayout(m_page);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(0);
    column->addWidget(header(m_page));
    column->addSpacing(20);
    addBody(column, m_page);
    // Cleared even if the new phase has no buttons; otherwise buttons() would return pointers into
    // the page that is about to be deleted.
    m_buttons.clear();
    if (!m_content.buttons.isEmpty()) {
        column->addSpacing(20);
        auto *row = new QHBoxLayout;
        PbxButton *first = addUpdateButtons(row, m_content.buttons, this, m_container, m_close);
        column->addLayout(row);
        // The row can also hold spacers. Their widget() is null, so the cast skips them.
        for (int i = 0; i < row->count(); ++i) {
            if (auto *button = qobject_cast<PbxButton *>(row->itemAt(i)->widget()))
                m_buttons.append(button);
        }
        // The button that had the focus may have gone with the old page, so the keyboard focus is
        // set anew on each rebuild.
        first->setFocus(Qt::OtherFocusReason);
    }
    m_outer->addWidget(m_page);
    updateGeometry();
    // Comes last, so that a listener measures the finished page.
    Q_EMIT rebuilt();
}

QWidget *DesktopUpdatePanel::header(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    // Copied for the style functions, which can run again on a later theme change and should not
    // depend on what m_content holds by then.
    const bool failure = m_content.failure;
    auto *tile = new PbxBox(
        [failure](const PbxTheme &t) {
            return failure ? t.colors.dangerSoft : t.colors.primarySoft;
        },
        12, header);
    tile->setFixedSize(48, 48);
    auto *tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(
        new PbxIcon(
            failure ? update_glyphs::failure : update_glyphs::dialog, 24,
            [failure](const PbxTheme &t) { return failure ? t.colors.danger : t.colors.primary; },
            tile),
        0, Qt::AlignCenter);
    // Top alignment keeps the tile level with the title when the texts beside it are taller.
    row->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new PbxText(m_content.title, header);
    title->setObjectName(QStringLiteral("update-title"));
    title->setStyleFn([](const PbxTheme &t) { return t.text.titleLarge.resized(20, 28); });
    title->setHeading(true);
    texts->addWidget(title);
    // Left out altogether when empty, so that the title is not followed by an empty line and its
    // spacing.
    if (!m_content.subtitle.isEmpty()) {
        auto *subtitle = paragraph(m_content.subtitle, true, header);
        subtitle->setObjectName(QStringLiteral("update-subtitle"));
        texts->addWidget(subtitle);
    }
    row->addLayout(texts, 1);
    return header;
}

void DesktopUpdatePanel::addBody(QVBoxLayout *column, QWidget *parent)
{
    using Body = UpdatePanelContent::Body;
    // The notes phase has its own layout and takes nothing from the text and progress parts below.
    if (m_content.body == Body::notes) {
        column->addWidget(notes(parent));
        column->addSpacing(16);
        column->addWidget(notice(parent));
        return;
    }
    // Body::text is shown in the normal text colour; the other bodies that get here are muted.
    auto *text = paragraph(m_content.text, m_content.body != Body::text, parent);
    text->setObjectName(QStringLiteral("update-body"));
    column->addWidget(text);
    if (m_content.body == Body::downloading || m_content.body == Body::installing) {
        column->addSpacing(18);
        auto *bar = new UpdateProgressBar(UpdateProgressBar::Shape::bar, 8, parent);
        bar->setObjectName(QStringLiteral("update-progress"));
        bar->setProgress(m_content.progress);
        bar->setAccessibleName(m_content.progressName);
        // The progress is a fraction and may be unknown. 0.426 becomes 42.6, is rounded and read
        // out as "43%"; without a value there is no description.
        if (m_content.progress) {
            bar->setAccessibleDescription(QString::number(std::lround(*m_content.progress * 100)) +
                                          QLatin1Char('%'));
        }
        column->addWidget(bar);
    }
    // Installing shows the bar too, but this line belongs to the download alone.
    if (m_content.body == Body::downloading && !m_content.progressLine.isEmpty()) {
        column->addSpacing(8);
        auto *line = new PbxText(m_content.progressLine, parent);
        line->setObjectName(QStringLiteral("update-progress-line"));
        line->setStyleFn([](const PbxTheme &t) {
            return t.text.bodySmall.tabular().withColor(t.colors.textMuted);
        });
        column->addWidget(line);
    }
    if (m_content.body == Body::installing) {
        column->addSpacing(8);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new PbxIcon(
            lucide::lock, 14, [](const PbxTheme &t) { return t.colors.primary; }, parent));
        row->addWidget(paragraph(AppLocalizations::of(this).updateSignatureChecked(), true, parent),
                       1);
        column->addLayout(row);
    }
}

// Builds the "what's new" heading and a bordered box with one row per change. The box is as high
// as its rows need, up to notesMaxHeight, and scrolls beyond that.
QWidget *DesktopUpdatePanel::notes(QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *heading = new PbxText(AppLocalizations::of(this).updateWhatsNew(), block);
    heading->setStyleFn([](const PbxTheme &t) { return t.text.titleSmall; });
    heading->setHeading(true);
    column->addWidget(heading);
    auto *box = new PbxBox([](const PbxTheme &t) { return t.colors.surface; }, 12, block);
    box->setBorder([](const PbxTheme &t) { return t.colors.border; });
    // Keeps the scrolled rows from painting over the box's rounded corners.
    box->setClipsChildren(true);
    auto *scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows take the width of the viewport, so long changes wrap; there is no horizontal scroll
    // bar to reach them otherwise.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the surface colour of the box show through.
    scroll->viewport()->setAutoFillBackground(false);
    auto *lines = new QWidget;
    auto *linesColumn = new QVBoxLayout(lines);
    linesColumn->setContentsMargins(14, 12, 14, 12);
    linesColumn->setSpacing(10);
    for (const QString &change : m_content.changes) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(
            new PbxIcon(
                lucide::check, 14, [](const PbxTheme &t) { return t.colors.primary; }, lines),
            0, Qt::AlignTop);
        auto *text = paragraph(change, false, lines);
        text->setObjectName(QStringLiteral("update-change"));
        row->addWidget(text, 1);
        linesColumn->addLayout(row);
    }
    scroll->setWidget(lines);
    // Must follow setWidget(), which turns the background fill of the widget on.
    lines->setAutoFillBackground(false);
    auto *boxLayout = new QVBoxLayout(box);
    // One pixel on each side leaves the box's border uncovered.
    boxLayout->setContentsMargins(1, 1, 1, 1);
    boxLayout->addWidget(scroll);
    // Measures the rows at the dialog's full width: 560 less the page's two margins of 28 and the
    // two border pixels is 502. If they need 100, the box gets 102; if they need 300, it stops at
    // 236. In a narrower dialog the rows may wrap further, and the box then scrolls.
    const int wanted = linesColumn->totalHeightForWidth(maxDialogWidth - 2 * 28 - 2);
    box->setFixedHeight(std::min(notesMaxHeight, wanted + 2));
    column->addWidget(box);
    return block;
}

QWidget *DesktopUpdatePanel::notice(QWidget *parent)
{
    auto *box = new PbxBox([](const PbxTheme &t) { return t.colors.primarySoft; }, 12, parent);
    box->setObjectName(QStringLiteral("update-notice"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(new PbxIcon(
                       m_content.callNotice ? lucide::phone : lucide::info, 18,
                       [](const PbxTheme &t) { return t.colors.primary; }, box),
                   0, Qt::AlignTop);
    auto *text = new PbxText(QString(), box);
    // The span function keeps its own copies, so it can run later without reading m_content.
    const QString title = m_content.noticeTitle;
    const QString body = m_content.noticeText;
    text->setSpansFn([title, body](const PbxTheme &t) {
        return QList<PbxTextSpan>{
            {title, 600, t.colors.onPrimarySoft},
            {QStringLiteral(" ") + body, std::nullopt, t.colors.onPrimarySoft}};
    });
    text->setStyleFn([](const PbxTheme &t) { return t.text.bodyMedium; });
    row->addWidget(text, 1);
    return box;
}

// Opens the dialog and suspends until the route has a result, so a caller that awaits this goes on
// only after the dialog is done.
QCoro::Task<void> showDesktopUpdateDialog(QWidget *context, ProviderContainer &container)
{
    PbxOverlayLayer *layer = PbxOverlayLayer::of(context);
    auto *route = new DesktopModalRoute(layer, maxDialogWidth, std::nullopt);
    setPbxTheme(route, pbxThemeOf(context));
    // The callbacks below may be called after the route is gone; the guarded pointer then turns
    // them into no-ops.
    QPointer<DesktopModalRoute> owner(route);
    // Starts under the context because the constructor already renders and looks up the
    // localisation from the panel itself.
    auto *panel = new DesktopUpdatePanel(
        container,
        [owner] {
            if (owner)
                owner->dismiss();
        },
        context);
    // The first rebuilt signal is sent inside the constructor, before this connection, so only
    // later rebuilds cause a relayout.
    QObject::connect(panel, &DesktopUpdatePanel::rebuilt, route, [owner] {
        if (owner)
            owner->relayout();
    });
    route->setContent(panel);
    layer->adopt(route);
    co_await route->result();
}

} // namespace halvestra
