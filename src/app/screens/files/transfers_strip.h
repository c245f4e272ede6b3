#pragma once

#include <QWidget>

namespace halvestra {

class ProviderContainer;

// The band of file transfers at the top of the files screens: the first three that are not chat
// attachments, and a line counting the rest. Without any it takes no room.
class TransfersStrip : public QWidget
{
    Q_OBJECT
public:
    explicit TransfersStrip(ProviderContainer &container, QWidget *parent = nullptr);

    static constexpr int shownRows = 3;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    ProviderContainer &m_container;
};

} // namespace halvestra
