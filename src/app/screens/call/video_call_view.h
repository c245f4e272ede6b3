#pragma once

#include "runtime/clock/app_clock.h"

#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace halvestra {

class PbxText;
class ProviderContainer;
class VideoSurface;

// The full-screen video call: the peer's picture filling the view (or its avatar while its
// camera is off or no picture is there), the name, "Video, mm:ss", the not-recorded chip and the
// own picture over it, the weak-connection note, and the round buttons at the bottom. Surfaces
// are keyed by the streams revision, so changed streams get new renderers.
class VideoCallView : public QWidget
{
    Q_OBJECT
public:
    VideoCallView(ProviderContainer &container, QString remoteName, QWidget *parent = nullptr);
    ~VideoCallView() override;

    // The surfaces shown now; null when the area shows no picture.
    VideoSurface *remoteSurface() const;
    VideoSurface *ownSurface() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    // The content is made only when its key differs from the one shown.
    void replaceRemote(const QString &key, const std::function<QWidget *()> &make);
    void replaceOwn(const QString &key, const std::function<QWidget *()> &make);
    void rebuildButtons();
    void updateStatus();

    ProviderContainer &m_container;
    QString m_remoteName;
    bool m_mobile;
    QWidget *m_remote;
    QWidget *m_overlay;
    QWidget *m_own;
    PbxText *m_status;
    QWidget *m_weakNote;
    QHBoxLayout *m_buttons;
    QString m_remoteKey;
    QString m_ownKey;
    AppTimer m_tick;
};

} // namespace halvestra
