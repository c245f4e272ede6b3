#pragma once

#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace halvestra {

class AppLocalizations;
class DesktopRingtone;
class DesktopSystem;
class DesktopWindow;
enum class DesktopWindowEvent;
struct DesktopNoticeEvent;
struct PhoneState;

// What the window shows: the main content, or one of the two compact call windows.
enum class DesktopWindowMode { normal, incoming, mini };

// Turns the phone's calls into desktop behaviour: rings, asks for attention and posts the call
// notice while a call rings; shrinks the window to the incoming card when the user works
// elsewhere, to the mini call window when a connected call loses focus, and back afterwards
// (hidden again if it was hidden when the ring began). It also decides what closing the window
// means and carries out the Answer, Decline and Open of call notices.
class DesktopCallPresenter : public StateController<DesktopWindowMode>
{
    Q_OBJECT
public:
    static constexpr QSize incomingSize{384, 204};
    static constexpr QSize miniSize{340, 206};

    DesktopCallPresenter(ProviderContainer &container, std::shared_ptr<DesktopWindow> window,
                         std::shared_ptr<DesktopSystem> system,
                         std::shared_ptr<DesktopRingtone> ringtone);
    ~DesktopCallPresenter() override;

    // The full main window again, in front.
    QCoro::Task<void> openMain();
    // The mini call window, bottom right.
    QCoro::Task<void> showMini();

    const std::optional<QString> &currentNoticeId() const { return m_currentNoticeId; }
    int noticeCounter() const { return m_noticeCounter; }
    bool hiddenBeforeRing() const { return m_hiddenBeforeRing; }

private:
    QCoro::Task<void> onPhone(PhoneState previous, PhoneState next);
    QCoro::Task<void> startRinging(PhoneState phone);
    void stopRinging();
    void onNotice(const DesktopNoticeEvent &event);
    void onWindow(DesktopWindowEvent event);
    QCoro::Task<void> close();
    QCoro::Task<void> callEnded();
    const AppLocalizations &localizations() const;
    PhoneState phone() const;

    ProviderContainer &m_container;
    std::shared_ptr<DesktopWindow> m_window;
    std::shared_ptr<DesktopSystem> m_system;
    std::shared_ptr<DesktopRingtone> m_ringtone;
    std::optional<QString> m_currentNoticeId;
    int m_noticeCounter = 0;
    bool m_hiddenBeforeRing = false;
};

// The one presenter, from the first desktop frame to the end of the run.
extern const ControllerProvider<DesktopCallPresenter> desktopCallPresenterProvider;

} // namespace halvestra
