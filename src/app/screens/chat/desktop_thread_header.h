#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace halvestra {

// The thread's title bar in a desktop pane: "Thread" over the conversation's name and a button
// that closes the thread. The parent must already sit below a localisation scope.
class DesktopThreadHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 64;

    DesktopThreadHeader(const std::optional<QString> &conversationName,
                        std::function<void()> onClose, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace halvestra
