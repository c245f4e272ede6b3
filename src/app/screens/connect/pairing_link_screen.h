#pragma once

#include "features/connect/pairing_link_controller.h"

#include <QPointer>
#include <QWidget>

namespace halvestra {

class ProviderContainer;

// The page of "/pair-link": the confirm page for a pairing link, a page saying that a link
// cannot be opened, or nothing (the router leaves at once).
class PairingLinkScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PairingLinkScreen(ProviderContainer &container, QWidget *parent = nullptr);

    // The page shown for the current arrival, or none.
    QWidget *content() const { return m_content; }

private:
    void show(const PairingLinkArrivalPtr &arrival);

    ProviderContainer &m_container;
    PairingLinkArrivalPtr m_shown;
    QPointer<QWidget> m_content;
};

// The rejected-link page: the link cannot be opened and nothing was sent; Close dismisses it.
class RejectedLinkPage : public QWidget
{
    Q_OBJECT
public:
    RejectedLinkPage(ProviderContainer &container, PairingLinkArrivalPtr rejected,
                     QWidget *parent = nullptr);
};

} // namespace halvestra
