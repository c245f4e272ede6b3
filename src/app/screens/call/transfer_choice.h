#pragma once

#include <QString>

#include <optional>

class QScrollArea;
class QWidget;

namespace halvestra {

class PbxButton;
class PhoneController;
enum class ConsultationPurpose;

// Whom the user picked to take the current call (a colleague or a typed number) and the phone
// operations that follow from the pick: one for the phone's transfer screen and the dock's panel.
class TransferChoice
{
public:
    explicit TransferChoice(ConsultationPurpose purpose);

    ConsultationPurpose purpose() const { return m_purpose; }
    bool adding() const;
    const std::optional<QString> &number() const { return m_number; }
    bool busy() const { return m_busy; }
    void select(const QString &number, std::optional<QString> name, bool busy);

    // The first button once someone is chosen; "transfer now" (null when adding) not for a busy
    // colleague.
    void enable(PbxButton *first, PbxButton *now) const;
    // Calls the chosen person first: a consultation, or a call joined into a conference named
    // conferenceLabel when adding. False when no one is chosen.
    bool talkFirst(PhoneController &phone, const QString &conferenceLabel) const;
    // False when no one is chosen.
    bool transferNow(PhoneController &phone) const;

    // Puts a freshly rendered list body into the scroll area. The row that was pressed is
    // inside the old body: it goes after this event.
    static void showList(QScrollArea *list, QWidget *body);

private:
    ConsultationPurpose m_purpose;
    std::optional<QString> m_number;
    std::optional<QString> m_name;
    bool m_busy = false;
};

} // namespace halvestra
