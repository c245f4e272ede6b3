#pragma once

#include <QAbstractButton>

#include <functional>

namespace halvestra {

class PbxSelectionMark;

// One choice of the transfer screen: a colleague or the typed number, with a selection mark
// when it can be chosen and an optional note below. A row without a tap is faded.
class TransferTargetRow : public QAbstractButton
{
    Q_OBJECT
public:
    TransferTargetRow(bool selected, const QString &note, std::function<void()> tap,
                      QWidget *content, QWidget *parent = nullptr);

    bool selected() const { return m_selected; }
    const QString &note() const { return m_note; }
    QWidget *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected;
    QString m_note;
    QWidget *m_content;
};

} // namespace halvestra
