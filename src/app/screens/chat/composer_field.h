#pragma once

#include <QPlainTextEdit>

namespace halvestra {

// The composer's plain-text editor: it grows with its text from one line up to its line limit
// and scrolls beyond it. No border or fill of its own; the frame around it draws those.
class ComposerField : public QPlainTextEdit
{
    Q_OBJECT
public:
    ComposerField(int maxLines, QWidget *parent = nullptr);

    int maxLines() const { return m_maxLines; }
    // The lines the field shows now: those of its text, at most the limit.
    int shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void follow();
    int heightFor(int lines) const;

    int m_maxLines;
};

} // namespace halvestra
