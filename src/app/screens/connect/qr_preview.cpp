#include "app/screens/connect/qr_preview.h"

#include <QTimer>
#include <QWidget>

namespace halvestra {

void QrTorch::toggle()
{
    if (m_toggle)
        m_toggle();
}

void QrTorch::report(bool available, bool lit)
{
    if (available == m_available && lit == m_lit)
        return;
    m_available = available;
    m_lit = lit;
    Q_EMIT changed();
}

const Provider<QrPreviewFactory> qrPreviewProvider([](Ref &) -> QrPreviewFactory {
    return [](QrPreviewCallbacks callbacks, QrTorch *, QWidget *parent) -> QWidget * {
        auto *preview = new QWidget(parent);
        // Reported from the event loop, as a camera would, once the page has its preview.
        QTimer::singleShot(0, preview, [onFailed = callbacks.onFailed] { onFailed(); });
        return preview;
    };
});

} // namespace halvestra
