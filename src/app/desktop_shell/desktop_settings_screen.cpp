/*
 * Shows the settings in one of two layouts chosen by the screen's own width: a column of sections
 * beside the open one when wide, every section in one long scroll when narrow. build() is the
 * single place that swaps the page; it runs from the constructor, from a resize across the limit
 * and, deferred, from the choice of a section. The open section is kept outside the pages, so
 * going narrow and wide again brings it back. A switch of section or layout discards the old page
 * and makes a new one.
 */
#include "app/desktop_shell/desktop_settings_screen.h"

#include "app/desktop/desktop_shortcut_list.h"
#include "app/desktop_shell/desktop_dock_slot.h"
#include "app/desktop_shell/desktop_pane_title.h"
#include "app/desktop_shell/desktop_settings_sections.h"
#include "app/desktop_shell/desktop_side_column.h"
#include "app/screens/account/account_screen.h"
#include "app/screens/account/desktop_account_section.h"
#include "design/desktop_chrome.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_group_header.h"
#include "design/pbx_icon.h"
#include "design/pbx_scroll_column.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

constexpr int kColumnWidth = 232;
constexpr int kContentWidth = 720;
constexpr int kAccountBoxHeight = 640;

// Sets the order of both the section column and the narrow scroll. A section missing here is
// reachable in neither.
const DesktopSettingsSection allSections[] = {
    DesktopSettingsSection::account, DesktopSettingsSection::sound,
    DesktopSettingsSection::notifications, DesktopSettingsSection::shortcuts,
    DesktopSettingsSection::general};

// The general case leaves the switch to share the last return, which is also the fallback: a new
// section without a case would carry the general label.
QString sectionLabel(const AppLocalizations &l10n, DesktopSettingsSection section)
{
    switch (section) {
    case DesktopSettingsSection::account:
        return l10n.settingsAccount();
    case DesktopSettingsSection::sound:
        return l10n.settingsSound();
    case DesktopSettingsSection::notifications:
        return l10n.settingsNotifications();
    case DesktopSettingsSection::shortcuts:
        return l10n.settingsShortcuts();
    case DesktopSettingsSection::general:
        break;
    }
    return l10n.settingsGeneral();
}

// Falls back like sectionLabel(), here to the monitor icon. A new section needs a case in both and
// in sectionBody().
char32_t sectionIcon(DesktopSettingsSection section)
{
    switch (section) {
    case DesktopSettingsSection::account:
        return lucide::user;
    case DesktopSettingsSection::sound:
        return lucide::mic;
    case DesktopSettingsSection::notifications:
        return lucide::bellRing;
    case DesktopSettingsSection::shortcuts:
        return lucide::grid3x3;
    case DesktopSettingsSection::general:
        break;
    }
    return lucide::monitor;
}

// One entry of the section column: its icon and label, the soft primary fill when chosen.
class SectionItem : public QAbstractButton
{
public:
    // The selected state is fixed for the item's life. Choosing another section rebuilds the page
    // with new items, so there is no setter to keep in step with the accessible state.
    SectionItem(char32_t icon, const QString &label, bool selected, QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(icon)
        , m_selected(selected)
    {
        setText(label);
        setAccessibleName(label);
        setFixedHeight(40);
        setCursor(Qt::PointingHandCursor);
        setPbxAccessibleSelected(this, selected);
    }
    bool isChosen() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const PbxTheme &theme = pbxThemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_selected) {
            QPainterPath box;
            box.addRoundedRect(QRectF(rect()), 8, 8);
            painter.fillPath(box, theme.colors.primarySoft);
        }
        // The label takes this colour in both states, the icon only when chosen; otherwise the
        // icon is muted.
        const QColor ink = m_selected ? theme.colors.onPrimarySoft : theme.colors.text;
        // In the fixed height of 40 the icon of 18 is centred by a top of 11. It ends at 30, the
        // label starts at 42, and the 52 taken off the width leaves 10 free at the right.
        paintPbxIcon(painter, QRectF(12, 11, 18, 18), m_icon, 18,
                     m_selected ? ink : theme.colors.textMuted);
        paintPbxLine(painter, QRectF(42, 0, width() - 52, height()), text(),
                     theme.text.labelLarge.withWeight(m_selected ? 600 : 500).withColor(ink));
    }

