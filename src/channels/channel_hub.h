#pragma once

#include "channels/binary_messenger.h"

#include <QHash>
#include <QObject>

#include <memory>

namespace halvestra {

// The messenger the native host owns: two ends, one for the host and one handed to the
// library. What one end sends reaches the other end's handler for that channel.
class ChannelHub : public QObject
{
    Q_OBJECT
public:
    explicit ChannelHub(QObject *parent = nullptr);
    ~ChannelHub() override;

    BinaryMessenger &hostEnd();
    BinaryMessenger &libraryEnd();

private:
    class End;
    std::unique_ptr<End> m_host;
    std::unique_ptr<End> m_library;
};

} // namespace halvestra
