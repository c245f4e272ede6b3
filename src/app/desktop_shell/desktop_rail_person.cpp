/*
 * Shows the signed-in person as an avatar button and lets them pick another availability. render()
 * derives the name, availability and avatar from the auth state, at construction and on each
 * change of it. choose() runs on a click, asks through the options dialog and sends the choice; it
 * does not set m_availability itself, which changes only in render().
 */
#include "app/desktop_shell/desktop_rail_person.h"

#include "app/desktop_shell/availability_options.h"
#include "app/desktop_shell/desktop_rail_avatar.h"
#include "design/pbx_options_dialog.h"
#include "features/account/availability.h"
#include "features/auth/auth_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"

#include <QPointer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

constexpr int padding = 4;

} // namespace

DesktopRailPerson::DesktopRailPerson(ProviderContainer &container, QWidget *parent)
    : QAbstractButton(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("rail-person"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    connect(this, &QAbstractButton::clicked, this, [this] { choose(); });
    container.watch(this, authControllerProvider, [this](const AuthState &) { render(); });
    render();
}

// The avatar's 45 px plus 4 on both sides make 53. Before the first render() there is no avatar
// and the size is invalid.
QSize DesktopRailPerson::sizeHint() const
{
    return m_avatar ? m_avatar->size() + QSize(2 * padding, 2 * padding) : QSize();
}

// Safe to repeat: each run sets every derived property again, including going back to no person
// after a sign-out.
void DesktopRailPerson::render()
{
    const AuthState &auth = m_container.read(authControllerProvider)->state();
    const MobileIdentity *identity =
        auth.kind == AuthKind::signedIn && auth.identity ? auth.identity.get() : nullptr;
    const std::optional<NumberOwner> person =
        identity ? identity->person : std::optional<NumberOwner>();
    // The display name comes first, then the primary number; without an identity the name stays
    // empty.
    QString name;
    if (person && !person->displayName.isEmpty())
        name = person->displayName;
    else if (identity)
        name = identity->primaryNumber;
    m_availability = person ? std::optional(person->availability) : std::nullopt;

    QString label = name;
    if (m_availability)
        label +=
            QStringLiteral(", ") + availabilityLabel(AppLocalizations::of(this), *m_availability);
    setToolTip(label);
    setAccessibleName(label);
    // Only a person with an availability has a menu to open.
    setFocusPolicy(m_availability ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(m_availability ? Qt::PointingHandCursor : Qt::ArrowCursor);

    // An avatar cannot be changed after construction, so it is replaced. Deleting the old widget
    // also takes it out of the layout.
    delete m_avatar;
    // Gets only the display name, not the number that the tooltip may fall back to.
    m_avatar = new DesktopRailAvatar(
        person ? person->displayName : QString(),
        m_availability ? std::optional(availabilityPresence(*m_availability)) : std::nullopt, this);
    layout()->addWidget(m_avatar);
    // Has to follow the new avatar, because sizeHint() measures it.
    setFixedSize(sizeHint());
}

void DesktopRailPerson::choose()
{
    if (!m_availability || m_busy)
        return;
    // The lambda captures nothing on purpose: its object is gone once choose() returns, while
    // parameters are copied into the coroutine and last across its waits.
    auto run = [](QPointer<DesktopRailPerson> self,
                  EmployeeAvailability current) -> QCoro::Task<void> {
        const AppLocalizations &l10n = AppLocalizations::of(self);
        PbxOptionsExtras extras;
        extras.anchor = self;
        extras.footnote = l10n.availabilityFootnote();
        auto asking = showPbxOptions(self, availabilityOptions(l10n), current,
                                     l10n.availabilityTitle(), extras);
        const auto chosen = co_await std::move(asking);
        // The widget may have been destroyed while the menu was open, so self is tested before
        // anything is read through it. Nothing is sent without a choice, for the value already
        // set, or while another change is running.
        if (!self || !chosen || chosen->value == current || self->m_busy)
            co_return;
        // May be called after the button is gone, hence the guarded pointer.
        std::function<void(bool)> busy = [self](bool on) {
            if (self)
                self->m_busy = on;
        };
        // A refusal shows nothing: the mark keeps the availability the PBX still has.
        auto setting = setDesktopAvailability(self->m_container, chosen->value, std::move(busy));
        co_await std::move(setting);
    };
    // The availability is copied at the click, so a change that arrives while the menu is open
    // does not alter what the choice is compared with.
    unawaited(run(QPointer<DesktopRailPerson>(this), *m_availability), ignoreTaskError);
}

void DesktopRailPerson::paintEvent(QPaintEvent *)
{
    // The avatar draws itself; the button only gives it a round target.
}

} // namespace halvestra
