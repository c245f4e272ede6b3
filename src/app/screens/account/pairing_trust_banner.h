#pragma once

#include <QWidget>

#include <functional>

namespace halvestra {

class ProviderContainer;
struct ContentTrust;

// The top of the chat list: the limit notice while this device is limited, else one banner per
// device waiting for its confirmation, else nothing. onTrusted runs once each time this device
// stops being limited.
class PairingTrustBanner : public QWidget
{
    Q_OBJECT
public:
    PairingTrustBanner(ProviderContainer &container, std::function<void()> onTrusted,
                       QWidget *parent = nullptr);

private:
    void present(const ContentTrust &trust);

    ProviderContainer *m_container;
    std::function<void()> m_onTrusted;
    QWidget *m_body = nullptr;
};

} // namespace halvestra
