#pragma once

#include <QWidget>

namespace halvestra {

class Notice;
class PbxButton;
class ProviderContainer;

// The phone's start page for a device without a session: the QR scanner or the PBX address.
class ConnectScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ConnectScreen(ProviderContainer &container, QWidget *parent = nullptr);

    PbxButton *scanButton() const { return m_scan; }
    PbxButton *addressButton() const { return m_address; }
    // The session-ended notice, while it is shown.
    Notice *sessionEndedNotice() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ProviderContainer &m_container;
    Notice *m_sessionEnded;
    PbxButton *m_scan;
    PbxButton *m_address;
};

} // namespace halvestra
