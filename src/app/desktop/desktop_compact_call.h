#pragma once

#include <QWidget>

namespace halvestra {

class ProviderContainer;
enum class DesktopWindowMode;

// What a compact window shows for the call, keyed "incoming" or "mini" after its mode: the
// incoming call card while it rings, the mini call window once answered.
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
