#pragma once

#include "runtime/providers/provider_container.h"

#include <QObject>

#include <functional>

class QWidget;

namespace halvestra {

// The torch of the running camera, shared between the preview that controls it and the
// scanner's top bar.
class QrTorch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool available() const { return m_available; }
    bool lit() const { return m_lit; }
    // Runs the switch the preview set, if any.
    void toggle();
    // Stores both and tells the listeners only when one of them changed.
    void report(bool available, bool lit);
    // Set by the preview that controls the camera; cleared when that preview goes away.
    void setToggle(std::function<void()> toggle) { m_toggle = std::move(toggle); }

Q_SIGNALS:
    void changed();

private:
    bool m_available = false;
    bool m_lit = false;
    std::function<void()> m_toggle;
};

// What the camera preview tells the scanner page: a code's text, the camera running, its error.
struct QrPreviewCallbacks
{
    std::function<void(const QString &text)> onCode;
    std::function<void()> onRunning;
    std::function<void()> onFailed;
};

// Builds the live camera view, reporting running or failure once and every code it reads.
using QrPreviewFactory =
    std::function<QWidget *(QrPreviewCallbacks callbacks, QrTorch *torch, QWidget *parent)>;

// This Linux build has no camera scanner: the preview reports at once that the camera failed.
extern const Provider<QrPreviewFactory> qrPreviewProvider;

} // namespace halvestra
