#pragma once

#include <QWidget>

namespace halvestra {

class ProviderContainer;
enum class DesktopWindowMode;

// What a compact window shows for the call, keyed "incoming" or "mini" after its mode. For
// now both forms hold the call dock.
class DesktopCompactCall : public QWidget
{
    Q_OBJECT
public:
    DesktopCompactCall(ProviderContainer &container, DesktopWindowMode mode,
                       QWidget *parent = nullptr);
    DesktopWindowMode mode() const { return m_mode; }

private:
    DesktopWindowMode m_mode;
};

} // namespace halvestra
