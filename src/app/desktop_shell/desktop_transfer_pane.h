#pragma once

#include <QWidget>

namespace halvestra {

class ProviderContainer;
class TransferScreen;

// The call section's side pane: the transfer screen (or adding a person) inline, centred and
// at most 560 px wide.
class DesktopTransferPane : public QWidget
{
    Q_OBJECT
public:
    DesktopTransferPane(ProviderContainer &container, bool addPerson, QWidget *parent = nullptr);
    TransferScreen *screen() const { return m_screen; }

private:
    TransferScreen *m_screen;
};

} // namespace halvestra
