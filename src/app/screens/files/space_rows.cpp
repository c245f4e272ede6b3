/*
 * Builds the rows for a space and for its trash as buttons whose content is made of child widgets.
 * A shared set-up gives each row its spoken label, minimum height and press action; the children
 * are then hidden from assistive technology so that the row speaks once. A press of either kind
 * ends in the clicked signal, which runs a navigation callback prepared in the constructor. The
 * space row is filled once, whereas the trash row follows its listing and updates both the visible
 * count and the spoken label.
 */
#include "app/screens/files/space_rows.h"

#include "app/screens/files/space_usage.h"
#include "design/name_and_number.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_icon_tile.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/file_spaces/folder_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/byte_sizes.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"
#include "runtime/providers/provider_container.h"

#include <QAccessibleActionInterface>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// Opens its own painter on the button, so it may be called only from that button's paintEvent.
void paintFocus(QAbstractButton *button)
{
    if (!button->hasFocus())
        return;
    QPainter painter(button);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(pbxColorsOf(button).focus, 2));
    painter.drawRoundedRect(QRectF(button->rect()).adjusted(2, 2, -2, -2), 8, 8);
}

// The painted-button set-up every row of the tab shares; its children speak through it.
void setUpRow(QAbstractButton *row, const QString &label, int minHeight)
{
    setUpPbxPaintedButton(row, label);
    row->setText(QString());
    row->setMinimumHeight(minHeight);
    // Assistive presses go through click(), so they emit the same clicked signal as the mouse and
    // reach the navigation connected by each constructor.
    setPbxAccessibleAction(row, QAccessibleActionInterface::pressAction(), [row] { row->click(); });
}

PbxIcon *chevron(QWidget *parent)
{
    return new PbxIcon(
        lucide::chevronRight, 18, [](const PbxTheme &t) { return t.colors.textMuted; }, parent);
}

} // namespace

QString spaceTitle(const AppLocalizations &l10n, const FileSpace &space)
{
    // The title stored in a personal space is ignored in favour of the localised wording.
    return space.kind == SpaceKind::personal ? l10n.filesMyFiles() : space.title;
}

SpaceRow::SpaceRow(ProviderContainer &container, const FileSpace &space, QWidget *parent)
    : QAbstractButton(parent)
    , m_space(space)
{
    setObjectName(QStringLiteral("space-row"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const QString title = spaceTitle(l10n, space);
    QStringList label{title};
    if (space.numberLabel)
        label << l10n.filesNumber(*space.numberLabel);
    // Usage comes last, after the title and the number if there is one. It has to be part of the
    // label because the widgets showing it are hidden from assistive technology below.
    label << spaceUsageLine(l10n, space);
    setUpRow(this, label.join(QStringLiteral(", ")), 68);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    const bool personal = space.kind == SpaceKind::personal;
    const char32_t glyph = personal                                ? lucide::folder
                           : space.kind == SpaceKind::sharedNumber ? lucide::phone
                                                                   : lucide::users;
    row->addWidget(
        new PbxIconTile(glyph, 44, personal ? PbxTileTone::primary : PbxTileTone::muted, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new NameAndNumber(title, space.numberLabel, {}, this));
    // Only the personal space gets the usage widget; a group or shared number gets one line with
    // its used bytes, formatted for the current locale.
    if (personal) {
        texts->addWidget(new SpaceUsage(space, this));
    } else {
        const QString used = formatBytes(space.usedBytes, l10n.localeName());
        auto *line = newPbxText(
            space.kind == SpaceKind::group ? l10n.filesGroupUsed(used)
                                           : l10n.filesSharedNumberUsed(used),
            [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
        line->setMaxLines(1);
        texts->addWidget(line);
    }
    row->addLayout(texts, 1);
    row->addWidget(chevron(this));
    // Must follow the layout work: findChildren sees only widgets that are already descendants,
    // and the used-bytes line, created without a parent, becomes one when its column joins the
    // row's layout. A widget added after this loop would be exposed separately.
    for (QWidget *child : findChildren<QWidget *>())
        setPbxAccessibleRole(child, PbxAccessibleRole::hidden);

    // The target is fixed here from the space's id, so a row cannot be pointed at another space
    // later.
    const QString location = Routes::folder(space.id);
    connect(this, &QAbstractButton::clicked, this, [go = goTo(container, location)] { go(); });
}

void SpaceRow::paintEvent(QPaintEvent *)
{
    paintFocus(this);
}

TrashRow::TrashRow(ProviderContainer &container, const FileSpace &space, QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("trash-row"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    setUpRow(this, l10n.filesTrash(), 56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(12);
    row->addWidget(new PbxIconTile(lucide::trash, 32, PbxTileTone::muted, this));
    auto *title =
        newPbxText(l10n.filesTrash(), [](const PbxTheme &t) { return t.text.titleSmall; });
    row->addWidget(title, 1);
    // Has to exist before the listing is followed, because showCount writes to it. It starts
    // hidden, so nothing shows until a count above zero arrives.
    m_count = newPbxText(QString(), [](const PbxTheme &t) {
        return t.text.bodySmall.withColor(t.colors.textMuted).tabular();
    });
    m_count->hide();
    row->addWidget(m_count);
    row->addWidget(chevron(this));
    for (QWidget *child : findChildren<QWidget *>())
        setPbxAccessibleRole(child, PbxAccessibleRole::hidden);

    // The same key serves the watch and the read below, so both refer to one listing.
    const FolderKey key{std::nullopt, space.id, true};
    container.watch(this, folderControllerProvider(key),
                    [this](const FolderState &state) { showCount(state.items); });
    // Applies the current state at once, so items that are already loaded are counted without
    // waiting for the next change.
    showCount(container.read(folderControllerProvider(key))->state().items);
    connect(this, &QAbstractButton::clicked, this,
            [go = goTo(container, Routes::trash(space.id))] { go(); });
}

void TrashRow::showCount(const std::optional<QList<FileNode>> &items)
{
    // A failed reload keeps the items loaded before, so the count stays with them.
    const qsizetype count = items ? items->size() : 0;
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // The text is set before the accessible name, which reuses it. Going from 3 items to 0 leaves
    // the old text in place but hides it, and the name falls back to the bare title. A listing not
    // yet loaded and an empty one both count as 0.
    if (count > 0)
        m_count->setText(l10n.filesItemsCount(double(count)));
    m_count->setVisible(count > 0);
    setAccessibleName(count > 0 ? l10n.filesTrash() + QStringLiteral(", ") + m_count->text()
                                : l10n.filesTrash());
}

QString TrashRow::countText() const
{
    // The hidden check keeps a leftover text from being reported. isHidden() reflects the explicit
    // hide, whereas isVisible() would also be false while the window around the row is not shown.
    return m_count->isHidden() ? QString() : m_count->text();
}

void TrashRow::paintEvent(QPaintEvent *)
{
    paintFocus(this);
}

} // namespace halvestra
