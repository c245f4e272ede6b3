#pragma once

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace halvestra {

class PbxSelectionMark;
struct TeamMember;

// One choice of the transfer screen: a colleague or the typed number, with a selection mark
// when it can be chosen and an optional note below. A row without a tap is faded.
class TransferTargetRow : public QAbstractButton
{
    Q_OBJECT
public:
    TransferTargetRow(bool selected, const QString &note, std::function<void()> tap,
                      QWidget *content, QWidget *parent = nullptr);

    // The row of a typed number, showing `text`.
    static TransferTargetRow *forNumber(const QString &text, bool selected,
                                        std::function<void()> choose);
    // The row of a colleague. The party of the call itself (its number is `callNumber`) is
    // shown dimmed as on this call and cannot be chosen. `parent` gives the summary its theme
    // and texts while it is built.
    static TransferTargetRow *forColleague(const TeamMember &member,
                                           const std::optional<QString> &callNumber, bool selected,
                                           const QString &note, std::function<void()> choose,
                                           QWidget *parent);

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
