/*
 * Lets the user search for or type a target and then starts a consultation, a conference call or a
 * direct transfer. The constructor builds the fixed frame once, and the purpose chosen there
 * decides the wording and whether the direct transfer button exists. Search input, team changes
 * and phone changes rebuild only the list, while a pick goes through select, which also updates
 * the buttons and the footnote. The pick itself lives in m_choice, which makes the phone requests;
 * once one has been made, leave closes the screen.
 */
#include "app/screens/call/transfer_screen.h"

#include "app/screens/call/call_glyphs.h"
#include "app/screens/call/caller_label.h"
#include "app/screens/call/transfer_target_row.h"
#include "design/notice.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_search_field.h"
#include "design/pbx_sheet_grabber.h"
#include "design/pbx_spinner.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/contacts/directory_lists.h"
#include "features/phone/phone_controller.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// The bar under the list: a border on top, filled on a page.
class ActionBar : public QWidget
{
public:
    explicit ActionBar(bool filled)
        : m_filled(filled)
    {
        setObjectName(QStringLiteral("transfer-actions"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const PbxColors &c = pbxColorsOf(this);
        if (m_filled)
            painter.fillRect(rect(), c.surface);
        // Drawn after the fill, which would otherwise cover the line.
        painter.fillRect(QRect(0, 0, width(), 1), c.border);
    }

private:
    bool m_filled;
};

// "Anna Berg" gives "Anna". Leading spaces are skipped, and a blank name gives an empty string
// because value(0) tolerates an empty list.
QString firstWord(const QString &name)
{
    return name.split(u' ', Qt::SkipEmptyParts).value(0);
}

} // namespace

TransferScreen::TransferScreen(ProviderContainer &container, ConsultationPurpose purpose,
                               bool asSheet, std::function<void()> close, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_asSheet(asSheet)
    , m_close(std::move(close))
    , m_choice(purpose)
    , m_list(new QScrollArea)
{
    setObjectName(QStringLiteral("transfer-screen"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const bool conference = purpose == ConsultationPurpose::conference;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Heading: the title and the close button, under a grabber in the sheet.
    auto *head = new QVBoxLayout;
    head->setContentsMargins(20, asSheet ? 8 : 4, 8, 0);
    head->setSpacing(4);
    if (asSheet)
        head->addWidget(new PbxSheetGrabber, 0, Qt::AlignHCenter);
    auto *titleRow = new QHBoxLayout;
    auto *title = new PbxText(conference ? l10n.transferAddTitle() : l10n.transferTitle());
    title->setObjectName(QStringLiteral("transfer-title"));
    title->setStyleFn([](const PbxTheme &t) { return t.text.titleLarge; });
    title->setHeading(true);
    titleRow->addWidget(title, 1, Qt::AlignVCenter);
    PbxButton *closeButton = PbxButton::iconButton(lucide::x, l10n.transferClose());
    closeButton->setObjectName(QStringLiteral("transfer-close"));
    closeButton->setToolTip(l10n.transferClose());
    connect(closeButton, &PbxButton::clicked, this, [this] { leave(); });
    titleRow->addWidget(closeButton);
    head->addLayout(titleRow);
    column->addLayout(head);

    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(20, 4, 20, 8);
    inner->setSpacing(12);
    const PhoneState &state = container.read(phoneControllerProvider)->state();
    const std::optional<QString> caller = knownCallerLabel(state);
    // Stays empty for a transfer whose caller has no known label, and then no text widget is
    // added. The caller is read once here, so the line does not follow later phone changes.
    QString lead;
    if (conference)
        lead = l10n.transferAddLead();
    else if (caller)
        lead = l10n.transferCallerOnLine(*caller);
    if (!lead.isEmpty()) {
        auto *explanation = new PbxText(lead);
        explanation->setObjectName(QStringLiteral("transfer-lead"));
        explanation->setStyleFn(
            [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.textMuted); });
        explanation->setAccessibleName(lead);
        inner->addWidget(explanation);
    }
    auto *search =
        new PbxSearchField(conference ? l10n.transferAddSearchHint() : l10n.transferSearchHint(),
                           [this](const QString &text) { setQuery(text); });
    search->setObjectName(QStringLiteral("transfer-search"));
    inner->addWidget(search);
    column->addLayout(inner);

    m_list->setParent(this);
    m_list->setObjectName(QStringLiteral("transfer-list"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both the scroll area and its viewport would paint a background of their own; with both off,
    // the surface behind the list shows through.
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    column->addWidget(m_list, 1);

    auto *bar = new ActionBar(!asSheet);
    auto *barColumn = new QVBoxLayout(bar);
    barColumn->setContentsMargins(20, 12, 20, asSheet ? 12 : 16);
    barColumn->setSpacing(8);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_primary = new PbxButton(PbxButtonKind::filled,
                              conference ? l10n.transferCallAndAdd() : l10n.transferTalkFirst());
    m_primary->setObjectName(QStringLiteral("transfer-talk-first"));
    if (conference)
        m_primary->setGlyph(call_glyph::userPlus);
    m_primary->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_primary, &PbxButton::clicked, this, [this] { talkFirst(); });
    buttons->addWidget(m_primary);
    // Adding a person has no direct transfer, so m_now is created only for the other purpose;
    // TransferChoice::enable accepts a null second button.
    if (!conference) {
        m_now = new PbxButton(PbxButtonKind::outlined, l10n.transferNow());
        m_now->setObjectName(QStringLiteral("transfer-now"));
        m_now->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(m_now, &PbxButton::clicked, this, [this] { transferNow(); });
        buttons->addWidget(m_now);
    }
    barColumn->addLayout(buttons);
    m_footnote = new PbxText;
    m_footnote->setObjectName(QStringLiteral("transfer-footnote"));
    m_footnote->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    m_footnote->setAlignment(Qt::AlignHCenter);
    barColumn->addWidget(m_footnote);
    column->addWidget(bar);

    // Both subscriptions redraw the list alone. The buttons and the footnote depend only on
    // m_choice, which these changes leave untouched.
    container.watch(this, teamProvider,
                    [this](const AsyncValue<QList<TeamMember>> &) { renderList(); });
    container.watch(this, phoneControllerProvider, [this](const PhoneState &) { renderList(); });
    render();
}

// Accepts a query made up entirely of dialling characters: "+4930" passes, while "49 30", a name
// or an empty query gives nothing. The other party of the current call is not offered as a target
// either; that test compares the strings exactly, so the same number written in another way still
// passes.
std::optional<QString> TransferScreen::typedNumber(const QString &query, const PhoneState &state)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9*#+]+$"));
    if (!digits.match(query).hasMatch())
        return std::nullopt;
    if (state.remoteNumber && *state.remoteNumber == query)
        return std::nullopt;
    return query;
}

// Keeps the team's order and leaves out the user's own entry, so nobody is offered themselves as a
// target.
QList<TeamMember> TransferScreen::keptColleagues(const QList<TeamMember> &team,
                                                 const QString &query)
{
    QList<TeamMember> kept;
    for (const TeamMember &member : team) {
        if (!member.self && member.matches(query))
            kept.append(member);
    }
    return kept;
}

void TransferScreen::setQuery(const QString &text)
{
    // " Anna " and "anna" become the same query, so a change in case or outer spaces does not
    // rebuild the list. The pick is kept when the query changes, even if its row is filtered out.
    const QString query = text.trimmed().toLower();
    if (query == m_query)
        return;
    m_query = query;
    renderList();
}

// Needed whenever the pick changes, since the pick shows both in the list's selected row and in
// the state of the buttons below.
void TransferScreen::render()
{
    renderList();
    renderActions();
}

// Builds a complete new body each time and swaps it in at the end, so no row has to be updated in
// place. The body shows one of three states: a failure with a retry button, a spinner while there
// is no value yet, or the matching targets.
void TransferScreen::renderList()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const AsyncValue<QList<TeamMember>> team = m_container.read(teamProvider);
    const PhoneState &state = m_container.read(phoneControllerProvider)->state();

    auto *body = new QWidget;
    body->setParent(m_list->viewport());
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 4, 12, 12);
    column->setSpacing(4);
    // An error replaces the list only when there is no earlier value. After a failed reload the
    // colleagues already loaded stay available.
    if (team.hasError() && !team.hasValue()) {
        column->addWidget(new Notice(l10n.transferListFailed(), true));
        auto *retry = new PbxButton(PbxButtonKind::text, l10n.tryAgain());
        retry->setObjectName(QStringLiteral("transfer-retry"));
        connect(retry, &PbxButton::clicked, this,
                [this] { refreshFuture(m_container, teamListProvider); });
        column->addWidget(retry, 0, Qt::AlignLeft);
    } else if (!team.hasValue()) {
        // Together with the stretch added after the branches, this one centres the spinner
        // vertically.
        column->addStretch(1);
        column->addWidget(new PbxSpinner, 0, Qt::AlignHCenter);
    } else {
        const std::optional<QString> typed = typedNumber(m_query, state);
        if (typed) {
            // The row's callback runs long after this method has returned, so it captures its own
            // copy of the number.
            const QString number = *typed;
            column->addWidget(TransferTargetRow::forNumber(l10n.transferNumberRow(number),
                                                           m_choice.number() == number,
                                                           [this, number] { select(number, {}); }));
        }
        const QList<TeamMember> kept = keptColleagues(*team.value, m_query);
        for (const TeamMember &member : kept) {
            // With nothing picked the optional is empty and equals no number, so no row is
            // selected. The comparison goes by number, not by person: a typed number that is also
            // a colleague's marks both rows.
            const bool selected = m_choice.number() == member.primaryNumber;
            const bool busy = member.presence == TeamPresence::busy;
            QString note;
            // Only adding a person needs the note in the row. In a transfer the footnote under the
            // buttons covers a busy pick.
            if (m_choice.adding() && selected && busy)
                note = l10n.transferBusyNote(firstWord(member.displayName));
            column->addWidget(TransferTargetRow::forColleague(
                member, state.remoteNumber, selected, note,
                [this, member, busy] { select(member.primaryNumber, member.displayName, busy); },
                body));
        }
        // A typed number counts as a result, so the notice appears only when there is no row at
        // all.
        if (kept.isEmpty() && !typed)
            column->addWidget(new Notice(l10n.contactsNoResults(), false));
    }
    column->addStretch(1);
    TransferChoice::showList(m_list, body);
}

void TransferScreen::renderActions()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // Runs on the first render too, when nothing is picked yet, so both buttons start out
    // disabled.
    m_choice.enable(m_primary, m_now);
    // Adding is tested first, so a busy pick does not change the footnote there; for a transfer,
    // busy decides between the other two texts.
    if (m_choice.adding())
        m_footnote->setText(l10n.transferAddFootnote());
    else if (m_choice.busy())
        m_footnote->setText(l10n.transferBusyFootnote());
    else
        m_footnote->setText(l10n.transferWaitFootnote());
}

// The pick is stored before rendering because both halves of render read it back from m_choice.
void TransferScreen::select(const QString &number, std::optional<QString> label, bool busy)
{
    m_choice.select(number, std::move(label), busy);
    render();
}

// The screen closes as soon as the request has been made and does not look at its outcome. Without
// a pick nothing is requested and the screen stays open.
void TransferScreen::talkFirst()
{
    if (m_choice.talkFirst(*m_container.read(phoneControllerProvider),
                           AppLocalizations::of(this).transferConferenceLabel()))
        leave();
}

void TransferScreen::transferNow()
{
    if (m_choice.transferNow(*m_container.read(phoneControllerProvider)))
        leave();
}

// The queued call carries its own copy of m_close, because running it destroys the screen that
// holds the member. Since this is the context object, Qt drops the call if the screen is already
// gone by then.
void TransferScreen::leave()
{
    // Closing deletes this screen: not from inside the press of one of its buttons.
    QMetaObject::invokeMethod(
        this, [close = m_close] { close(); }, Qt::QueuedConnection);
}

} // namespace halvestra