private:
    char32_t m_icon;
    bool m_selected;
};

} // namespace

DesktopSettingsScreen::DesktopSettingsScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("desktop-settings"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Only a first guess, as the parent may not have its final width yet; resizeEvent() corrects
    // it. It must be set before build(), which picks the layout by it, and the column must exist
    // by then to receive the page.
    m_wide = !parent || parent->width() >= wideFrom;
    build();
}

void DesktopSettingsScreen::selectSection(DesktopSettingsSection section)
{
    if (section == m_section)
        return;
    m_section = section;
    // The narrow page shows all sections at once, so there the choice is only remembered and takes
    // effect when the wide page is next built.
    if (!m_wide)
        return;
    // Not at once: the tap that asked for it comes from an item this rebuild replaces.
    const QPointer<DesktopSettingsScreen> self = this;
    // build() reads the state when the timer fires, not when it was set: two quick choices build
    // the page twice, both times for the later section, and a switch to narrow in between still
    // gives the narrow page.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->build();
    });
}

void DesktopSettingsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only crossing the limit rebuilds. Resizing on either side of it is left to the layouts, so
    // the widgets of the open page and their state survive it.
    const bool wide = width() >= wideFrom;
    if (wide == m_wide)
        return;
    m_wide = wide;
    build();
}

void DesktopSettingsScreen::build()
{
    // Hiding takes the old page out of the layout's reckoning at once, while deleteLater() keeps
    // its widgets alive until control is back in the event loop.
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    // The items belong to the page being discarded, so their pointers must not outlast it. The
    // narrow page adds none and leaves the list empty.
    m_items.clear();
    m_page = m_wide ? buildWide() : buildNarrow();
    layout()->addWidget(m_page);
}

QWidget *DesktopSettingsScreen::buildWide()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("settings-wide"));
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *sections = new DesktopSideColumn(page);
    sections->setFixedWidth(kColumnWidth);
    sections->setAccessibleName(l10n.settingsSections());
    auto *list = new QVBoxLayout(sections);
    list->setContentsMargins(0, 0, 1, 0);
    list->setSpacing(2);
    list->addWidget(new DesktopPaneTitle(l10n.desktopSettings(), {}, sections));
    auto *items = new QVBoxLayout;
    items->setContentsMargins(10, 0, 10, 0);
    items->setSpacing(2);
    for (const DesktopSettingsSection section : allSections) {
        auto *item = new SectionItem(sectionIcon(section), sectionLabel(l10n, section),
                                     section == m_section, sections);
        // The section is captured by value, because the loop variable is gone by the time of a
        // click.
        connect(item, &QAbstractButton::clicked, this, [this, section] { selectSection(section); });
        items->addWidget(item);
        m_items.append(item);
    }
    list->addLayout(items);
    list->addStretch(1);
    // The slot gets a blank widget here, where DesktopSectionArea gives it a phone dock.
    list->addWidget(new DesktopDockSlot(m_container, new QWidget, sections));
    row->addWidget(sections);

    auto *open = new QWidget(page);
    open->setObjectName(QStringLiteral("settings-open-section"));
    open->setMaximumWidth(kContentWidth);
    auto *openColumn = new QVBoxLayout(open);
    openColumn->setContentsMargins(0, 0, 0, 0);
    openColumn->setSpacing(0);
    // Made without a parent because its place differs by section; each branch below has to adopt
    // it.
    auto *heading = new PbxText(sectionLabel(l10n, m_section));
    heading->setStyleFn([](const PbxTheme &t) { return t.text.titleLarge.resized(20, 28); });
    heading->setHeading(true);
    // The account section fills the height under a heading that stays put. The other sections
    // scroll, and their heading scrolls with them.
    if (m_section == DesktopSettingsSection::account) {
        auto *headingBox = new QWidget(open);
        auto *headingLayout = new QVBoxLayout(headingBox);
        headingLayout->setContentsMargins(32, 28, 32, 8);
        heading->setParent(headingBox);
        headingLayout->addWidget(heading);
        openColumn->addWidget(headingBox);
        openColumn->addWidget(new DesktopAccountSection(m_container, open), 1);
    } else {
        auto *content = new QWidget;
        // In its window before the body is built: the body reads the language from above.
        auto *area = pbxScrollColumn(content, open);
        auto *contentColumn = new QVBoxLayout(content);
        contentColumn->setContentsMargins(32, 28, 32, 32);
        contentColumn->setSpacing(16);
        heading->setParent(content);
        contentColumn->addWidget(heading);
        contentColumn->addWidget(sectionBody(m_section, content));
        contentColumn->addStretch(1);
        openColumn->addWidget(area, 1);
    }
    // The open section takes the width up to its limit; what is left stays empty at the right.
    row->addWidget(open, 1);
    // On a screen 1200 wide the section column takes 232 of it, the open section stops at 720 and
    // this stretch takes the remaining 248.
    row->addStretch(0);
    return page;
}

