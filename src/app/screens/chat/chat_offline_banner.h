#pragma once

#include <QWidget>

namespace halvestra {

class ProviderContainer;

// The information banner shown while the chat link is offline, announced when it appears; it
// takes no room otherwise. It follows only that one fact of the chat state.
class ChatOfflineBanner : public QWidget
{
    Q_OBJECT
public:
    explicit ChatOfflineBanner(ProviderContainer &container, QWidget *parent = nullptr);

Q_SIGNALS:
    // Each time the banner follows a change of the link between offline and not.
    void offlineChanged(bool offline);

private:
    void follow(bool offline);
};

} // namespace halvestra
