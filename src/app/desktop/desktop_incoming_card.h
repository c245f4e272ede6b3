#pragma once

#include <QStringList>
#include <QWidget>

namespace halvestra {

class CallWindowButton;
class PbxAvatar;
class PbxText;
class ProviderContainer;

// The compact window's content while a call rings: who calls (and whether a client), when the
// user last spoke with that number, Decline and Answer, the answer shortcut and "Silence the
// ring".
class DesktopIncomingCard : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopIncomingCard(ProviderContainer &container, QWidget *parent = nullptr);

    QString header() const;
    QString title() const;
    QStringList lines() const;
    QString hint() const;
    bool silenced() const { return m_silenced; }
    CallWindowButton *declineButton() const { return m_decline; }
    CallWindowButton *answerButton() const { return m_answer; }
    CallWindowButton *silenceButton() const { return m_silence; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    QString lastCallLine(const QString &callerDigits) const;
    bool isClient(const QString &callerDigits) const;

    ProviderContainer &m_container;
    bool m_silenced = false;
    PbxText *m_product;
    PbxText *m_header;
    PbxText *m_now;
    PbxAvatar *m_avatar;
    PbxText *m_title;
    PbxText *m_numberLine;
    PbxText *m_lastLine;
    CallWindowButton *m_decline;
    CallWindowButton *m_answer;
    PbxText *m_hint;
    CallWindowButton *m_silence;
};

} // namespace halvestra
