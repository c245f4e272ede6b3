/*
 * Turns the device contacts and the state of outbound calling into a searchable list, and runs the
 * call flow behind each row. Any change of provider state, query or limit goes through render(),
 * which picks the failure view, the placeholder or the list. A tap on a row's call button starts a
 * coroutine that picks a number, asks the PBX about it and then dials, offers the handset or shows
 * a snack. That coroutine can outlive the widget, so it holds guarded pointers and tests them
 * again after it has been suspended.
 */
#include "app/screens/contacts/phone_contacts_list.h"
#include "design/pbx_actions_dialog.h"
#include "design/pbx_choice_records.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_row_divider.h"
#include "design/pbx_snack_dialog.h"

#include "app/screens/contacts/contact_call_button.h"
#include "app/screens/contacts/contact_list_parts.h"
#include "app/screens/contacts/handset_call_sheet.h"
#include "design/empty_state_view.h"
#include "design/failure_view.h"
#include "design/pbx_avatar.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_lazy_list.h"
#include "design/pbx_list_row.h"
#include "features/contacts/outbound_calling.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_number_format.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"

#include <QVBoxLayout>

#include <array>

namespace halvestra {

namespace {

// The PBX never connects these; when it cannot be asked they still get the handset offer.
constexpr std::array<QStringView, 8> kEmergencyNumbers{u"110", u"112", u"118", u"119",
                                                       u"911", u"997", u"998", u"999"};

// Joins the phone's label with its formatted number. The row subtitle and the number picker both
// use it, so a number reads the same in both places.
QString choiceLabel(const AppLocalizations &l10n, const PhoneContactChoice &choice)
{
    return l10n.phoneContactChoice(PhoneContactsList::phoneLabel(l10n, choice.devicePhone),
                                   formatPhoneNumber(choice.devicePhone.number));
}

// Adds the side and top margins around an info banner. The frame has no parent yet, so the caller
// must put it into a layout that gives it one.
QWidget *banner(const QString &title, const QString &body, QWidget *action = nullptr)
{
    auto *frame = new QWidget;
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 12, 20, 0);
    layout->addWidget(new PbxInfoBanner(title, body, lucide::info, action));
    return frame;
}

} // namespace

PhoneContactsList::PhoneContactsList(ProviderContainer &container, QString query, bool limited,
                                     std::function<void()> onOpenSettings, QWidget *parent)
    : ContactsPane(parent)
    , m_container(container)
    , m_query(std::move(query))
    , m_limited(limited)
    , m_onOpenSettings(std::move(onOpenSettings))
    , m_list(new PbxLazyList(this))
{
    setList(m_list);
    container.watch(this, deviceContactsProvider,
                    [this](const AsyncValue<QList<DeviceContact>> &) { render(); });
    container.watch(this, outboundCallingProvider,
                    [this](const AsyncValue<OutboundCalling> &) { render(); });
    // Draws the state the providers already have; the two watches above redraw on later changes.
    render();
}

QString PhoneContactsList::phoneLabel(const AppLocalizations &l10n, const DevicePhone &phone)
{
    if (phone.customLabel)
        return *phone.customLabel;
    // The switch has no default, so compilers that check enum switches can report a newly added
    // kind; until it is handled it falls through to the "other" label.
    switch (phone.kind) {
    case DevicePhoneKind::mobile:
        return l10n.phoneKindMobile();
    case DevicePhoneKind::work:
        return l10n.phoneKindWork();
    case DevicePhoneKind::home:
        return l10n.phoneKindHome();
    case DevicePhoneKind::other:
        break;
    }
    return l10n.phoneKindOther();
}

void PhoneContactsList::setQuery(const QString &query)
{
    // An unchanged query returns early, which spares filtering the contacts and rebuilding the
    // rows.
    if (query == m_query)
        return;
    m_query = query;
    render();
}

void PhoneContactsList::setLimited(bool limited)
{
    if (limited == m_limited)
        return;
    m_limited = limited;
    render();
}

