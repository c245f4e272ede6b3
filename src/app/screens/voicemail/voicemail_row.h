#pragma once

#include "design/pbx_tap_row.h"

#include <QString>

#include <functional>
#include <optional>

namespace halvestra {

class PbxAvatar;
struct VoicemailMessage;

// One message in the list: the caller in bold until heard, its time, a line with the number,
// the length and (with several mailboxes and no filter) the mailbox, and a dot while not heard.
class VoicemailRow : public PbxTapRow
{
    Q_OBJECT
public:
    struct Texts
    {
        QString caller;
        QString when;
        QString details; // number, length and mailbox, joined by ", "
    };

    VoicemailRow(const VoicemailMessage &message, const Texts &texts, bool expanded,
                 std::function<void()> onTap, QWidget *parent = nullptr);

    const QString &messageId() const { return m_id; }
    const Texts &texts() const { return m_texts; }
    bool heard() const { return m_heard; }
    bool expanded() const { return m_expanded; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_id;
    Texts m_texts;
    bool m_heard;
    bool m_expanded;
    PbxAvatar *m_avatar;
};

} // namespace halvestra
