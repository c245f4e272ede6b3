/*
 * Shows the quick-search dialog, with showDesktopSearch() putting a DesktopSearchPanel into a
 * modal route. Each change of the text or of the watched chat, collaboration and team states runs
 * rebuild(), which searches again and replaces all rows. m_results and m_rows run in parallel, so
 * one index stands for a hit and its row. Pointer and arrow keys change m_selected, and
 * showSelection() passes it on to the rows. choose() closes the dialog before it opens the
 * conversation or starts the call.
 */
#include "app/desktop_shell/desktop_search_dialog.h"

#include "app/desktop/desktop_modal_route.h"
#include "app/screens/contacts/presence_style.h"
#include "app/screens/contacts/team_member_summary.h"
#include "design/desktop_key_cap.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_avatar.h"
#include "design/pbx_icon.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_controller.h"
#include "features/chat/collaboration_summary.h"
#include "features/contacts/directory_lists.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_number_format.h"
#include "l10n/app_localizations.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"
#include "runtime/text/search_folding.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace halvestra {

namespace {

constexpr int kWidth = 680;
constexpr int kTop = 96;
// Sets the header's height and is counted again in heightForWidth(), so both follow this one
// value.
constexpr int kHeaderHeight = 56;
// Ten rows of 52 px already need 520, so a full result scrolls.
constexpr int kListMax = 440;
constexpr int kRowHeight = 52;
constexpr int kAvatar = 32;

// A divider 1 px high. It looks up its colour on each paint and so follows the theme.
class Line : public QWidget
{
public:
    explicit Line(QWidget *parent)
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

// Children placed left to right at their natural widths, the last one (when `fill`) taking
// what is left and aligned right; vertically centred. Placed by hand so the row never asks for
// more than the dialog's width.
class PlacedRow : public QWidget
{
public:
    PlacedRow(QMargins margins, bool fill, QWidget *parent)
        : QWidget(parent)
        , m_margins(margins)
        , m_fill(fill)
    {}
    // Only records the child and its gap; nothing is placed until the row is resized, so children
    // belong in before that. The gap of the first child is ignored.
    void add(QWidget *child, int gapBefore = 4)
    {
        child->setParent(this);
        m_parts.append({child, gapBefore});
    }
    // The width is a fixed 200 rather than the sum of the children, which keeps long texts from
    // widening the dialog. The height is the tallest child plus the margins: 20 px with margins of
    // 10 and 10 gives 40.
    QSize sizeHint() const override
    {
        int h = 0;
        for (const Part &p : m_parts)
            h = std::max(h, p.widget->sizeHint().height());
        return {200, h + m_margins.top() + m_margins.bottom()};
    }

protected:
    // Walks from left to right with x as the next free position. In a row 680 wide with margins of
    // 16, children may reach x = 664; one that finds less room than its hint is narrowed, down to
    // zero.
    void resizeEvent(QResizeEvent *) override
    {
        const int inner = height() - m_margins.top() - m_margins.bottom();
        int x = m_margins.left();
        const int right = width() - m_margins.right();
        for (qsizetype i = 0; i < m_parts.size(); ++i) {
            QWidget *w = m_parts[i].widget;
            if (i > 0)
                x += m_parts[i].gap;
            const QSize hint = w->sizeHint();
            const bool last = i == m_parts.size() - 1;
            // Only the last child of a filling row may grow past its hint, which is what gives its
            // right-aligned text room to move to the edge.
            const int width = last && m_fill ? std::max(0, right - x)
                                             : std::min(hint.width(), std::max(0, right - x));
            // Each child keeps its own height and is centred: 18 px in an inner height of 24
            // starts 3 px down.
            w->setGeometry(x, m_margins.top() + (inner - hint.height()) / 2, width, hint.height());
            x += width;
        }
    }

private:
    struct Part
    {
        QWidget *widget;
        int gap;
    };
    QMargins m_margins;
    bool m_fill;
    QList<Part> m_parts;
};

PbxText *mutedText(const QString &text, QWidget *parent)
{
    auto *label = new PbxText(text, parent);
    label->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    label->setMaxLines(1);
    return label;
}

// Uses the same condition as the chat item on the rail, so conversations cannot be found while
// that item is absent.
QList<Conversation> searchedConversations(ProviderContainer &container)
{
    const CollaborationSummary collaboration =
        container.read(collaborationSummaryProvider)->state();
    if (!collaboration.statusKnown || !collaboration.chatEnabled)
        return {};
    return container.read(chatControllerProvider)->state().conversations;
}

// A value that comes together with an error is dropped as well.
QList<TeamMember> searchedTeam(ProviderContainer &container)
{
    const AsyncValue<QList<TeamMember>> team = container.read(teamProvider);
    // Loading or failed: no person hits, not an error.
    if (!team.hasValue() || team.hasError())
        return {};
    return *team.value;
}

} // namespace

// Title, subtitle and query are fixed for the row's life; a new query means new rows.
DesktopSearchRow::DesktopSearchRow(const QString &title, const QString &subtitle,
                                   const QString &query, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_subtitle(subtitle)
    , m_query(query)
{
    setFixedHeight(kRowHeight);
    setCursor(Qt::PointingHandCursor);
    // Without tracking, Qt sends move events only while a button is held, and plain pointing would
    // not select a row.
    setMouseTracking(true);
    setPbxAccessibleRole(this, PbxAccessibleRole::button);
    setAccessibleName(title + QStringLiteral(", ") + subtitle);
}

// Splits the title with the same call as paintEvent(), so it returns exactly the part that is
// drawn as marked.
QString DesktopSearchRow::highlighted() const
{
    return highlightMatch(m_title, m_query).match;
}

// showSelection() calls this on every row each time; the early return limits repaints and
// accessibility updates to the rows that change.
void DesktopSearchRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    setPbxAccessibleSelected(this, selected);
    update();
}

void DesktopSearchRow::mouseMoveEvent(QMouseEvent *event)
{
    // Only a pointer that moves chooses: a row rebuilt under a resting pointer (the list changes
    // with every keystroke) must not take the selection from the first hit.
    QWidget::mouseMoveEvent(event);
    // Movement within the selected row is not reported, which saves a pass over all rows for each
    // move.
    if (!m_selected)
        Q_EMIT hovered();
}

// Counts on release and only inside the row, so pressing, dragging off and letting go picks
// nothing.
void DesktopSearchRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (rect().contains(event->position().toPoint()) && event->button() == Qt::LeftButton)
        Q_EMIT chosen();
}