void PhoneContactsList::render()
{
    const AsyncValue<QList<DeviceContact>> contacts =
        m_container.read(deviceContactsProvider)->state();
    const AsyncValue<OutboundCalling> outbound = m_container.read(outboundCallingProvider)->state();
    // Without a value, for example before the first answer has arrived, outbound calling counts as
    // unavailable, so the banner shows and the call buttons are built with false.
    const bool outboundAvailable = outbound.hasValue() && outbound.value->available;
    // The error is tested first, so a failed load shows the failure view even if the state still
    // carries an earlier value.
    if (contacts.hasError()) {
        setBody(new FailureView(
            AppLocalizations::of(this).phoneContactsUnreadable(),
            [at = QPointer<ProviderContainer>(&m_container)] {
                if (at)
                    refreshFuture(*at, deviceContactsProvider);
            },
            this));
    } else if (contacts.hasValue()) {
        showList(*contacts.value, outboundAvailable);
    } else {
        showPlaceholder();
    }
}

void PhoneContactsList::showList(const QList<DeviceContact> &contacts, bool outboundAvailable)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const QList<PhoneContactEntry> entries = phoneContactEntries(contacts);
    // This tests the entries before the search is applied, so a query without matches never lands
    // here. With limited access the list is kept even when empty, because its banner holds the
    // button to the settings.
    if (entries.isEmpty() && !m_limited) {
        setBody(new EmptyStateView(lucide::users, l10n.phoneContactsEmptyTitle(),
                                   l10n.phoneContactsEmptyBody(), std::nullopt, std::nullopt,
                                   this));
        return;
    }
    const QString digits = queryDigits(m_query);
    QList<PhoneContactEntry> shown;
    for (const PhoneContactEntry &entry : entries) {
        if (entry.matches(m_query, digits))
            shown.append(entry);
    }

    // The banners are rebuilt on each pass and scroll with the rows as the list's leading widget.
    auto *leading = new QWidget(m_list);
    auto *column = new QVBoxLayout(leading);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    if (!outboundAvailable)
        column->addWidget(
            banner(l10n.phoneContactsOutboundOffTitle(), l10n.phoneContactsOutboundOffBody()));
    if (m_limited) {
        auto *settings = new PbxButton(PbxButtonKind::text, l10n.phoneContactsOpenSettings());
        connect(settings, &PbxButton::clicked, this, [this] { m_onOpenSettings(); });
        column->addWidget(banner(l10n.phoneContactsLimited(), QString(), settings));
    }
    // With entries but no match, this says that nothing was found. The other text appears only
    // under limited access, since the early return above covers an empty list otherwise.
    if (shown.isEmpty()) {
        column->addWidget(
            banner(entries.isEmpty() ? l10n.phoneContactsEmptyBody() : l10n.contactsNoResults(),
                   QString()));
    }
    m_list->setLeading(leading);
    setBody(m_list);

    // Heights are fixed before any row exists and must agree with what the builder makes: each row
    // after the first has one extra pixel for its divider. Three contacts give h, h + 1 and h + 1,
    // where h is kContactRowHeight.
    std::vector<int> heights;
    for (qsizetype i = 0; i < shown.size(); ++i)
        heights.push_back(kContactRowHeight + (i > 0 ? 1 : 0));
    const QPointer<PhoneContactsList> self = this;
    // The builder keeps its own copy of shown, because it may run after this function has
    // returned. An index is valid only against the heights passed in the same call.
    m_list->setItems(
        std::move(heights),
        [this, self, shown, outboundAvailable](int index, QWidget *parent) -> QWidget * {
            const AppLocalizations &l10n = AppLocalizations::of(parent);
            const PhoneContactEntry &entry = shown.at(index);
            auto *frame = new QWidget(parent);
            auto *layout = new QVBoxLayout(frame);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            if (index > 0)
                layout->addWidget(new PbxRowDivider(kContactDividerIndent));
            auto *row = new PbxListRow(entry.contact.displayName);
            auto *avatar = new PbxAvatar(44);
            avatar->setName(entry.contact.displayName);
            row->setLeading(avatar);
            // A single number is spelled out; several are shown as a count, and the picker in
            // call() lists them.
            row->setSubtitle(entry.choices.size() == 1
                                 ? choiceLabel(l10n, entry.choices.first())
                                 : l10n.phoneContactNumbers(double(entry.choices.size())));
            row->setMinHeight(kContactRowHeight);
            row->addTrailing(new ContactCallButton(
                m_container, entry.contact.displayName,
                [self, entry] { unawaited(call(self, entry), ignoreTaskError); }, frame,
                outboundAvailable));
            layout->addWidget(row, 1);
            return frame;
        });
}

