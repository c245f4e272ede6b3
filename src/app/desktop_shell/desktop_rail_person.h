#pragma once

#include "features/auth/account_models.h"

#include <QAbstractButton>

#include <optional>

namespace halvestra {

class DesktopRailAvatar;
class ProviderContainer;

// The signed-in person at the foot of the rail; a tap opens the availability menu while an
// availability is known and no change is being sent.
class DesktopRailPerson : public QAbstractButton
{
    Q_OBJECT
public:
    explicit DesktopRailPerson(ProviderContainer &container, QWidget *parent = nullptr);

    bool busy() const { return m_busy; }
    // The person's availability, none without a person.
    std::optional<EmployeeAvailability> availability() const { return m_availability; }
    DesktopRailAvatar *avatar() const { return m_avatar; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void choose();

    ProviderContainer &m_container;
    DesktopRailAvatar *m_avatar = nullptr;
    std::optional<EmployeeAvailability> m_availability;
    bool m_busy = false;
};

} // namespace halvestra