void DesktopSearchRow::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(rect()).adjusted(8, 2, -8, -2), 8, 8);
        painter.fillPath(fill, theme.colors.primarySoft);
    }
    // 16 px margin, 32 px avatar and 12 px gap put the text at x = 60. The avatar is a child
    // widget that rebuild() places in that space.
    const qreal left = 16 + kAvatar + 12;
    const qreal right = width() - 16;
    const PbxTextStyle title = theme.text.labelLarge.withColor(
        m_selected ? theme.colors.onPrimarySoft : theme.colors.text);
    const PbxTextStyle marked = title.withWeight(700).withColor(theme.colors.warning);
    // Three pieces that are drawn one after another; a piece may be empty.
    const HighlightedText parts = highlightMatch(m_title, m_query);
    const QRectF titleLine(left, 8, right - left, 20);
    qreal x = titleLine.left();
    // Draws one piece at x and moves x past it. If the text before the match is 100 px wide, the
    // match starts at 160. A piece gets at most the width still left, and once the line is full
    // the rest is skipped.
    const auto segment = [&](const QString &text, const PbxTextStyle &style, bool mark) {
        if (text.isEmpty() || x >= titleLine.right())
            return;
        const qreal w = std::min(pbxTextWidth(text, style), titleLine.right() - x);
        const QRectF box(x, titleLine.top(), w, titleLine.height());
        // The marker's background reaches 1 px past the text on both sides, but x does not count
        // this, so marking does not shift the letters.
        if (mark) {
            QPainterPath back;
            back.addRoundedRect(box.adjusted(-1, 0, 1, 0), 3, 3);
            painter.fillPath(back, theme.colors.warningSoft);
        }
        paintPbxLine(painter, box, text, style);
        x += w;
    };
    segment(parts.before, title, false);
    segment(parts.match, marked, true);
    segment(parts.after, title, false);
    paintPbxLine(painter, QRectF(left, 28, right - left, 18), m_subtitle,
                 theme.text.bodySmall.withColor(theme.colors.textMuted));
}

