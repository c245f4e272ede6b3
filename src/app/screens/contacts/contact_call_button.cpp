/*
 * Makes a phone button whose enabled state joins a fixed condition from construction with the
 * phone's changing ability to dial. A press runs the caller's callback; placeCall builds one that
 * hands a number and a name to the phone.
 */
#include "app/screens/contacts/contact_call_button.h"

#include "design/pbx_icon.h"
#include "design/pbx_theme.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_controller.h"
#include "l10n/app_localizations.h"

namespace halvestra {

ContactCallButton::ContactCallButton(ProviderContainer &container, const QString &name,
                                     std::function<void()> onPressed, QWidget *parent,
                                     bool available)
    : PbxButton(PbxButtonKind::icon, QString(), parent)
    , m_available(available)
{
    const QString tip = AppLocalizations::of(parent).contactsCall(name);
    setGlyph(lucide::phone);
    setAccessibleName(tip);
    setToolTip(tip);
    setFixedSize(44, 44);
    setForegroundFn([](const PbxTheme &t) { return t.colors.primary; });
    const auto canDial = [](const PhoneState &phone) { return phone.canDial(); };
    // The first state is read directly and the selection below follows later changes. Both include
    // m_available, so a button made unavailable stays disabled even when the phone can dial.
    setEnabled(m_available && canDial(container.read(phoneControllerProvider)->state()));
    container.select(this, phoneControllerProvider, canDial,
                     [this](bool dial) { setEnabled(m_available && dial); });
    connect(this, &PbxButton::clicked, this, [onPressed = std::move(onPressed)] { onPressed(); });
}

std::function<void()> ContactCallButton::placeCall(ProviderContainer &container, QString number,
                                                   QString name)
{
    QPointer<ProviderContainer> at = &container;
    return [at, number = std::move(number), name = std::move(name)] {
        // The callback may outlive the container; a press then does nothing.
        if (at)
            at->read(phoneCallsProvider)->call(number, name);
    };
}

} // namespace halvestra
