/*
 * Builds a fixed top bar once and rebuilds everything under it from scratch on change. The
 * constructor makes the bar and the scroll area, then render() resolves the party, chooses one or
 * two columns and lets the section builders make fresh widgets. Changes in the team, the client
 * contacts, the ability to dial or the column count lead back to render(). The builders read
 * m_party and m_canDial, so both must be set before they run. They also refill m_facts, m_sameRows
 * and the button pointers, which describe the current content only.
 */
#include "app/screens/history/desktop_call_detail_page.h"

#include "app/screens/history/copy_call_number.h"
#include "app/screens/history/desktop_detail_card.h"
#include "app/screens/history/desktop_timeline_step.h"
#include "design/desktop_drag_area.h"
#include "design/pbx_avatar.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_row_divider.h"
#include "design/pbx_rule.h"
#include "design/pbx_text.h"
#include "design/pbx_text_tile.h"
#include "design/pbx_theme.h"
#include "features/contacts/directory_lists.h"
#include "features/history/call_wording.h"
#include "features/history/desktop_call_wording.h"
#include "features/history/same_number_calls.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_controller.h"
#include "features/phone/phone_number_format.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace halvestra {

namespace {

// The identity row: the actions stand beside the name while it keeps its room, else they go on
// a line of their own under it, so a narrow page cuts neither the name nor a button.
class IdentityRow : public QWidget
{
public:
    explicit IdentityRow(QWidget *parent)
        : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        m_top = new QHBoxLayout;
        m_top->setSpacing(16);
        column->addLayout(m_top);
        m_below = new QHBoxLayout;
        m_below->setSpacing(12);
        // This stretch stays the last item: place() inserts the actions at index 0 and up, before
        // it, so on their own line they stand at the left.
        m_below->addStretch(1);
        column->addLayout(m_below);
    }

