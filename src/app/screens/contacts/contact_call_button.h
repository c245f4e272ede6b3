#pragma once

#include "design/pbx_button.h"

#include <functional>

namespace halvestra {

class ProviderContainer;

// The call button of a contact row: a phone icon in the primary colour with "Call <name>",
// enabled only while the phone can dial (and the row's own condition holds).
class ContactCallButton : public PbxButton
{
    Q_OBJECT
public:
    ContactCallButton(ProviderContainer &container, const QString &name,
                      std::function<void()> onPressed, QWidget *parent, bool available = true);

    // Places the call through the phone: the number as the row has it.
    static std::function<void()> placeCall(ProviderContainer &container, QString number,
                                           QString name);

private:
    bool m_available;
};

} // namespace halvestra
