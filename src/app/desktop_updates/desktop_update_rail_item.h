#pragma once

#include <QAbstractButton>

namespace halvestra {

class ProviderContainer;
class UpdateProgressBar;

// The rail's update tile: present only while an update is pending; a ring while downloading,
// the percentage when it is known; a click opens the update dialog.
class DesktopUpdateRailItem : public QAbstractButton
{
    Q_OBJECT
public:
    explicit DesktopUpdateRailItem(ProviderContainer &container, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void render();

    ProviderContainer &m_container;
    UpdateProgressBar *m_ring;
    bool m_failed = false;
    bool m_downloading = false;
    bool m_hovered = false;
};

} // namespace halvestra
