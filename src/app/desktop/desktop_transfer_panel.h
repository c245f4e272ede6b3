#pragma once

#include "app/screens/call/transfer_choice.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace halvestra {

class PbxButton;
class PbxText;
class ProviderContainer;

// The dock's pop-up in which the user picks whom the call goes to: a colleague or a typed
// number; "Talk first" or "Transfer now" for a transfer, "Call and add" for adding a person.
// It starts the phone operation and closes.
class DesktopTransferPanel : public QWidget
{
    Q_OBJECT
public:
    DesktopTransferPanel(ProviderContainer &container, ConsultationPurpose purpose,
                         std::function<void()> close, QWidget *parent);

    const std::optional<QString> &selectedNumber() const { return m_choice.number(); }
    bool selectedBusy() const { return m_choice.busy(); }
    PbxButton *firstButton() const { return m_first; }
    // Null when adding a person.
    PbxButton *transferNowButton() const { return m_now; }
    QWidget *list() const;
    void setQuery(const QString &text);

private:
    void select(const QString &number, std::optional<QString> name, bool busy = false);
    void renderList();
    void renderActions();
    void talkFirst();
    void transferNow();

    ProviderContainer &m_container;
    std::function<void()> m_close;
    QString m_query;
    TransferChoice m_choice;
    QScrollArea *m_list;
    PbxButton *m_first;
    PbxButton *m_now = nullptr;
    PbxText *m_hint;
};

} // namespace halvestra
