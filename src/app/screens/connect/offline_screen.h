#pragma once

#include "platform/link/pbx_link.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace halvestra {

class PbxButton;
class ProviderContainer;
enum class PbxTileTone;

// Shown while a stored session exists but the PBX cannot be reached safely: why, by the kind of
// failure, with "Try again" and "Sign out".
class OfflineScreen : public QWidget
{
    Q_OBJECT
public:
    explicit OfflineScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~OfflineScreen() override;

    // The failure shown: the offline state's, none in any other state.
    std::optional<PbxLinkFailure> failure() const { return m_failure; }
    PbxTileTone tileTone() const;
    PbxButton *retryButton() const { return m_retry; }
    PbxButton *signOutButton() const { return m_signOut; }
    // Lays the page out for a failure; called whenever the sign-in state changes.
    void showFailure(std::optional<PbxLinkFailure> failure);

    ProviderContainer &m_container;
    std::optional<PbxLinkFailure> m_failure;
    QVBoxLayout *m_column;
    QWidget *m_content = nullptr;
    PbxButton *m_retry;
    PbxButton *m_signOut;
};

} // namespace halvestra
