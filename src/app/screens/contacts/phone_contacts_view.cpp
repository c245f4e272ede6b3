/*
 * Keeps the last known access to the device contacts and derives the body from it: a placeholder
 * while unknown, the list when granted, the intro otherwise. check() and ask() both await the
 * gateway, store the result and call render(). Each takes a guarded pointer, because the view may
 * be destroyed while the system answers.
 */
#include "app/screens/contacts/phone_contacts_view.h"

#include "app/screens/contacts/phone_contacts_intro.h"
#include "app/screens/contacts/phone_contacts_list.h"
#include "platform/foreground/app_foreground.h"
#include "runtime/async/unawaited.h"

namespace halvestra {

namespace {

// An access step that fails counts as refused.
QCoro::Task<DeviceContactsAccess> guarded(QCoro::Task<DeviceContactsAccess> step)
{
    // Awaiting inside the try turns an error from the task into a refusal, so the callers always
    // receive an access value.
    try {
        co_return co_await std::move(step);
    } catch (...) {
        co_return DeviceContactsAccess::denied;
    }
}

bool granted(DeviceContactsAccess access)
{
    return access == DeviceContactsAccess::allowed || access == DeviceContactsAccess::limited;
}

} // namespace

PhoneContactsView::PhoneContactsView(ProviderContainer &container, QString query, QWidget *parent)
    : ContactsPane(parent)
    , m_container(container)
    , m_query(std::move(query))
{
    // Coming back from the system settings shows the new access at once.
    container.listen(this, appForegroundProvider, [this](bool wasInFront, bool inFront) {
        if (!wasInFront && inFront)
            unawaited(check(this), ignoreTaskError);
    });
    render();
    unawaited(check(this), ignoreTaskError);
}

void PhoneContactsView::setQuery(const QString &query)
{
    // The query is stored even while there is no list, so a list created later starts with the
    // current search.
    m_query = query;
    if (m_list)
        m_list->setQuery(query);
}

QCoro::Task<void> PhoneContactsView::check(QPointer<PhoneContactsView> self)
{
    const auto gateway = self->m_container.read(deviceContactsGatewayProvider);
    auto step = guarded(gateway->check());
    const DeviceContactsAccess access = co_await std::move(step);
    if (!self)
        co_return;
    // On the first check m_access is still empty and nothing is reloaded. Later checks reload,
    // since the contacts may have changed while the app was in the background.
    if (granted(access) && self->m_access)
        refreshFuture(self->m_container, deviceContactsProvider);
    self->m_access = access;
    self->render();
}

QCoro::Task<void> PhoneContactsView::ask(QPointer<PhoneContactsView> self)
{
    // The flag is set and drawn before the request starts, so the intro's button is disabled while
    // the system asks.
    self->m_asking = true;
    self->render();
    const auto gateway = self->m_container.read(deviceContactsGatewayProvider);
    auto step = guarded(gateway->request());
    const DeviceContactsAccess access = co_await std::move(step);
    if (!self)
        co_return;
    self->m_asking = false;
    self->m_access = access;
    self->render();
}

void PhoneContactsView::openSettings()
{
    unawaited(m_container.read(deviceContactsGatewayProvider)->openSettings(), ignoreTaskError);
}

void PhoneContactsView::render()
{
    if (!m_access) {
        showPlaceholder();
        return;
    }
    if (granted(*m_access)) {
        const bool limited = *m_access == DeviceContactsAccess::limited;
        // The list is created once and reused on later passes. setLimited() then does nothing
        // unless the access has moved between limited and full.
        if (!m_list) {
            m_list = new PhoneContactsList(
                m_container, m_query, limited, [this] { openSettings(); }, this);
            setList(m_list);
        }
        m_list->setLimited(limited);
        setBody(m_list);
        return;
    }
    // The intro takes its state only in the constructor, so each pass builds a new one.
    setBody(new PhoneContactsIntro(
        *m_access, m_asking, [this] { unawaited(ask(this), ignoreTaskError); },
        [this] { openSettings(); }, this));
}

} // namespace halvestra
