#pragma once

#include "features/contacts/device_contacts.h"

#include <QWidget>

#include <functional>

namespace halvestra {

class PbxButton;

// Why the app asks for the phone's contacts, what happened to the last request, and the one
// button that asks (or, when access is blocked, opens the settings).
class PhoneContactsIntro : public QWidget
{
    Q_OBJECT
public:
    PhoneContactsIntro(DeviceContactsAccess access, bool asking, std::function<void()> onAsk,
                       std::function<void()> onOpenSettings, QWidget *parent);

    PbxButton *button() const { return m_button; }

private:
    PbxButton *m_button;
};

} // namespace halvestra
