#include "app/screens/phone/minimised_call_frame.h"

#include "app/screens/phone/call_strip.h"
#include "features/phone/call_minimised.h"

#include <QVBoxLayout>

namespace halvestra {

namespace {

// The system's status area above the app: none on this system.
constexpr int kTopInset = 0;

} // namespace

MinimisedCallFrame::MinimisedCallFrame(ProviderContainer &container, QWidget *child,
                                       QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_child(child)
{
    setObjectName(QStringLiteral("minimised-call-frame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child, 1);
    container.watch(this, callMinimisedProvider, [this](bool minimised) { follow(minimised); });
    follow(container.read(callMinimisedProvider)->state());
}

void MinimisedCallFrame::follow(bool minimised)
{
    if (minimised == (m_strip != nullptr))
        return;
    if (minimised) {
        m_strip = new CallStrip(m_container, kTopInset, this);
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_strip);
        m_strip->show();
    } else {
        // The strip's own tap may be what restores the call: it goes after this event.
        m_strip->hide();
        m_strip->deleteLater();
        m_strip = nullptr;
    }
}

} // namespace halvestra
