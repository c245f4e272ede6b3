#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace halvestra {

class ProviderContainer;
class TransferRow;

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
    // What the rows were built for: each shown transfer's id, status and whether its file is
    // there, then how many there were. While it stays, only progress changes, and the rows keep
    // their controls.
    QList<QString> m_builtFor;
    QList<TransferRow *> m_rows;
};

} // namespace halvestra
