/*
 * Shows the keyboard shortcuts in a modal dialog whose content scrolls when there is not enough
 * height. showDesktopShortcuts makes the route and the panel, connects them through two callbacks
 * and then waits for the route's result. The route reports its width to the panel, which chooses
 * between columns and stacked groups, and the panel's buttons ask the route to dismiss itself.
 * Making the panel under the context, then setting it as content and then adopting the route is an
 * order that has to be kept, because the panel looks up its texts through its parent.
 */
#include "app/desktop/desktop_shortcuts_dialog.h"

#include "app/desktop/desktop_modal_route.h"
#include "app/desktop/desktop_shortcut_list.h"
#include "app/desktop/desktop_shortcuts.h"
#include "design/desktop_key_cap.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvestra {

namespace {

constexpr int kMaxWidth = 1040;

// A line one pixel high. The colour is looked up on each paint, so a repaint after a change of
// theme picks up the new one.
class Divider : public QWidget
{
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), pbxColorsOf(this).border);
    }
};

// The caps come from the table's row for shortcutList, "Ctrl" and "/" or "⌘" and "/", so the hint
// follows the table if that chord changes. fitWidth shows or hides the result.
QWidget *openHint(const AppLocalizations &l10n, bool isMac, QWidget *parent)
{
    auto *hint = new QWidget(parent);
    hint->setObjectName(QStringLiteral("shortcuts-hint"));
    auto *row = new QHBoxLayout(hint);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *text = new PbxText(l10n.desktopShortcutsOpenWith(), hint);
    text->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.textMuted); });
    row->addWidget(text, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    for (const QString &cap : desktopShortcutOf(DesktopCommand::shortcutList).keys(isMac))
        row->addWidget(new DesktopKeyCap(cap, hint), 0, Qt::AlignVCenter);
    return hint;
}

} // namespace

// `parent` must be a widget from which the texts can be found, since m_l10n is bound to them here
// and used again when fitWidth builds another list. m_column has to be initialized before m_rows,
// which is installed as its layout; the order of the members in the class ensures that.
DesktopShortcutsPanel::DesktopShortcutsPanel(bool isMac, std::function<void()> close,
                                             std::function<void()> openSettings, QWidget *parent)
    : PbxBox([](const PbxTheme &t) { return t.colors.raised; }, 16, parent)
    , m_l10n(AppLocalizations::of(parent))
    , m_isMac(isMac)
    , m_column(new QWidget(this))
    , m_rows(new QVBoxLayout(m_column))
    , m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("shortcuts-dialog"));
    setClipsChildren(true);
    const AppLocalizations &l10n = m_l10n;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rows->setContentsMargins(padding, 20, padding, 16);
    m_rows->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *title = new PbxText(l10n.desktopCommandShortcutList(), m_column);
    title->setStyleFn([](const PbxTheme &t) { return t.text.titleLarge.resized(20, 28); });
    title->setHeading(true);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_hint = openHint(l10n, isMac, m_column);
    header->addWidget(m_hint, 0, Qt::AlignVCenter);
    m_close = PbxButton::iconButton(lucide::x, l10n.desktopShortcutsClose(), m_column);
    m_close->setToolTip(l10n.desktopShortcutsClose());
    connect(m_close, &PbxButton::clicked, this, [close] { close(); });
    header->addWidget(m_close, 0, Qt::AlignVCenter);
    m_rows->addLayout(header);
    m_rows->addSpacing(16);

    // Starts in the wide form; the first call of fitWidth with a narrow frame replaces it.
    m_list = new DesktopShortcutList(l10n, isMac, true, m_column);
    m_rows->addWidget(m_list);
    m_rows->addSpacing(16);
    m_rows->addWidget(new Divider(m_column));
    m_rows->addSpacing(12);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(
        new PbxIcon(
            lucide::info, 16, [](const PbxTheme &t) { return t.colors.textMuted; }, m_column),
        0, Qt::AlignVCenter);
    auto *note = new PbxText(l10n.desktopShortcutsFooter(), m_column);
    note->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    footer->addWidget(note, 1, Qt::AlignVCenter);
    // Without a callback there is no button, and settingsButton() stays null.
    if (openSettings) {
        m_settings =
            new PbxButton(PbxButtonKind::text, l10n.desktopShortcutsOpenSettings(), m_column);
        connect(m_settings, &PbxButton::clicked, this, [close, openSettings] {
            close();
            openSettings();
        });
        footer->addWidget(m_settings, 0, Qt::AlignVCenter);
    }
    m_rows->addLayout(footer);
    m_scroll->setWidget(m_column);
    // setWidget turns the fill on; the panel paints the surface below.
    m_column->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
}

void DesktopShortcutsPanel::fitWidth(int frameWidth)
{
    // The padding on both sides is taken off first, so the change comes at a frame width of 768:
    // 768 - 48 = 720 is wide, 767 - 48 = 719 is not.
    const bool wide = frameWidth - 2 * padding >= wideFrom;
    m_hint->setVisible(wide);
    // Resizing within the same form keeps the list and its rows; only crossing the threshold
    // rebuilds them.
    if (m_list->isWide() == wide)
        return;
    auto *next = new DesktopShortcutList(m_l10n, m_isMac, wide, m_column);
    // replaceWidget puts the new list in the old one's place, between header and divider, and
    // hands back the old layout item, which the caller must delete. The old widget is not deleted
    // with that item, hence the separate delete.
    delete m_rows->replaceWidget(m_list, next);
    delete m_list;
    m_list = next;
}

// Asks the layout inside the scroll area, not the outer one, so the panel wants the full height of
// its content and scrolls only when it is given less.
int DesktopShortcutsPanel::heightForWidth(int width) const
{
    return m_rows->totalHeightForWidth(width);
}

QCoro::Task<void> showDesktopShortcuts(QWidget *context, bool isMac,
                                       std::function<void()> onOpenSettings)
{
    PbxOverlayLayer *layer = PbxOverlayLayer::of(context);
    auto *route = new DesktopModalRoute(layer, kMaxWidth, std::nullopt);
    // The route takes its theme from the context explicitly, so the dialog matches the place it
    // was opened from.
    setPbxTheme(route, pbxThemeOf(context));
    // Made under the context so it finds its texts before the route adopts it.
    QPointer<DesktopModalRoute> owner(route);
    // The close callback holds the route through a QPointer, so a call that comes after the route
    // has been destroyed does nothing.
    auto *panel = new DesktopShortcutsPanel(
        isMac,
        [owner] {
            if (owner)
                owner->dismiss();
        },
        std::move(onOpenSettings), context);
    route->setWidthChosen([panel](int width) { panel->fitWidth(width); });
    route->setContent(panel);
    layer->adopt(route);
    route->setFocus(Qt::OtherFocusReason);
    co_await route->result();
}

} // namespace halvestra
