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
    , m_purpose(purpose)
    , m_close(std::move(close))
{
    setObjectName(QStringLiteral("desktop-transfer-panel"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *search = new PbxSearchField(
        adding() ? l10n.desktopAddHint() : l10n.desktopTransferHint(),
        [this](const QString &text) { setQuery(text); }, true);
    search->setObjectName(QStringLiteral("transfer-search"));
    column->addWidget(search);
    m_list = new QScrollArea;
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setMinimumHeight(160);
    column->addWidget(m_list, 1);

    auto *buttons = new QHBoxLayout;
    m_first = new PbxButton(PbxButtonKind::filled, adding() ? l10n.desktopAddCallAndAdd()
                                                            : l10n.desktopTransferTalkFirst());
    m_first->setObjectName(QStringLiteral("transfer-first"));
    connect(m_first, &PbxButton::clicked, this, [this] { talkFirst(); });
    buttons->addWidget(m_first, 1);
    if (!adding()) {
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

    container.watch(this, teamProvider,
                    [this](const AsyncValue<QList<TeamMember>> &) { renderList(); });
    container.watch(this, phoneControllerProvider, [this](const PhoneState &) { renderList(); });
    renderList();
    renderActions();
}

QWidget *DesktopTransferPanel::list() const
{
    return m_list->widget();
}

bool DesktopTransferPanel::adding() const
{
    return m_purpose == ConsultationPurpose::conference;
}

void DesktopTransferPanel::setQuery(const QString &text)
{
    const QString query = text.trimmed().toLower();
    if (query == m_query)
        return;
    m_query = query;
    renderList();
}

void DesktopTransferPanel::select(const QString &number, std::optional<QString> name, bool busy)
{
    m_selectedNumber = number;
    m_selectedName = std::move(name);
    m_selectedBusy = busy;
    renderList();
    renderActions();
}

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
    if (team.hasError() && !team.hasValue()) {
        column->addWidget(new Notice(l10n.desktopTransferListFailed(), true));
    } else if (!team.hasValue()) {
        column->addWidget(new PbxSpinner, 0, Qt::AlignHCenter);
    } else {
        const std::optional<QString> typed = TransferScreen::typedNumber(m_query, state);
        if (typed) {
            const QString number = *typed;
            auto *row = TransferTargetRow::forNumber(l10n.desktopTransferNumberRow(number),
                                                     m_selectedNumber == number,
                                                     [this, number] { select(number, {}); });
            row->setObjectName(QStringLiteral("transfer-number-row"));
            column->addWidget(row);
        }
        const QList<TeamMember> kept = TransferScreen::keptColleagues(*team.value, m_query);
        for (const TeamMember &member : kept) {
            const bool busy = member.presence == TeamPresence::busy;
            column->addWidget(TransferTargetRow::forColleague(
                member, state.remoteNumber, m_selectedNumber == member.primaryNumber, QString(),
                [this, member, busy] { select(member.primaryNumber, member.displayName, busy); },
                body));
        }
        if (kept.isEmpty() && !typed)
            column->addWidget(new Notice(l10n.desktopTransferNoResults(), false));
    }
    column->addStretch(1);
    // The chosen row is inside the old body: it goes after this event.
    if (QWidget *old = m_list->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_list->setWidget(body);
    body->setAutoFillBackground(false);
}

void DesktopTransferPanel::renderActions()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const bool chosen = m_selectedNumber.has_value();
    m_first->setEnabled(chosen);
    if (m_now)
        m_now->setEnabled(chosen && !m_selectedBusy);
    if (adding())
        m_hint->setText(l10n.desktopAddNote());
    else if (m_selectedBusy)
        m_hint->setText(l10n.desktopTransferBusyNote());
    else
        m_hint->setText(l10n.desktopTransferWaitNote());
}

void DesktopTransferPanel::talkFirst()
{
    if (!m_selectedNumber)
        return;
    PhoneController *phone = m_container.read(phoneControllerProvider);
    if (adding())
        phone->addPerson(*m_selectedNumber, m_selectedName,
                         AppLocalizations::of(this).desktopTransferConference());
    else
        phone->beginConsultation(*m_selectedNumber, m_selectedName);
    m_close();
}

void DesktopTransferPanel::transferNow()
{
    if (!m_selectedNumber)
        return;
    m_container.read(phoneControllerProvider)->transferNow(*m_selectedNumber);
    m_close();
}

} // namespace halvestra