// The texts are looked up through the parent given here and kept in m_l10n, because later rebuilds
// run after the route has adopted the panel. m_list starts without a parent and passes to the
// scroll area in setWidget().
DesktopSearchPanel::DesktopSearchPanel(ProviderContainer &container, std::function<void()> close,
                                       QWidget *parent)
    : PbxBox([](const PbxTheme &t) { return t.colors.raised; }, 16, parent)
    , m_container(container)
    , m_l10n(AppLocalizations::of(parent))
    , m_close(std::move(close))
    , m_field(new QLineEdit(this))
    , m_body(new QWidget(this))
    , m_scroll(new QScrollArea(m_body))
    , m_list(new QWidget)
    , m_listRows(new QVBoxLayout(m_list))
{
    setObjectName(QStringLiteral("quick-search"));
    setClipsChildren(true);
    const AppLocalizations &l10n = m_l10n;
    const PbxTheme &theme = pbxThemeOf(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(kHeaderHeight);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 0, 16, 0);
    headerRow->setSpacing(10);
    headerRow->addWidget(new PbxIcon(
        lucide::search, 18, [](const PbxTheme &t) { return t.colors.textMuted; }, header));
    m_field->setParent(header);
    m_field->setFrame(false);
    m_field->setPlaceholderText(l10n.desktopSearchHint());
    m_field->setAccessibleName(l10n.desktopSearchHint());
    m_field->setFont(theme.text.bodyLarge.font());
    // A transparent base lets the panel's surface show through the field.
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme.colors.text);
    palette.setColor(QPalette::PlaceholderText, theme.colors.textSubtle);
    m_field->setPalette(palette);
    // The panel sees key presses before the field does, so arrows and Enter can work on the list
    // while the focus stays in the text.
    m_field->installEventFilter(this);
    headerRow->addWidget(m_field, 1);
    headerRow->addWidget(new DesktopKeyCap(QStringLiteral("Esc"), header));
    column->addWidget(header);
    column->addWidget(new Line(this));

    auto *bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_listRows->setContentsMargins(0, 8, 0, 8);
    m_listRows->setSpacing(0);
    m_scroll->setWidget(m_list);
    // setWidget turns the fill on; the panel paints the surface below.
    m_list->setAutoFillBackground(false);
    bodyColumn->addWidget(m_scroll);
    column->addWidget(m_body);

    auto *footer = new QWidget(this);
    // The list gives way when the panel is short; the footer keeps its padding below the keys.
    footer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(0);
    footerColumn->addWidget(new Line(footer));
    // With fill on, the last child added, the sentence about the scope, takes the remaining width.
    auto *footerRow = new PlacedRow(QMargins(16, 10, 16, 10), true, footer);
    footerRow->add(new DesktopKeyCap(QStringLiteral("↑"), footer), 0);
    footerRow->add(new DesktopKeyCap(QStringLiteral("↓"), footer));
    footerRow->add(mutedText(l10n.desktopSearchChoose(), footer), 6);
    footerRow->add(new DesktopKeyCap(QStringLiteral("Enter"), footer), 16);
    footerRow->add(mutedText(l10n.desktopSearchOpen(), footer), 6);
    // The sentence gives way to the keys and is cut when the row is short.
    auto *scope = mutedText(l10n.desktopSearchScope(), footer);
    scope->setAlignment(Qt::AlignRight);
    footerRow->add(scope, 16);
    footerColumn->addWidget(footerRow);
    // Runs after all parts of the footer exist, since a part added later would not be hidden. The
    // footer itself then speaks for them with a single name.
    for (QWidget *part : footer->findChildren<QWidget *>())
        setPbxAccessibleRole(part, PbxAccessibleRole::hidden);
    setPbxAccessibleRole(footer, PbxAccessibleRole::container);
    footer->setAccessibleName(l10n.desktopSearchKeysLabel());
    // Has to stay the last entry of the column, because heightForWidth() finds the footer by that
    // position.
    column->addWidget(footer);

    // New text selects the first hit again. The reset comes before rebuild(), which already shows
    // the selection.
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        m_selected = 0;
        rebuild();
    });
    // Changes in the data keep m_selected, so the selection stays at its position in the list,
    // even if another hit now stands there.
    const auto follow = [this](const auto &) { rebuild(); };
    container.watch(this, chatControllerProvider, follow);
    container.watch(this, collaborationSummaryProvider, follow);
    container.watch(this, teamProvider, follow);
    setFocusProxy(m_field);
    rebuild();
}

// Fits m_selected to the current results without changing it: 7 with three hits gives 2, and no
// hits give -1.
int DesktopSearchPanel::shownSelection() const
{
    if (m_results.isEmpty())
        return -1;
    return std::clamp(m_selected, 0, int(m_results.size()) - 1);
}

// Holds the headings, their counts and the message for no hits, as gathered by the last rebuild();
// the rows' texts are not included.
QStringList DesktopSearchPanel::bodyTexts() const
{
    return m_bodyTexts;
}