QWidget *DesktopSettingsScreen::buildNarrow()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("settings-narrow"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    // Done before the loop, so that the content already hangs below this screen when sectionBody()
    // looks up the language through its parent.
    auto *area = pbxScrollColumn(content, this);
    for (const DesktopSettingsSection section : allSections) {
        column->addWidget(new PbxGroupHeader(sectionLabel(l10n, section), QMargins(20, 24, 20, 8),
                                             nullptr, content));
        // The column around it scrolls and so has no visible height to pass down; the fixed box
        // gives AccountScreen a definite height to lay itself out in.
        if (section == DesktopSettingsSection::account) {
            auto *box = new QWidget(content);
            box->setFixedHeight(kAccountBoxHeight);
            auto *boxLayout = new QVBoxLayout(box);
            boxLayout->setContentsMargins(0, 0, 0, 0);
            boxLayout->addWidget(new AccountScreen(m_container, box));
            column->addWidget(box);
            continue;
        }
        auto *padded = new QWidget(content);
        auto *paddedLayout = new QVBoxLayout(padded);
        paddedLayout->setContentsMargins(20, 0, 20, 0);
        paddedLayout->addWidget(sectionBody(section, padded));
        column->addWidget(padded);
    }
    column->addStretch(1);
    // The scroll area is what build() later hides and deletes; the object name sits on the content
    // inside it.
    return area;
}

// The parent must already hang below this screen, since the shortcuts case reads its texts through
// it. Both layouts build the account section themselves and skip this call for it, so its case
// gives just an empty widget.
QWidget *DesktopSettingsScreen::sectionBody(DesktopSettingsSection section, QWidget *parent)
{
    switch (section) {
    case DesktopSettingsSection::account:
        return new QWidget(parent);
    case DesktopSettingsSection::sound:
        return new SoundSettings(m_container, parent);
    case DesktopSettingsSection::notifications:
        return new NotificationSettings(m_container, parent);
    case DesktopSettingsSection::shortcuts:
        // The keys the shell binds: its caps follow the host like its look.
        return new DesktopShortcutList(AppLocalizations::of(parent), isMacDesktop(this), false,
                                       parent);
    case DesktopSettingsSection::general:
        break;
    }
    return new GeneralSettings(m_container, parent);
}

// Covers what the page leaves unpainted, such as the empty strip to the right of a wide open
// section.
void DesktopSettingsScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), pbxColorsOf(this).background);
}

} // namespace halvestra
