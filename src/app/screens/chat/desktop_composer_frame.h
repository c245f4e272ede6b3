#pragma once

#include <QWidget>

#include <functional>

namespace halvestra {

class ComposerField;
class DesktopIconButton;
class PbxText;

// The composer as the desktop shows it: the items above, the framed field with its buttons
// (attach and record when offered, send), and under it the thread choice on a thread page or
// the key hint in a conversation. On the field Enter (also the keypad's) sends when sending is
// allowed and never breaks the line; Shift and Enter does; Escape cancels a running edit and is
// otherwise left to the page. The composer decides everything; the frame only shows it.
class DesktopComposerFrame : public QWidget
{
    Q_OBJECT
public:
    DesktopComposerFrame(bool isThread, ComposerField *field, QWidget *above,
                         QWidget *alsoToConversation, QWidget *parent = nullptr);

    void setHint(const QString &hint);
    void setCanSend(bool canSend);
    void setOnSend(std::function<void()> onSend) { m_onSend = std::move(onSend); }
    // None while no edit runs.
    void setOnCancelEdit(std::function<void()> onCancelEdit);
    // None hides the button.
    void setOnAttach(std::function<void()> onAttach);
    void setOnRecord(std::function<void()> onRecord);

    bool canSend() const { return m_canSend; }
    QWidget *box() const { return m_box; }
    DesktopIconButton *attachButton() const { return m_attach; }
    DesktopIconButton *recordButton() const { return m_record; }
    QWidget *sendButton() const { return m_send; }
    // The key hint; none on a thread page.
    PbxText *keyHint() const { return m_keyHint; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_isThread;
    ComposerField *m_field;
    QWidget *m_box;
    DesktopIconButton *m_attach;
    DesktopIconButton *m_record;
    QWidget *m_send;
    PbxText *m_keyHint = nullptr;
    bool m_canSend = false;
    std::function<void()> m_onSend;
    std::function<void()> m_onCancelEdit;
    std::function<void()> m_onAttach;
    std::function<void()> m_onRecord;
};

} // namespace halvestra
