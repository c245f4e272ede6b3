#pragma once

#include "runtime/clock/app_clock.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace halvestra {

class PbxQuietFilter;
class ProviderContainer;
class VoicemailPlayerPanel;
struct VoicemailState;

// The Voicemail tab: mailbox chips, banners on what this device may see and on failures, and
// the messages, of which one at a time opens into its player panel. It loads when it opens,
// every 30 seconds while shown and on request, and opens a message asked for through
// VoicemailFocus.
class VoicemailScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds reloadInterval{30};

    VoicemailScreen(ProviderContainer &container, QWidget *parent);
    ~VoicemailScreen() override;

    // The pull-to-refresh of the list.
    void refresh();
    const std::optional<QString> &expanded() const { return m_expanded; }
    void toggleExpanded(const QString &messageId);
    PbxQuietFilter *mailboxChips() const { return m_chips; }
    VoicemailPlayerPanel *panel() const { return m_panel; }

private:
    QCoro::Task<void> load();
    void openFocused();
    void render();
    void renderList(const VoicemailState &state, QVBoxLayout *column);

    ProviderContainer &m_container;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    PbxQuietFilter *m_chips = nullptr;
    VoicemailPlayerPanel *m_panel = nullptr;
    std::optional<QString> m_expanded;
    AppTimer m_reload;
    bool m_renderQueued = false;
};

} // namespace halvestra
