/*
 * Collects a name and a set of people, and asks the chat controller to make a group of them.
 * m_chosen is the one record of the selection: toggle() changes it, and the selection marks, the
 * chips and the footer are then derived from it again. create() checks the input and locks the
 * button, and createGroup() waits for the answer, after which it either navigates to the new
 * conversation or unlocks the button and shows the error. While the screen is hidden, changes to
 * the rows are only noted, and showEvent() catches up on them.
 */
#include "app/screens/chat/new_group_screen.h"

#include "app/desktop_shell/pane_scope.h"
#include "app/screens/chat/people_picker.h"
#include "app/shell/phone_status_banner.h"
#include "design/desktop_icon_button.h"
#include "design/notice.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_group_header.h"
#include "design/pbx_icon.h"
#include "design/pbx_labeled.h"
#include "design/pbx_search_field.h"
#include "design/pbx_selection_mark.h"
#include "design/pbx_text.h"
#include "design/pbx_text_field.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_controller.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/conversation.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_messages.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"
#include "runtime/providers/provider_container.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace halvestra {

namespace {

// Used both between chips on a line and between the lines.
constexpr int chipGap = 8;

// Chips side by side, wrapping onto further lines.
class ChipWrap : public QWidget
{
public:
    // Takes over the chips as its children, whatever parent they were made with.
    explicit ChipWrap(QList<QWidget *> chips)
        : m_chips(std::move(chips))
    {
        for (QWidget *chip : m_chips)
            chip->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return QSize(320, heightForWidth(320)); }

protected:
    void resizeEvent(QResizeEvent *) override { place(width(), true); }

private:
    // Fills lines greedily and returns the height used, moving the chips only when asked, so
    // measuring and placing cannot disagree. At 320 px, chips 120, 110 and 100 px wide and 40 px
    // tall go like this: the second starts at 128, the third would end at 246 + 100 = 346 and
    // wraps to y = 48, and the height is 88. No chips give 0.
    int place(int width, bool move) const
    {
        int x = 0;
        int y = 0;
        int line = 0;
        for (QWidget *chip : m_chips) {
            const QSize size = chip->sizeHint();
            // The test for x > 0 keeps a chip wider than the whole width at the start of its line
            // instead of leaving an empty line above it. The gap after a chip is not counted, so
            // one that ends exactly at the edge still fits.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += line + chipGap;
                line = 0;
            }
            if (move)
                chip->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + chipGap;
            line = std::max(line, size.height());
        }
        return y + line;
    }
    QList<QWidget *> m_chips;
};

// One chosen person; a tap anywhere unchooses them.
class ChosenChip : public PbxBox
{
public:
    ChosenChip(const Person &person, std::function<void()> onRemove, QWidget *parent)
        : PbxBox([](const PbxTheme &t) { return t.colors.primarySoft; }, 10, parent)
        , m_onRemove(std::move(onRemove))
    {
        setObjectName(QStringLiteral("chosen-chip"));
        setFixedHeight(40);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 10, 0);
        row->setSpacing(6);
        PbxText *name = newPbxText(person.displayName, [](const PbxTheme &t) {
            return t.text.labelLarge.withColor(t.colors.onPrimarySoft);
        });
        name->setMaxLines(1);
        // The chip as a whole is announced as a button whose name already contains the person, so
        // the label would be read twice.
        setPbxAccessibleRole(name, PbxAccessibleRole::hidden);
        row->addWidget(name, 0, Qt::AlignVCenter);
        row->addWidget(
            new PbxIcon(lucide::x, 16, [](const PbxTheme &t) { return t.colors.onPrimarySoft; }), 0,
            Qt::AlignVCenter);
        setPbxAccessibleRole(this, PbxAccessibleRole::button);
        // Looks up the texts through the parents, so the chip has to be constructed with a parent
        // that is below a localisation scope.
        setAccessibleName(AppLocalizations::of(this).chatGroupRemoveChosen(person.displayName));
        setPbxAccessibleAction(this, {}, [this] { m_onRemove(); });
    }

protected:
    // QWidget ignores a press by default and passes it to the parent, and the release would then
    // not arrive here.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Sliding off the chip before letting go cancels the removal.
        if (rect().contains(event->position().toPoint()))
            m_onRemove();
    }

private:
    std::function<void()> m_onRemove;
};

} // namespace

