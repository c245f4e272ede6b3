#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace halvestra {

class DesktopVoicemailPane;
class PbxSegmented;
class ProviderContainer;
class VoicemailRow;
class VoicemailShortcutHints;
struct VoicemailMessage;
struct VoicemailState;

// The voicemail of the desktop calls area: a header with the mailbox switch and a refresh, the
// banners, the message list over its key strip and the chosen message's pane beside it. Space,
// U, Delete, Backspace and the arrows act on the chosen message wherever the focus is inside the
// view. It loads once when it opens and again only when asked.
class DesktopVoicemailView : public QWidget
{
    Q_OBJECT
public:
    enum class Key { playPause, notHeard, remove, back, forward };

    DesktopVoicemailView(ProviderContainer &container, QWidget *parent);
    ~DesktopVoicemailView() override;

    // The pane's width for a body this wide: 360 from 720 up, else 45 %.
    static int paneWidth(int bodyWidth);

    const std::optional<QString> &selected() const { return m_selected; }
    void select(const QString &messageId);
    // The chosen message while it is listed under the mailbox filter, else none.
    std::optional<VoicemailMessage> current() const;
    PbxSegmented *mailboxSwitch() const { return m_switch; }
    DesktopVoicemailPane *pane() const { return m_pane; }
    QWidget *paneColumn() const { return m_paneColumn; }
    VoicemailShortcutHints *hints() const { return m_hints; }
    QList<VoicemailRow *> rows() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> load();
    void act(Key key);
    void bindKeys();
    void render();
    void renderHeader(const VoicemailState &state);
    void renderBanners(const VoicemailState &state);
    QWidget *renderBody(const VoicemailState &state);
    QWidget *renderPanes(const VoicemailState &state);
    void fitPane();

    ProviderContainer &m_container;
    std::optional<QString> m_selected;
    QHBoxLayout *m_headerRow;
    QWidget *m_switchSlot;
    PbxSegmented *m_switch = nullptr;
    QVBoxLayout *m_column;
    QWidget *m_banners = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_paneColumn = nullptr;
    DesktopVoicemailPane *m_pane = nullptr;
    VoicemailShortcutHints *m_hints = nullptr;
    QList<VoicemailRow *> m_rows;
};

} // namespace halvestra
