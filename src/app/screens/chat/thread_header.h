#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace halvestra {

// The thread page's title bar on a phone: a back button and, centred, "Thread" over the
// conversation's name. The parent must already sit below a localisation scope.
class ThreadHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 52;

    ThreadHeader(const std::optional<QString> &conversationName, std::function<void()> onBack,
                 QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace halvestra