// Unlike the new conversation sheet it sets no localisation scope, so the parent must already be
// below one.
NewGroupScreen::NewGroupScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("new-group-screen"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    m_bar = new QWidget;
    m_bar->setFixedHeight(44);
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(8, 0, 8, 0);
    auto *closeButton =
        new DesktopIconButton(lucide::x, l10n.chatPeopleClose(), [this] { closePage(); });
    closeButton->setObjectName(QStringLiteral("new-group-close"));
    bar->addWidget(closeButton);
    PbxText *title =
        newPbxText(l10n.chatNewGroup(), [](const PbxTheme &t) { return t.text.titleMedium; });
    title->setHeading(true);
    title->setAlignment(Qt::AlignCenter);
    bar->addWidget(title, 1, Qt::AlignVCenter);
    // As wide as the close button on the other side, which keeps the title centred.
    bar->addSpacing(closeButton->sizeHint().width());
    page->addWidget(m_bar);
    page->addWidget(new PhoneProblemBanner(container, QMargins(16, 0, 16, 8), this));

    auto *fields = new QVBoxLayout;
    fields->setContentsMargins(16, 4, 16, 8);
    fields->setSpacing(12);
    auto *nameField = new PbxTextField;
    nameField->setHint(l10n.chatGroupNameHint());
    m_name = nameField->edit();
    m_name->setObjectName(QStringLiteral("new-group-name"));
    // The button follows the name, and only the button: the rows stay as they are.
    connect(m_name, &QLineEdit::textChanged, this, [this] { refreshFooter(); });
    fields->addWidget(new PbxLabeled(l10n.chatGroupName(), nameField));
    // The callback needs m_results, created below; no query may be reported before that.
    m_search = new PeopleSearchField(
        container, l10n.chatGroupSearchHint(),
        [this](const QString &query) {
            m_query = query;
            m_results->setQuery(query);
        },
        this);
    // Return in the name field leads on to the people search and does not create the group.
    connect(m_name, &QLineEdit::returnPressed, this,
            [this] { m_search->field()->edit()->setFocus(Qt::TabFocusReason); });
    fields->addWidget(m_search);
    page->addLayout(fields);

    m_results = new PeopleResults(
        container,
        [this](const Person &person, QWidget *parent) {
            // Compared by id, because m_chosen holds copies and the results may hand over another
            // object for the same person.
            const bool chosen = std::any_of(m_chosen.cbegin(), m_chosen.cend(),
                                            [&](const Person &p) { return p.id == person.id; });
            return new PersonRow(
                person, [this, person] { toggle(person); }, new PbxSelectionMark(chosen, true),
                chosen, parent);
        },
        [this](QWidget *parent) { return leading(parent); }, this);
    page->addWidget(m_results, 1);

    auto *footer = new QVBoxLayout;
    footer->setContentsMargins(16, 8, 16, 12);
    footer->setSpacing(8);
    m_notice = new Notice({}, true);
    m_notice->setObjectName(QStringLiteral("new-group-error"));
    footer->addWidget(m_notice);
    m_button = new PbxButton(PbxButtonKind::filled, {});
    m_button->setObjectName(QStringLiteral("new-group-create"));
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_button->setMinimumHeightOverride(52);
    connect(m_button, &QAbstractButton::clicked, this, [this] { create(); });
    footer->addWidget(m_button);
    page->addLayout(footer);
    // Gives the button its first label and disabled state and hides the empty notice. It touches
    // the name field, notice and button, so it has to follow their creation.
    refreshFooter();
}

// Falls back to defaultLimit while the status is unknown or when it carries a limit of zero or
// less.
qint64 NewGroupScreen::limit() const
{
    const auto &status = m_container.read(collaborationProvider)->state().status;
    return status && status->limits.maxGroupMembers > 0 ? status->limits.maxGroupMembers
                                                        : defaultLimit;
}

QStringList NewGroupScreen::chosenIds() const
{
    QStringList ids;
    for (const Person &person : m_chosen)
        ids << person.id;
    return ids;
}

// isHidden() tells whether the chip itself was hidden, so chips still count while the screen
// around them is not visible.
QList<QWidget *> NewGroupScreen::chips() const
{
    QList<QWidget *> shown;
    for (QWidget *chip : m_chips)
        if (chip && !chip->isHidden())
            shown << chip;
    return shown;
}

// Supplies what stands above the people: the chosen section, which stays during a search so that
// choices remain visible, and the team header, which is left out once there is a query.
QList<QWidget *> NewGroupScreen::leading(QWidget *parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    QList<QWidget *> views;
    // The list is refilled from m_chosen on each call; the earlier chips belonged to an earlier
    // section.
    m_chips.clear();
    if (!m_chosen.isEmpty()) {
        auto *section = new QWidget(parent);
        section->setObjectName(QStringLiteral("chosen-people"));
        auto *column = new QVBoxLayout(section);
        column->setContentsMargins(16, 8, 16, 8);
        column->setSpacing(8);
        PbxText *caption = newPbxText(l10n.chatGroupChosen(m_chosen.size()), [](const PbxTheme &t) {
            return t.text.labelSmall.resized(13, 18).withWeight(600).withColor(t.colors.textMuted);
        });
        caption->setObjectName(QStringLiteral("chosen-count"));
        column->addWidget(caption);
        // The section is passed as parent because the chip looks up its texts while being
        // constructed; ChipWrap then adopts it.
        for (const Person &person : m_chosen)
            m_chips << new ChosenChip(
                person, [this, person] { toggle(person); }, section);
        column->addWidget(new ChipWrap(m_chips));
        views << section;
    }
    if (m_query.isEmpty()) {
        auto *team = new PbxGroupHeader(l10n.chatGroupTeam(), QMargins(16, 12, 16, 4));
        team->setObjectName(QStringLiteral("team-header"));
        views << team;
    }
    return views;
}

