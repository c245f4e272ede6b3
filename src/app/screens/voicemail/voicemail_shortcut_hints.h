#pragma once

#include <QList>
#include <QWidget>

namespace halvestra {

// The strip under the desktop voicemail list naming its single keys: each key cap followed by
// what it does, wrapping onto further lines when the list is narrow.
class VoicemailShortcutHints : public QWidget
{
    Q_OBJECT
public:
    explicit VoicemailShortcutHints(QWidget *parent);

    QStringList hints() const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Places the hints in the width; returns the height they take.
    int place(int width, bool move) const;

    QList<QWidget *> m_hints;
};

} // namespace halvestra
