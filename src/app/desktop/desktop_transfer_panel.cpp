/*
 * Lets the user search for and pick a transfer target, then starts the phone operation. Typing
 * changes m_query and rebuilds the list; picking a row changes m_choice and refreshes both the
 * list and the buttons with their hint. Changes in the team or the phone state rebuild the list as
 * well, while m_query and m_choice live outside the rows and so survive each rebuild. The purpose
 * given at construction decides whether there is a second button and which texts are used.
 */
#include "app/desktop/desktop_transfer_panel.h"

#include "app/screens/call/transfer_screen.h"
#include "app/screens/call/transfer_target_row.h"
#include "design/notice.h"
#include "design/pbx_button.h"
#include "design/pbx_search_field.h"
#include "design/pbx_spinner.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/contacts/directory_lists.h"
#include "features/phone/phone_controller.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvestra {

DesktopTransferPanel::DesktopTransferPanel(ProviderContainer &container,
                                           ConsultationPurpose purpose, std::function<void()> close,
                                           QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_close(std::move(close))
    , m_choice(purpose)
{
    setObjectName(QStringLiteral("desktop-transfer-panel"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *search = new PbxSearchField(
        m_choice.adding() ? l10n.desktopAddHint() : l10n.desktopTransferHint(),
        [this](const QString &text) { setQuery(text); }, true);
    search->setObjectName(QStringLiteral("transfer-search"));
    column->addWidget(search);
    m_list = new QScrollArea;
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setMinimumHeight(160);
    column->addWidget(m_list, 1);

    auto *buttons = new QHBoxLayout;
    m_first =
        new PbxButton(PbxButtonKind::filled, m_choice.adding() ? l10n.desktopAddCallAndAdd()
                                                               : l10n.desktopTransferTalkFirst());
    m_first->setObjectName(QStringLiteral("transfer-first"));
    connect(m_first, &PbxButton::clicked, this, [this] { talkFirst(); });
    buttons->addWidget(m_first, 1);
    // Adding a person has no immediate variant, so m_now stays null in that case and code that
    // uses it must allow for this.
    if (!m_choice.adding()) {
        m_now = new PbxButton(PbxButtonKind::outlined, l10n.desktopTransferNow());
        m_now->setObjectName(QStringLiteral("transfer-now"));
        connect(m_now, &PbxButton::clicked, this, [this] { transferNow(); });
        buttons->addWidget(m_now, 1);
    }
    column->addLayout(buttons);
    m_hint = new PbxText;
    m_hint->setObjectName(QStringLiteral("transfer-hint"));
    m_hint->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    column->addWidget(m_hint);

    // The list depends on both sources: the team supplies the colleagues, and the phone state is
    // used for recognizing a typed number and for the remote number passed to each colleague's
    // row.
    container.watch(this, teamProvider,
                    [this](const AsyncValue<QList<TeamMember>> &) { renderList(); });
    container.watch(this, phoneControllerProvider, [this](const PhoneState &) { renderList(); });
    renderList();
    renderActions();
}

// renderList makes a new body each time, so callers should ask again after a change and not keep
// the pointer.
QWidget *DesktopTransferPanel::list() const
{
    return m_list->widget();
}

void DesktopTransferPanel::setQuery(const QString &text)
{
    // Normalized before the comparison, so going from "anna" to "Anna " counts as no change and
    // rebuilds nothing.
    const QString query = text.trimmed().toLower();
    if (query == m_query)
        return;
    m_query = query;
    renderList();
}

void DesktopTransferPanel::select(const QString &number, std::optional<QString> name, bool busy)
{
    // The choice is stored before anything is redrawn, because both render methods read it.
    // `number` can also refer to a value held by the callback of the clicked row, which renderList
    // is about to replace, so it must not be used after this line.
    m_choice.select(number, std::move(name), busy);
    renderList();
    renderActions();
}

// Rebuilds the whole body from the current team, phone state, query and choice, and changes none
// of them. Exactly one of three forms results: a failure notice, a spinner, or the rows.
void DesktopTransferPanel::renderList()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const AsyncValue<QList<TeamMember>> team = m_container.read(teamProvider);
    const PhoneState &state = m_container.read(phoneControllerProvider)->state();
    auto *body = new QWidget(m_list->viewport());
    body->setObjectName(QStringLiteral("transfer-results"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // An error counts only when there is no value: if a refresh fails while an earlier list is
    // still held, that list stays on show.
    if (team.hasError() && !team.hasValue()) {
        column->addWidget(new Notice(l10n.desktopTransferListFailed(), true));
    } else if (!team.hasValue()) {
        column->addWidget(new PbxSpinner, 0, Qt::AlignHCenter);
    } else {
        const std::optional<QString> typed = TransferScreen::typedNumber(m_query, state);
        if (typed) {
            // Copied so that the row's callback owns its number after this method has returned.
            const QString number = *typed;
            auto *row = TransferTargetRow::forNumber(l10n.desktopTransferNumberRow(number),
                                                     m_choice.number() == number,
                                                     [this, number] { select(number, {}); });
            row->setObjectName(QStringLiteral("transfer-number-row"));
            column->addWidget(row);
        }
        const QList<TeamMember> kept = TransferScreen::keptColleagues(*team.value, m_query);
        for (const TeamMember &member : kept) {
            // The presence is captured in the row's callback, so a click passes on the state the
            // row was built with. A change in the team rebuilds the rows and renews it.
            const bool busy = member.presence == TeamPresence::busy;
            column->addWidget(TransferTargetRow::forColleague(
                member, state.remoteNumber, m_choice.number() == member.primaryNumber, QString(),
                [this, member, busy] { select(member.primaryNumber, member.displayName, busy); },
                body));
        }
        // The notice needs both to be missing: a typed number that matches no colleague still
        // leaves its own row to pick.
        if (kept.isEmpty() && !typed)
            column->addWidget(new Notice(l10n.desktopTransferNoResults(), false));
    }
    column->addStretch(1);
    TransferChoice::showList(m_list, body);
}

void DesktopTransferPanel::renderActions()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_choice.enable(m_first, m_now);
    // Adding is tested first, so its note stays even when the chosen colleague is busy; the busy
    // note appears only for a transfer.
    if (m_choice.adding())
        m_hint->setText(l10n.desktopAddNote());
    else if (m_choice.busy())
        m_hint->setText(l10n.desktopTransferBusyNote());
    else
        m_hint->setText(l10n.desktopTransferWaitNote());
}

void DesktopTransferPanel::talkFirst()
{
    // The panel closes only if the operation reports success; otherwise it stays open with the
    // choice intact. Closing comes last, so nothing here touches the panel after m_close has run.
    if (m_choice.talkFirst(*m_container.read(phoneControllerProvider),
                           AppLocalizations::of(this).desktopTransferConference()))
        m_close();
}

void DesktopTransferPanel::transferNow()
{
    if (m_choice.transferNow(*m_container.read(phoneControllerProvider)))
        m_close();
}

} // namespace halvestra