// Any tap first clears the last message, whether it came from the limit or from a failed creation.
void NewGroupScreen::toggle(const Person &person)
{
    m_error.reset();
    const auto at = std::find_if(m_chosen.begin(), m_chosen.end(),
                                 [&](const Person &p) { return p.id == person.id; });
    // Looking for the person first means that someone can be removed even when the group is full.
    // Adding keeps one place of the limit outside the list: with a limit of 10 the ninth person is
    // accepted, as 8 + 1 < 10, and the tenth is refused with the message.
    if (at != m_chosen.end()) {
        m_chosen.erase(at);
    } else if (m_chosen.size() + 1 < limit()) {
        m_chosen.append(person);
    } else {
        m_error = AppLocalizations::of(this).chatGroupLimit(limit());
    }
    // A hidden screen builds its rows and chips when it is shown again.
    if (isVisible())
        m_results->refresh();
    else
        m_rowsStale = true;
    refreshFooter();
}

// Works out the notice and the button from m_error, m_chosen, m_name and m_creating, so callers
// change those first and then call this.
void NewGroupScreen::refreshFooter()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_notice->setNotice(m_error.value_or(QString()), true);
    m_notice->setVisible(m_error.has_value());
    m_button->setText(m_chosen.isEmpty() ? l10n.chatGroupChoose()
                                         : l10n.chatGroupCreate(double(m_chosen.size())));
    // The same three conditions guard create(); a change to one place has to be made in the other.
    // A name of spaces alone counts as empty.
    m_button->setEnabled(!m_name->text().trimmed().isEmpty() && !m_chosen.isEmpty() && !m_creating);
}

void NewGroupScreen::create()
{
    if (m_creating || m_chosen.isEmpty() || m_name->text().trimmed().isEmpty())
        return;
    // Set before the footer is refreshed, which disables the button, and before the request
    // starts, so a second click cannot start another.
    m_creating = true;
    m_error.reset();
    refreshFooter();
    unawaited(createGroup(m_name->text().trimmed(), chosenIds()), ignoreTaskError);
}

// The title and ids are copies: the user may go on choosing people during the wait without
// changing the running request.
QCoro::Task<void> NewGroupScreen::createGroup(QString title, QStringList memberIds)
{
    // Tells after the wait whether the screen still exists.
    QPointer<NewGroupScreen> self(this);
    ChatController *chat = m_container.read(chatControllerProvider);
    std::optional<ApiException> failure;
    std::optional<Conversation> conversation;
    try {
        auto creating = chat->createGroup(title, memberIds);
        conversation = co_await std::move(creating);
    } catch (const ApiException &error) {
        failure = error;
    } catch (const std::runtime_error &) {
        // Without a collaboration link the controller cannot ask: said as for no answer.
        failure = ApiException::unavailable();
    }
    // Only deletion stops the result here. A screen that is merely hidden still goes on to the new
    // conversation, whereas the new conversation sheet drops a late answer.
    if (!self)
        co_return;
    // m_creating stays set on success, so the button cannot make the same group twice while the
    // route changes.
    if (conversation) {
        m_container.read(routeRequestsProvider)->go(Routes::conversation(conversation->id));
        co_return;
    }
    // The name and the chosen people are kept, so the user can press the button again after an
    // error.
    m_creating = false;
    m_error = chatErrorMessage(AppLocalizations::of(this), *failure);
    refreshFooter();
}

// In a desktop pane the chat route takes the screen's place. Elsewhere the screen is popped, and
// nothing happens if there is no page to go back to.
void NewGroupScreen::closePage()
{
    std::shared_ptr<RouteRequests> routes = m_container.read(routeRequestsProvider);
    if (PaneScope::of(this))
        routes->go(Routes::chat());
    else if (routes->canPop())
        routes->pop();
}

void NewGroupScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Makes up for the refresh that toggle() skipped while the screen was hidden.
    if (m_rowsStale) {
        m_rowsStale = false;
        m_results->refresh();
    }
    // Decided on showing, when the screen sits in its final surroundings; the constructor's 44 is
    // the height outside a pane.
    m_bar->setFixedHeight(PaneScope::of(this) ? 64 : 44);
}

void NewGroupScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), pbxThemeOf(this).colors.background);
}

} // namespace halvestra