// Also adds its texts to m_bodyTexts, so it is called once per heading and after rebuild() has
// emptied that list.
QWidget *DesktopSearchPanel::section(const QString &heading, int count)
{
    const AppLocalizations &l10n = m_l10n;
    auto *line = new PlacedRow(QMargins(16, 8, 16, 4), true, m_list);
    auto *title = new PbxText(heading, line);
    title->setStyleFn([](const PbxTheme &t) {
        return t.text.labelMedium.withWeight(600).withColor(t.colors.textMuted);
    });
    title->setHeading(true);
    title->setMaxLines(1);
    line->add(title, 0);
    auto *hits = mutedText(l10n.desktopSearchResults(count), line);
    hits->setAlignment(Qt::AlignRight);
    line->add(hits, 8);
    m_bodyTexts << heading << hits->text();
    return line;
}

// Replaces results, rows and headings together, which keeps their indexes in step. It ends with
// the selection and the new height, as both depend on the finished list.
void DesktopSearchPanel::rebuild()
{
    const AppLocalizations &l10n = m_l10n;
    const QString query = m_field->text();
    m_results = desktopSearch(query, searchedConversations(m_container), searchedTeam(m_container));
    // Emptied before the widgets are deleted, so no pointer to a deleted row remains.
    m_rows.clear();
    m_bodyTexts.clear();
    // A layout entry does not own its widget, so both are deleted.
    while (QLayoutItem *item = m_listRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Conversations come first in the results, so their count is also the index of the first
    // person. With 3 conversations and 2 people the headings go before rows 0 and 3; with no
    // conversations the people's heading goes before row 0.
    const qsizetype conversations =
        std::count_if(m_results.cbegin(), m_results.cend(), [](const DesktopSearchResult &r) {
            return std::holds_alternative<ConversationResult>(r);
        });
    const qsizetype people = m_results.size() - conversations;
    for (qsizetype i = 0; i < m_results.size(); ++i) {
        if (i == 0 && conversations > 0)
            m_listRows->addWidget(section(l10n.desktopSearchConversations(), int(conversations)));
        if (i == conversations && people > 0)
            m_listRows->addWidget(section(l10n.desktopSearchPeople(), int(people)));
        DesktopSearchRow *row = nullptr;
        if (const auto *hit = std::get_if<ConversationResult>(&m_results[i])) {
            const Conversation &c = hit->conversation;
            row = new DesktopSearchRow(c.displayName(), l10n.desktopSearchOpenConversation(), query,
                                       m_list);
            auto *avatar = new PbxAvatar(kAvatar, row);
            avatar->setTone(PbxAvatarTone::muted);
            // A group gets an icon, other conversations an avatar made from their name.
            if (c.kind == ConversationKind::group)
                avatar->setIcon(lucide::users);
            else
                avatar->setName(c.displayName());
            // (52 - 32) / 2 = 10 px from the top centres the avatar in the row.
            avatar->move(16, (kRowHeight - kAvatar) / 2);
        } else {
            const TeamMember &member = std::get<PersonResult>(m_results[i]).member;
            const TeamPresence presence = TeamMemberSummary::effectivePresence(member);
            const PresenceStyle style = presenceStyle(l10n, pbxColorsOf(this), presence);
            QString subtitle = l10n.desktopSearchCall(formatPhoneNumber(member.primaryNumber));
            // An unknown presence is left out of the text, and below out of the avatar too, rather
            // than shown as a state.
            if (presence != TeamPresence::unknown)
                subtitle = style.label + QStringLiteral(", ") + subtitle;
            row = new DesktopSearchRow(member.displayName, subtitle, query, m_list);
            auto *avatar = new PbxAvatar(kAvatar, row);
            avatar->setTone(PbxAvatarTone::muted);
            avatar->setName(member.displayName);
            avatar->setPresence(presence == TeamPresence::unknown ? std::nullopt : style.shape);
            avatar->move(16, (kRowHeight - kAvatar) / 2);
        }
        // Copied for the handlers below. It stays correct because a row lives only as long as the
        // results it was built from.
        const int index = int(i);
        connect(row, &DesktopSearchRow::hovered, this, [this, index] {
            m_selected = index;
            showSelection();
        });
        connect(row, &DesktopSearchRow::chosen, this, [this, index] { choose(index); });
        m_listRows->addWidget(row);
        m_rows.append(row);
    }
    // A query of spaces counts as blank here, though the search itself received it untrimmed. A
    // blank query hides the whole body and shows no message.
    const bool blank = query.trimmed().isEmpty();
    if (!blank && m_results.isEmpty()) {
        auto *nothing = new PbxText(l10n.desktopSearchNothing(), m_list);
        nothing->setStyleFn(
            [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.textMuted); });
        nothing->setContentsMargins(16, 8, 16, 8);
        m_listRows->addWidget(nothing);
        m_bodyTexts << nothing->text();
    }
    // Set before the height is asked for, because heightForWidth() counts the body only when it is
    // visible.
    m_body->setVisible(!blank);
    showSelection();
    updateGeometry();
    // During construction the parent is still the context, so the cast normally finds no route and
    // nothing is laid out. Once adopted, the route adapts to the new height.
    if (auto *route = qobject_cast<DesktopModalRoute *>(parentWidget()))
        route->relayout();
}

