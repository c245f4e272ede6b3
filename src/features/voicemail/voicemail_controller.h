#pragma once

#include "features/voicemail/voicemail_state.h"
#include "runtime/clock/app_clock.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>

#include <chrono>
#include <optional>

namespace halvestra {

class ApiClient;

// The voicemail list with its mailbox filter. Heard marks change at once and roll back when the
// PBX refuses them; a delete hides the message at once and reaches the PBX only after a 6-second
// undo window. Rebuilt (from the initial state) whenever the signed-in client changes.
class VoicemailController : public StateController<VoicemailState>
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds undoWindow{6};

    explicit VoicemailController(ProviderContainer &container);
    ~VoicemailController() override;

    // Fetches the list; failures end in `problem`, never in the caller (unless they are not
    // API failures).
    QCoro::Task<void> load();
    void selectMailbox(std::optional<QString> mailboxId);
    QCoro::Task<void> setHeard(VoicemailMessage message, bool heard);
    // Hides the message now and deletes it on the PBX after the undo window.
    void remove(const VoicemailMessage &message);
    void undoDelete(const QString &messageId);
    // The recording's bytes; none when signed out. API failures pass on.
    QCoro::Task<std::optional<QByteArray>> audio(VoicemailMessage message);

    // Pending deletes are dropped unsent; their messages show again at the next load.
    void cancelPendingDeletes();
    int pendingDeletes() const { return int(m_pendingDeletes.size()); }

private:
    // The signed-in client of now, or null when signed out.
    std::shared_ptr<ApiClient> client() const;
    QCoro::Task<void> commitDelete(QString messageId);

    ProviderContainer &m_container;
    std::shared_ptr<AppClock> m_clock;
    QHash<QString, std::shared_ptr<AppTimer>> m_pendingDeletes;
};

extern const ControllerProvider<VoicemailController> voicemailProvider;
// The unread count for the badges; its dependants rebuild only when the count changes.
extern const Provider<int> voicemailUnreadProvider;

} // namespace halvestra
