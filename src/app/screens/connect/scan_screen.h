#pragma once

#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

class QStackedLayout;
class QVBoxLayout;

namespace halvestra {

class Notice;
class PbxButton;
class QrTorch;

// How long a granted camera may stay silent before the page says it is not responding.
extern const Provider<std::chrono::milliseconds> cameraStuckDelayProvider;

// The phone's QR scanner: asks for the camera, shows its picture under a view finder and takes
// the first pairing code it reads to the confirm page.
class ScanScreen : public QWidget
{
    Q_OBJECT
public:
    enum class CameraStep { requesting, denied, starting, running, failed };

    explicit ScanScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~ScanScreen() override;

    CameraStep step() const { return m_step; }
    bool stuck() const { return m_stuck; }
    std::optional<QString> error() const { return m_error; }
    QrTorch *torch() const { return m_torch; }
    // The torch switch of the top bar, while it is offered.
    PbxButton *torchButton() const;
    PbxButton *addressButton() const;
    // The app came back to the foreground: a camera refused before may have been switched on.
    void appResumed();

private:
    QCoro::Task<void> requestCamera();
    void armStuckTimer();
    void setStep(CameraStep step);
    void onCode(const QString &text);
    void onRunning();
    void onFailed();
    void openAddress();
    void sync();
    QWidget *makeDeniedPage();
    QWidget *makeCameraPage();
    QWidget *makeStatus();

    ProviderContainer &m_container;
    CameraStep m_step = CameraStep::requesting;
    QTimer m_stuckTimer;
    bool m_stuck = false;
    std::optional<QString> m_error;
    bool m_handled = false;
    QrTorch *m_torch;
    QStackedLayout *m_pages;
    QWidget *m_denied;
    PbxButton *m_deniedAddress = nullptr;
    QWidget *m_camera;
    QWidget *m_preview = nullptr;
    QWidget *m_previewSlot = nullptr;
    QWidget *m_finder = nullptr;
    QVBoxLayout *m_middle = nullptr;
    QWidget *m_status = nullptr;
    PbxButton *m_torchButton = nullptr;
    Notice *m_errorNotice = nullptr;
    QWidget *m_lead = nullptr;
    PbxButton *m_cameraAddress = nullptr;
};

} // namespace halvestra