    QHBoxLayout *top() const { return m_top; }
    // The actions, and the width the row's lead (tile and texts) asks before they fit beside it.
    void setActions(QList<QWidget *> actions, int leadWidth)
    {
        m_actions = std::move(actions);
        m_leadWidth = leadWidth;
        // Placed at once, because the needed width is known only now and a resize may not follow.
        place();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    // Compares the row's width with the lead plus each action's size hint and the gap before it.
    // With a lead of 320 and buttons of 120 and 160 this is 320 + 16 + 120 + 16 + 160 = 632, so at
    // 632 px the actions stand beside the name and at 631 px below it.
    void place()
    {
        int needed = m_leadWidth;
        for (QWidget *action : m_actions)
            needed += m_top->spacing() + action->sizeHint().width();
        const bool beside = width() >= needed;
        // Most resizes do not cross the limit and leave the layouts alone. m_placed lets the first
        // pass through, since m_beside starts as false and a first placement below would otherwise
        // look already done.
        if (m_placed && beside == m_beside)
            return;
        m_placed = true;
        m_beside = beside;
        for (QWidget *action : m_actions) {
            // Taken out of both lines without asking which one holds it; removing a widget a
            // layout does not hold does nothing. The buttons stay children of the row throughout.
            m_top->removeWidget(action);
            m_below->removeWidget(action);
        }
        for (int i = 0; i < m_actions.size(); ++i) {
            if (beside)
                m_top->addWidget(m_actions.at(i), 0, Qt::AlignVCenter);
            else
                m_below->insertWidget(i, m_actions.at(i));
        }
    }

    QHBoxLayout *m_top;
    QHBoxLayout *m_below;
    QList<QWidget *> m_actions;
    int m_leadWidth = 0;
    bool m_placed = false;
    bool m_beside = false;
};

constexpr int kTopBar = 64;
constexpr int kSideColumn = 320;

PbxText *mutedText(const QString &text, QWidget *parent)
{
    PbxText *view = newPbxText(
        text, [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    // The text is created without a parent, so this call also hands over its ownership.
    view->setParent(parent);
    return view;
}

// An empty list stands for contacts without a value yet. The party is then resolved without them,
// and the watch set up in the constructor renders again when the contacts change.
QList<ClientContact> loadedClients(ProviderContainer &container)
{
    return container.read(clientContactsProvider)->state().value.value_or(QList<ClientContact>{});
}

// Same fallback as for the clients, but this provider yields its loading state directly instead of
// an object with a state().
QList<TeamMember> loadedTeam(ProviderContainer &container)
{
    return container.read(teamProvider).value.value_or(QList<TeamMember>{});
}

} // namespace

// The call and the list are moved in and not changed later, so a render() differs from the one
// before only through the contact lists, the ability to dial and the width.
DesktopCallDetailPage::DesktopCallDetailPage(ProviderContainer &container, HistoryCall call,
                                             QList<HistoryCall> calls, std::function<void()> onBack,
                                             QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_call(std::move(call))
    , m_calls(std::move(calls))
    , m_onBack(std::move(onBack))
{
    setObjectName(QStringLiteral("desktop-call-detail"));
    const AppLocalizations &l10n = AppLocalizations::of(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setFixedHeight(kTopBar);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 0, 20, 0);
    barRow->setSpacing(12);
    m_back = new PbxButton(PbxButtonKind::text, l10n.shellCallsHistory(), bar);
    m_back->setObjectName(QStringLiteral("detail-back"));
    m_back->setGlyph(lucide::chevronLeft);
    connect(m_back, &PbxButton::clicked, this, [this] {
        // An empty callback is allowed; the button then does nothing.
        if (m_onBack)
            m_onBack();
    });
    barRow->addWidget(m_back, 0, Qt::AlignVCenter);
    auto *title = new PbxText(l10n.desktopDetailTitle());
    title->setHeading(true);
    title->setStyleFn([](const PbxTheme &t) { return t.text.titleLarge; });
    // The stretch gives the title's wrapper all the width the back button leaves.
    barRow->addWidget(new DesktopDragArea(title, bar), 1, Qt::AlignVCenter);
    column->addWidget(bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport. As there is no horizontal scroll bar either,
    // the sections must fit a narrow page themselves, which is why the identity row can wrap.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    // Read directly, because the render() at the end of the constructor already needs it to enable
    // the Call button.
    m_canDial = container.read(phoneControllerProvider)->state().canDial();
    // Only the ability to dial is selected from the phone state, as nothing else in that state is
    // shown here.
    container.select(
        this, phoneControllerProvider, [](const PhoneState &s) { return s.canDial(); },
        [this](bool canDial) {
            m_canDial = canDial;
            render();
        });
    // The new value is ignored in both watches: render() reads the two lists itself, so either
    // change takes the same path.
    container.watch(this, teamProvider, [this](const auto &) { render(); });
    container.watch(this, clientContactsProvider, [this](const auto &) { render(); });
    // The page usually has not got its final width from a layout yet. If that width needs the
    // other column count, resizeEvent() renders again.
    render();
}

void DesktopCallDetailPage::paintEvent(QPaintEvent *)
{
    // The colour is looked up at each paint, so after a theme change a repaint is enough.
    QPainter(this).fillRect(rect(), pbxColorsOf(this).surface);
}

void DesktopCallDetailPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only crossing the threshold rebuilds the content: going from 899 to 900 px does, going from
    // 900 to 1200 px is left to the layouts.
    if ((width() >= twoColumnsFrom) != m_twoColumns)
        render();
}

// Without a party this gives the unknown text even when the call has a number; the number is then
// still visible in the line below.
QString DesktopCallDetailPage::name() const
{
    return m_party ? m_party->name : AppLocalizations::of(this).historyUnknownNumber();
}

QString DesktopCallDetailPage::numberLine() const
{
    if (m_call.counterparty.isEmpty())
        return QString();
    const AppLocalizations &l10n = AppLocalizations::of(this);
    QString line = formatPhoneNumber(m_call.counterparty);
    // A client's line reads as the number, a comma and the client word. The word is lowered by the
    // rules of the app's language, since it stands inside a line here.
    if (m_party && m_party->isClient)
        line += QStringLiteral(", ") + l10n.locale().toLower(l10n.desktopDetailClient());
    return line;
}

// Searches the current content at any depth. Content replaced by render() but not yet deleted is
// no longer under m_content, so its steps are not returned.
QList<DesktopTimelineStep *> DesktopCallDetailPage::steps() const
{
    return m_content ? m_content->findChildren<DesktopTimelineStep *>()
                     : QList<DesktopTimelineStep *>{};
}

void DesktopCallDetailPage::render()
{
    // Resolved first, because the identity row and the course both take the name from it.
    m_party = resolveCallParty(m_call, loadedClients(m_container), loadedTeam(m_container));
    m_twoColumns = width() >= twoColumnsFrom;
    auto *content = new QWidget(this);
    setLocalizationScope(content, AppLocalizations::of(this));
    content->setAutoFillBackground(false);
    auto *left = new QVBoxLayout;
    left->setSpacing(20);
    left->addWidget(identity(content));
    left->addWidget(factsStrip(content));
    left->addWidget(course(content));
    auto *right = new QVBoxLayout;
    right->setSpacing(16);
    right->addWidget(noteCard(content));
    right->addWidget(sameNumberCard(content));
    if (m_twoColumns) {
        // The left column takes what the fixed side column leaves. In a 900 px viewport that is
        // 900 - 64 for the margins - 28 for the gap - 320 = 488 px.
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(32, 28, 32, 32);
        row->setSpacing(28);
        left->addStretch(1);
        right->addStretch(1);
        row->addLayout(left, 1);
        // The side column needs a widget of its own, since a layout alone cannot be given a fixed
        // width.
        auto *side = new QWidget(content);
        side->setFixedWidth(kSideColumn);
        side->setLayout(right);
        // As the main layout of a widget it would get the style's default margins, which would
        // narrow the cards and push them below the top of the left column.
        right->setContentsMargins(0, 0, 0, 0);
        row->addWidget(side, 0, Qt::AlignTop);
    } else {
        // In one column the note and the other calls come below the course, and the stretch at the
        // end keeps everything at the top.
        auto *stack = new QVBoxLayout(content);
        stack->setContentsMargins(32, 28, 32, 32);
        stack->setSpacing(16);
        stack->addLayout(left);
        stack->addLayout(right);
        stack->addStretch(1);
    }
    // The old content may be running the click that got here.
    if (QWidget *old = m_scroll->takeWidget()) {
        // takeWidget() passes the ownership to this code, whereas setWidget() would delete the
        // previous content at once. Hiding it keeps it out of sight until the event loop deletes
        // it.
        old->hide();
        old->deleteLater();
    }
    // Called after the content has its layout, as QScrollArea expects of a widget it is given. The
    // scroll area owns the content from here on.
    m_scroll->setWidget(content);
    m_content = content;
}

QWidget *DesktopCallDetailPage::identity(QWidget *parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *box = new IdentityRow(parent);
    QHBoxLayout *row = box->top();
    // The party's initials, else a muted phone.
    row->addWidget(new PbxTextTile(m_party ? PbxAvatar::initialsOf(m_party->name) : QString(), 64,
                                   16, lucide::phone, box));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *nameView = new PbxText(name(), box);
    nameView->setObjectName(QStringLiteral("detail-name"));
    nameView->setMaxLines(1);
    nameView->setStyleFn([](const PbxTheme &t) { return t.text.titleLarge.withWeight(600); });
    texts->addWidget(nameView);
    // The texts keep their width up to this before the actions go under them.
    constexpr int keptTextWidth = 240;
    // Tracks the wider of the two text lines, which decides how much room the row asks for.
    int textWidth = nameView->sizeHint().width();
    if (!m_call.counterparty.isEmpty()) {
        auto *number = mutedText(numberLine(), box);
        number->setMaxLines(1);
        texts->addWidget(number);
        textWidth = std::max(textWidth, number->sizeHint().width());
    }
    row->addLayout(texts, 1);

    const bool hasNumber = !m_call.counterparty.isEmpty();
    m_callButton = new PbxButton(PbxButtonKind::filled, l10n.historyCall(), box);
    m_callButton->setObjectName(QStringLiteral("detail-call"));
    m_callButton->setGlyph(lucide::phone);
    // Calling needs both a number and a phone that can dial; copying below needs the number only.
    m_callButton->setEnabled(m_canDial && hasNumber);
    connect(m_callButton, &PbxButton::clicked, this, [this] {
        // The number and party are read from the page when clicked. Without a party an empty name
        // goes along with the number.
        m_container.read(phoneCallsProvider)
            ->call(m_call.counterparty, m_party ? m_party->name : QString());
    });
    m_copyButton = new PbxButton(PbxButtonKind::outlined, l10n.historyCopyNumber(), box);
    m_copyButton->setObjectName(QStringLiteral("detail-copy"));
    m_copyButton->setGlyph(lucide::copy);
    m_copyButton->setEnabled(hasNumber);
    // The page is passed as the asking widget, not the button, because a render() replaces the
    // button while the page stays.
    connect(m_copyButton, &PbxButton::clicked, this,
            [this] { copyCallNumber(this, m_call.counterparty); });
    // The lead is the 64 px tile, the gap of 16 and the texts up to their cap. Texts 310 px wide
    // count as 240 and give 320; texts 150 px wide give 230. A very long name therefore cannot
    // force the actions below by itself.
    box->setActions({m_callButton, m_copyButton},
                    64 + row->spacing() + std::min(textWidth, keptTextWidth));
    return box;
}

QWidget *DesktopCallDetailPage::factsStrip(QWidget *parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const QDateTime start = m_call.startedAt.toDateTime().toLocalTime();
    // The date has a fixed day-first pattern while the time follows the language. A call that was
    // not answered shows a dash, so no talk time of zero appears.
    m_facts = {desktopCallKind(l10n, m_call),
               start.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(", ") +
                   formatSkeleton(l10n, start, DateSkeleton::Hm),
               m_call.answered ? desktopTalkTime(l10n, m_call.billableSeconds)
                               : QStringLiteral("-")};
    // Must keep the order and count of m_facts, since the loop pairs label and value by index.
    const QStringList labels{l10n.historyDirection(), l10n.desktopDetailDate(),
                             l10n.desktopDetailTalkTime()};
    auto *strip = new QWidget(parent);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    for (int i = 0; i < labels.size(); ++i) {
        // A rule goes before each cell but the first, so three cells get two rules.
        if (i > 0)
            row->addWidget(new PbxRule(Qt::Vertical, strip));
        auto *cell = new QVBoxLayout;
        cell->setSpacing(4);
        cell->addWidget(mutedText(labels.at(i), strip));
        auto *value = new PbxText(m_facts.at(i), strip);
        value->setMaxLines(1);
        // Equal cells while there is room; on a narrow page a longer value keeps its width.
        value->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        value->setStyleFn([](const PbxTheme &t) { return t.text.bodyMedium.withWeight(600); });
        cell->addWidget(value);
        row->addLayout(cell, 1);
    }
    return strip;
}

// Draws the call as two steps, its start and its outcome, derived from the call's own fields.
QWidget *DesktopCallDetailPage::course(QWidget *parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *card = new DesktopDetailCard(l10n.desktopDetailCourse(), parent);
    const QDateTime start = m_call.startedAt.toDateTime().toLocalTime();
    // Unlike name(), this falls back to the formatted number before the unknown text, as the step
    // has no number line under it.
    const QString who = m_party                          ? m_party->name
                        : !m_call.counterparty.isEmpty() ? formatPhoneNumber(m_call.counterparty)
                                                         : l10n.historyUnknownNumber();
    card->content()->addWidget(new DesktopTimelineStep(start.toString(QStringLiteral("HH:mm:ss")),
                                                       m_call.flow == CallFlow::incoming
                                                           ? l10n.desktopDetailIncomingCall()
                                                           : l10n.desktopDetailOutgoingCall(),
                                                       who, {.first = true}, card));
    // The outcome carries no time. An answered call shows the conversation with its talk time, any
    // other its kind with no second text; the step is marked done in both cases.
    card->content()->addWidget(new DesktopTimelineStep(
        std::nullopt,
        m_call.answered ? l10n.desktopDetailConversation() : desktopCallKind(l10n, m_call),
        m_call.answered ? std::optional(desktopTalkTime(l10n, m_call.billableSeconds))
                        : std::nullopt,
        {.last = true, .done = true}, card));
    card->content()->addSpacing(12);
    card->content()->addWidget(mutedText(l10n.desktopDetailCourseNote(), card));
    return card;
}

QWidget *DesktopCallDetailPage::noteCard(QWidget *parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *card = new DesktopDetailCard(l10n.desktopDetailNote(), parent);
    card->content()->addWidget(mutedText(l10n.desktopDetailNoNotes(), card));
    return card;
}

QWidget *DesktopCallDetailPage::sameNumberCard(QWidget *parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *card = new DesktopDetailCard(l10n.desktopDetailSameNumber(), parent);
    card->setObjectName(QStringLiteral("detail-same-number"));
    // Cleared before the early return below, so rows from an earlier render() do not remain beside
    // the first-call text.
    m_sameRows.clear();
    const QList<HistoryCall> same = sameNumberCalls(m_call, m_calls, sameNumberLimit);
    if (same.isEmpty()) {
        card->content()->addWidget(mutedText(l10n.desktopDetailFirstCall(), card));
        return card;
    }
    for (const HistoryCall &other : same) {
        // The day is shown without its year, in local time, followed by the kind in lower case
        // because it continues the line.
        const QString day =
            formatSkeleton(l10n, other.startedAt.toDateTime().toLocalTime(), DateSkeleton::MMMd) +
            QStringLiteral(", ") + l10n.locale().toLower(desktopCallKind(l10n, other));
        const QString length =
            other.answered ? desktopTalkTime(l10n, other.billableSeconds) : QStringLiteral("-");
        // Keeps the same strings the row shows, so sameNumberRows() matches the card.
        m_sameRows.append({day, length});
        // Each row brings the divider above it, so the first one also separates the rows from the
        // heading.
        card->content()->addWidget(new PbxRowDivider(0, card));
        auto *row = new QWidget(card);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(12);
        auto *left = new PbxText(day, row);
        left->setMaxLines(1);
        left->setStyleFn([](const PbxTheme &t) { return t.text.bodySmall; });
        line->addWidget(left, 1);
        line->addWidget(mutedText(length, row));
        card->content()->addWidget(row);
    }
    return card;
}

} // namespace halvestra
