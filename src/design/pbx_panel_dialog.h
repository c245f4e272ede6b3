#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QSize>

#include <any>
#include <functional>
#include <optional>

class QWidget;

namespace halvestra {

class PbxOverlayRoute;

// Lets panel content close its panel with a result.
class PbxPanelHandle
{
public:
    explicit PbxPanelHandle(PbxOverlayRoute *route);
    void close(std::any result) const;
    void dismiss() const;

private:
    QPointer<PbxOverlayRoute> m_route;
};

using PbxPanelBuilder = std::function<QWidget *(const PbxPanelHandle &)>;
// The panel around caller-built content. Picks its desktop or phone form at the call from the
// running system and completes when its route has closed; nothing blocks.
QCoro::Task<std::optional<std::any>> showPbxPanelAt(QWidget *context, PbxPanelBuilder builder,
                                                    QSize desktopSize = QSize(480, 560));

// The desktop form, also used directly by some desktop views.
QCoro::Task<std::optional<std::any>>
showPbxDesktopPanelAt(QWidget *context, PbxPanelBuilder builder, QSize desktopSize);
// The size the desktop panel gives its content in a window.
QSize pbxDesktopPanelContentSize(QSize desktopSize, QSize window);

template<typename T>
QCoro::Task<std::optional<T>> showPbxPanel(QWidget *context, PbxPanelBuilder builder,
                                           QSize desktopSize = QSize(480, 560))
{
    // The task is made in its own statement: GCC 12 destroys a callable built inside a
    // co_await expression twice.
    auto panel = showPbxPanelAt(context, std::move(builder), desktopSize);
    const std::optional<std::any> result = co_await std::move(panel);
    if (!result)
        co_return std::nullopt;
    if (const T *value = std::any_cast<T>(&*result))
        co_return *value;
    co_return std::nullopt;
}

} // namespace halvestra
