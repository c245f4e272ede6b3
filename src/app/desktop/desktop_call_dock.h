#pragma once

#include "runtime/clock/app_clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace halvestra {

class PbxText;
class ProviderContainer;
enum class DesktopDockPanel;
struct PhoneState;

// The in-call panel of the main window's dock slot: the incoming body while the call rings,
// the consultation body during an attended transfer's consultation, else the call body with
// its six controls; below it the transfer and phone errors and End call. Ticks every second.
class DesktopCallDock : public QWidget
{
    Q_OBJECT
public:
    enum class Body { incoming, consultation, call };

    explicit DesktopCallDock(ProviderContainer &container, QWidget *parent = nullptr);
    ~DesktopCallDock() override;

    Body body() const { return m_body; }
    std::optional<DesktopDockPanel> openPanel() const { return m_openPanel; }
    // The named control of the call body ("mute", "keypad", "hold", "transfer", "add",
    // "sound"), or null.
    QAbstractButton *control(const QString &name) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void tick();
    void openPanelOf(DesktopDockPanel panel);
    // Waits for the panel to close, then shows its control unselected again.
    static QCoro::Task<void> showPanel(QPointer<DesktopCallDock> dock, ProviderContainer *container,
                                       DesktopDockPanel panel);
    QWidget *incomingBody(const PhoneState &phone, const QString &name,
                          const std::optional<QString> &number);
    QWidget *consultationBody(const PhoneState &phone, const QString &name);
    QWidget *callBody(const PhoneState &phone, const QString &name,
                      const std::optional<QString> &number);
    QString clockText(const PhoneState &phone) const;

    ProviderContainer &m_container;
    AppTimer m_clock;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_content;
    Body m_body = Body::call;
    std::optional<QDateTime> m_consultationSince;
    std::optional<DesktopDockPanel> m_openPanel;
    QPointer<PbxText> m_clockLabel;
    QPointer<PbxText> m_waitingClock;
};

} // namespace halvestra
