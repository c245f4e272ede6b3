#pragma once

#include "runtime/providers/provider_container.h"

#include <QObject>
#include <QString>

#include <memory>

namespace halvestra {

class BinaryMessenger;
class MethodChannel;

// The links the operating system opens the app with, as text.
class PairingLinkSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~PairingLinkSource() override;

Q_SIGNALS:
    void linkReceived(const QString &link);
};

// The platform's app-link service: the native host's link channel. The host holds the links
// that come before this listens, the one the app was started with included.
class NativePairingLinkSource final : public PairingLinkSource
{
    Q_OBJECT
public:
    // Without a messenger (no native host) no link ever comes.
    explicit NativePairingLinkSource(BinaryMessenger *messenger);
    ~NativePairingLinkSource() override;

private:
    std::unique_ptr<MethodChannel> m_channel;
};

extern const Provider<std::shared_ptr<PairingLinkSource>> pairingLinkSourceProvider;

} // namespace halvestra
