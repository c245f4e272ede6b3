#pragma once

#include "features/history/call_party.h"
#include "features/history/history_call.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace halvestra {

class PbxAvatar;
class PbxButton;
class ProviderContainer;

// One call of the history list: who (the resolved party, else the call's own title), the
// local time, the kind with its arrow, a call button when there is a number. A tap opens the
// detail; missed calls are drawn in the danger colour.
class HistoryCallRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int height = 72;

    HistoryCallRow(ProviderContainer &container, const HistoryCall &call,
                   std::optional<CallParty> party, std::function<void()> onTap,
                   QWidget *parent = nullptr);

    QString title() const { return m_title; }
    // The muted extension after a colleague's name, or empty.
    QString extension() const { return m_extension; }
    QString time() const { return m_time; }
    QString summary() const { return m_summary; }
    PbxButton *callButton() const { return m_call; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRectF textRect() const;

    bool m_missed;
    bool m_incoming;
    QString m_title;
    QString m_extension;
    QString m_time;
    QString m_summary;
    std::function<void()> m_onTap;
    PbxAvatar *m_avatar;
    PbxButton *m_call = nullptr;
};

} // namespace halvestra