void DesktopSearchPanel::showSelection()
{
    const int shown = shownSelection();
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setSelected(i == shown);
    // Scrolls only as far as needed to bring the row into view; with no hits there is no row to
    // show.
    if (shown >= 0)
        m_scroll->ensureWidgetVisible(m_rows[shown], 0, 0);
}

// Adds the header, the 1 px line, the body and the footer. The divider inside the footer is
// already part of the footer's own height.
int DesktopSearchPanel::heightForWidth(int width) const
{
    int body = 0;
    // Asks whether the body would be visible if the panel were, so the height is also right before
    // the dialog is on screen.
    if (m_body->isVisibleTo(this)) {
        const QMargins margins = m_listRows->contentsMargins();
        int rows = margins.top() + margins.bottom();
        // Relies on rebuild() putting only widgets into this layout; a spacing or stretch has no
        // widget and would give a null pointer here.
        for (int i = 0; i < m_listRows->count(); ++i) {
            const QWidget *line = m_listRows->itemAt(i)->widget();
            rows +=
                line->hasHeightForWidth() ? line->heightForWidth(width) : line->sizeHint().height();
        }
        // Ten rows alone come to 520 px and are cut to 440; the scroll area makes the rest
        // reachable.
        body = std::min(rows, kListMax);
    }
    const QWidget *footer = layout()->itemAt(layout()->count() - 1)->widget();
    return kHeaderHeight + 1 + body + footer->sizeHint().height();
}

// Handles the keys only while there are hits, so the selection is at least 0. Returning true keeps
// a key from the field; other keys go on as usual.
bool DesktopSearchPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress && !m_results.isEmpty()) {
        const int n = int(m_results.size());
        const int shown = shownSelection();
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Down:
            // Wraps at the end: with four hits, down from 3 gives 0.
            m_selected = (shown + 1) % n;
            showSelection();
            return true;
        case Qt::Key_Up:
            // Adding n before subtracting avoids a negative remainder: with four hits, up from 0
            // gives (0 + 4 - 1) % 4 = 3.
            m_selected = (shown + n - 1) % n;
            showSelection();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            choose(shown);
            return true;
        default:
            break;
        }
    }
    return PbxBox::eventFilter(watched, event);
}

void DesktopSearchPanel::choose(int index)
{
    // Covers an index that is out of range, including the -1 for no selection.
    if (index < 0 || index >= m_results.size())
        return;
    // Copied first: closing lets the dialog go.
    const DesktopSearchResult result = m_results[index];
    // Taken into a local because the panel may be gone after m_close(), and with it every member.
    ProviderContainer &container = m_container;
    m_close();
    if (const auto *hit = std::get_if<ConversationResult>(&result)) {
        container.read(routeRequestsProvider)->go(Routes::conversation(hit->conversation.id));
        return;
    }
    // A result that is not a conversation is a person, and choosing one starts a call to the
    // primary number.
    const TeamMember &member = std::get<PersonResult>(result).member;
    container.read(phoneCallsProvider)->call(member.primaryNumber, member.displayName);
}

// Completes when the route has its result, not when the dialog appears.
QCoro::Task<void> showDesktopSearch(QWidget *context, ProviderContainer &container)
{
    PbxOverlayLayer *layer = PbxOverlayLayer::of(context);
    auto *route = new DesktopModalRoute(layer, kWidth, kTop);
    // The route belongs to the overlay layer, so it is given the theme of the context explicitly.
    setPbxTheme(route, pbxThemeOf(context));
    // The panel's close function keeps this guarded pointer, so calling it after the route is gone
    // does nothing.
    QPointer<DesktopModalRoute> owner(route);
    // Made under the context so it finds its texts before the route adopts it.
    auto *panel = new DesktopSearchPanel(
        container,
        [owner] {
            if (owner)
                owner->dismiss();
        },
        context);
    route->setContent(panel);
    layer->adopt(route);
    // Comes after the adoption, when the field is already in the window where it is to take the
    // focus.
    panel->field()->setFocus(Qt::OtherFocusReason);
    co_await route->result();
}

} // namespace halvestra
