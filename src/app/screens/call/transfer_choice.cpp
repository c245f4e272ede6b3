/*
 * Keeps one pick and turns it into phone operations. select replaces the whole pick, enable
 * derives the button states from it, and talkFirst and transferNow leave the phone alone and
 * return false until there is a number.
 */
#include "app/screens/call/transfer_choice.h"

#include "design/pbx_button.h"
#include "features/phone/phone_controller.h"

#include <QScrollArea>

namespace halvestra {

TransferChoice::TransferChoice(ConsultationPurpose purpose)
    : m_purpose(purpose)
{}

bool TransferChoice::adding() const
{
    return m_purpose == ConsultationPurpose::conference;
}

void TransferChoice::select(const QString &number, std::optional<QString> name, bool busy)
{
    m_number = number;
    m_name = std::move(name);
    m_busy = busy;
}

void TransferChoice::enable(PbxButton *first, PbxButton *now) const
{
    const bool chosen = m_number.has_value();
    first->setEnabled(chosen);
    // A busy colleague can still be consulted first.
    if (now)
        now->setEnabled(chosen && !m_busy);
}

bool TransferChoice::talkFirst(PhoneController &phone, const QString &conferenceLabel) const
{
    if (!m_number)
        return false;
    if (adding())
        phone.addPerson(*m_number, m_name, conferenceLabel);
    else
        phone.beginConsultation(*m_number, m_name);
    return true;
}

bool TransferChoice::transferNow(PhoneController &phone) const
{
    if (!m_number)
        return false;
    phone.transferNow(*m_number);
    return true;
}

void TransferChoice::showList(QScrollArea *list, QWidget *body)
{
    // takeWidget hands the old body back undeleted; calling setWidget alone would destroy it
    // immediately.
    if (QWidget *old = list->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    list->setWidget(body);
    // Must follow setWidget, which turns the background fill on.
    body->setAutoFillBackground(false);
}

} // namespace halvestra