// Reduces every failure to a value, so call() needs no error handling around it.
QCoro::Task<std::optional<OutboundDial>>
PhoneContactsList::resolve(QPointer<ProviderContainer> container, QString dialable)
{
    try {
        // A vanished container is thrown into the handler below, so an emergency number gets its
        // handset offer in this case too.
        if (!container)
            throw std::runtime_error("Not signed in");
        const OutboundDialResolver resolver = container->read(outboundDialResolverProvider);
        auto asking = resolver(dialable);
        co_return co_await std::move(asking);
    } catch (...) {
        // The comparison covers the whole string: "112" gives the handset outcome without a dial
        // string, while "1123" gives nullopt.
        if (std::find(kEmergencyNumbers.begin(), kEmergencyNumbers.end(), dialable) !=
            kEmergencyNumbers.end())
            co_return OutboundDial{OutboundDialOutcome::handset, std::nullopt};
        co_return std::nullopt;
    }
}

QCoro::Task<void> PhoneContactsList::call(QPointer<PhoneContactsList> self, PhoneContactEntry entry)
{
    if (!self)
        co_return;
    // An entry must have at least one choice, as first() on an empty list is undefined. With
    // exactly one, the picker is skipped.
    QString dialable = entry.choices.first().dialable;
    if (entry.choices.size() > 1) {
        const AppLocalizations &l10n = AppLocalizations::of(self);
        QList<PbxAction<QString>> actions;
        for (const PhoneContactChoice &choice : entry.choices)
            actions.append(
                PbxAction<QString>(choice.dialable, choiceLabel(l10n, choice), lucide::phone));
        PbxActionsExtras extras;
        extras.title = entry.contact.displayName;
        extras.note = l10n.phoneContactsCompanyNumberNote();
        auto picking = showPbxActions(self.data(), actions, extras);
        const std::optional<QString> chosen = co_await std::move(picking);
        // Dismissing the picker ends the call attempt without a message.
        if (!chosen)
            co_return;
        dialable = *chosen;
    }
    // The picker suspended this coroutine, and the view may have been destroyed meanwhile; the
    // next line dereferences self.
    if (!self)
        co_return;
    const QPointer<ProviderContainer> container = &self->m_container;
    auto resolving = resolve(container, dialable);
    const std::optional<OutboundDial> dial = co_await std::move(resolving);
    if (!self || !container)
        co_return;
    // Both outcomes dial through the PBX and must carry a dial string, since it is dereferenced
    // unchecked. That string is dialled, not the number the user picked.
    if (dial && (dial->outcome == OutboundDialOutcome::pbx ||
                 dial->outcome == OutboundDialOutcome::emergency)) {
        container->read(phoneCallsProvider)->call(*dial->dialString, entry.contact.displayName);
        co_return;
    }
    if (dial && dial->outcome == OutboundDialOutcome::handset) {
        co_await offerHandset(self, entry.contact.id, dialable);
        co_return;
    }
    // Two cases remain: an answer with another outcome means the call is not allowed, and no
    // answer means the PBX could not be asked.
    const AppLocalizations &l10n = AppLocalizations::of(self);
    showPbxSnack(self, dial ? l10n.phoneContactsNotAllowed() : l10n.phoneContactsPbxUnreachable());
}

// The sheet opens on self without a test, relying on call() having checked it just before. After
// the answer self is tested again, because the sheet may have outlived the list.
QCoro::Task<void> PhoneContactsList::offerHandset(QPointer<PhoneContactsList> self,
                                                  QString contactId, QString dialable)
{
    auto offering = showHandsetCallSheet(self.data(), dialable);
    const bool open = co_await std::move(offering);
    if (!open || !self)
        co_return;
    const auto gateway = self->m_container.read(deviceContactsGatewayProvider);
    try {
        auto showing = gateway->showContact(std::move(contactId));
        co_await std::move(showing);
    } catch (...) {
        // A contact card that fails to open is reported only if the list still exists; otherwise
        // the error is dropped.
        if (self)
            showPbxSnack(self, AppLocalizations::of(self).phoneContactsCardFailed());
    }
}

} // namespace halvestra
