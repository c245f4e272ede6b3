/*
 * Builds the upper part of a consultation: a card for the waiting caller, then the colleague and
 * the progress of the second call. The layout, dot and colours are fixed from the state copied at
 * construction. After that two sources change the texts: the one-second timer renews both times
 * through tick(), and the team provider renews the colleague's line through showColleague(). A
 * change of transfer status needs a new widget.
 */
#include "app/screens/call/consultation_top.h"

#include "app/screens/call/call_brand_text.h"
#include "app/screens/call/call_glyphs.h"
#include "app/screens/call/caller_label.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_avatar.h"
#include "design/pbx_box.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/contacts/directory_lists.h"
#include "features/phone/elapsed_time.h"
#include "l10n/app_localizations.h"
#include "runtime/clock/app_clock_provider.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// A missing start counts as zero, so a time is shown even before the state carries one.
QString elapsedSince(const std::optional<QDateTime> &start, const QDateTime &now)
{
    return start ? formatElapsed(*start, now) : QStringLiteral("00:00");
}

} // namespace

ConsultationTop::ConsultationTop(ProviderContainer &container, PhoneState state, bool roomy,
                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_state(std::move(state))
    , m_clock(container.read(appClockProvider))
{
    setObjectName(QStringLiteral("consultation-top"));
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    // The layout also puts this spacing between the card and the heading below it, which is why
    // the spacer there subtracts 8: 28 + 8 gives 36 when roomy, 12 + 8 gives 20 otherwise.
    column->setSpacing(8);

    // The caller on hold.
    auto *card = new PbxBox([](const PbxTheme &t) { return t.colors.brandFill; }, 16, this);
    card->setBorder([](const PbxTheme &t) { return t.colors.brandBorder; });
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(12, 12, 16, 12);
    cardRow->setSpacing(12);
    auto *tile = new PbxBox([](const PbxTheme &t) { return t.colors.brandWarningSoft; }, 10);
    tile->setFixedSize(36, 36);
    auto *tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(
        new PbxIcon(call_glyph::pause, 18, [](const PbxTheme &t) { return t.colors.brandWarning; }),
        0, Qt::AlignCenter);
    setPbxAccessibleRole(tile, PbxAccessibleRole::hidden);
    cardRow->addWidget(tile);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    PbxText *waiting = callBrandText(
        l10n.callIsWaiting(callerLabel(l10n, m_state)), 15, 500,
        [](const PbxColors &c) { return c.onBrand; }, 1);
    waiting->setAlignment(Qt::AlignLeft);
    PbxText *onHold = callBrandText(
        l10n.callWaitingForYou(), 13, 400, [](const PbxColors &c) { return c.brandWarning; }, 1);
    onHold->setAlignment(Qt::AlignLeft);
    lines->addWidget(waiting);
    lines->addWidget(onHold);
    cardRow->addLayout(lines, 1);
    // Counts from the start of the consultation, not of the caller's own call.
    m_holdTime = new PbxText(elapsedSince(m_state.consultationStartedAt, m_clock->now()));
    m_holdTime->setObjectName(QStringLiteral("consultation-hold-time"));
    m_holdTime->setStyleFn([](const PbxTheme &t) {
        return t.text.bodyLarge.resized(20, 26).withWeight(500).tabular().withColor(
            t.colors.brandWarning);
    });
    setPbxAccessibleRole(m_holdTime, PbxAccessibleRole::hidden);
    cardRow->addWidget(m_holdTime, 0, Qt::AlignVCenter);
    column->addWidget(card);

    // The colleague being consulted.
    column->addSpacing(roomy ? 36 - 8 : 20 - 8);
    column->addWidget(callBrandText(l10n.callConsultation(), 13, 600,
                                    [](const PbxColors &c) { return c.brandAccent; }));
    const QString target = m_state.transferTarget.value_or(QString());
    if (roomy) {
        auto *avatar = new PbxAvatar(88);
        avatar->setName(target);
        avatar->setTone(PbxAvatarTone::onBrand);
        column->addWidget(avatar, 0, Qt::AlignHCenter);
    }
    column->addWidget(callBrandText(
        target, 30, 500, [](const PbxColors &c) { return c.onBrand; }, 2));
    m_colleague =
        callBrandText(QString(), 15, 400, [](const PbxColors &c) { return c.onBrandMuted; });
    m_colleague->setObjectName(QStringLiteral("consultation-colleague"));
    column->addWidget(m_colleague);

    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    statusRow->addStretch();
    if (m_state.transferStatus == TransferStatus::consulting)
        statusRow->addWidget(callDot([](const PbxColors &c) { return c.brandSuccess; }), 0,
                             Qt::AlignVCenter);
    // Captured by value because the style function outlives the constructor; tick() later changes
    // the text but not this colour.
    const bool connected = m_state.transferStatus == TransferStatus::consulting;
    m_status = callBrandText(statusText(), 15, 500, [connected](const PbxColors &c) {
        return connected ? c.onBrand : c.onBrandMuted;
    });
    m_status->setObjectName(QStringLiteral("consultation-status"));
    setPbxAccessibleRole(m_status, PbxAccessibleRole::liveRegion);
    statusRow->addWidget(m_status);
    statusRow->addStretch();
    column->addLayout(statusRow);

    // Must come after the label has joined the column, which gives it its parent: setVisible(true)
    // on a widget without one would open it as a window. This first call fills the line from what
    // is already loaded; the watch repeats it on changes and ignores its argument, since
    // colleagueLine() reads the provider itself.
    showColleague();
    container.watch(this, teamProvider,
                    [this](const AsyncValue<QList<TeamMember>> &) { showColleague(); });
    m_tick = m_clock->periodic(std::chrono::seconds(1), [this] { tick(); });
}

// Finds the consulted person by exact match on display name or primary number, the first match
// winning. A target of "204" matches a member with that number and, in a department "Sales", gives
// "204, Sales". The result is empty while no team list is available and when nobody in it matches.
QString ConsultationTop::colleagueLine() const
{
    const AsyncValue<QList<TeamMember>> team = m_container.read(teamProvider);
    if (!team.value)
        return QString();
    const QString target = m_state.transferTarget.value_or(QString());
    for (const TeamMember &member : *team.value) {
        if (member.displayName != target && member.primaryNumber != target)
            continue;
        if (member.departmentName)
            return member.primaryNumber + QStringLiteral(", ") + *member.departmentName;
        return member.primaryNumber;
    }
    return QString();
}

// With no default case, a compiler that checks enum switches can report a newly added status. Idle
// and completing share the text after the switch.
QString ConsultationTop::statusText() const
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    switch (m_state.transferStatus) {
    case TransferStatus::dialing:
        return l10n.phoneCalling();
    case TransferStatus::consulting:
        return l10n.callConnectedFor(elapsedSince(m_state.consultationConnectedAt, m_clock->now()));
    case TransferStatus::idle:
    case TransferStatus::completing:
        break;
    }
    return l10n.callTransferring();
}

QString ConsultationTop::holdTime() const
{
    return m_holdTime->text();
}

// Both texts are rebuilt from their start times instead of being counted up, so a late or skipped
// tick causes no drift.
void ConsultationTop::tick()
{
    m_holdTime->setText(elapsedSince(m_state.consultationStartedAt, m_clock->now()));
    m_status->setText(statusText());
}

void ConsultationTop::showColleague()
{
    const QString line = colleagueLine();
    m_colleague->setText(line);
    // A hidden label takes neither height nor spacing in the column, so an unmatched target leaves
    // no gap above the status.
    m_colleague->setVisible(!line.isEmpty());
}

} // namespace halvestra
