/*
 * Lays out a scrolling explanation with one action button fixed beneath it. The access state and
 * the asking flag are read once, in the constructor, and decide the notice, the button's look and
 * which callback it runs. There are no setters, so a change of state needs a new widget.
 */
#include "app/screens/contacts/phone_contacts_intro.h"
#include "design/notice.h"
#include "design/pbx_fact_line.h"
#include "design/pbx_screen_intro.h"

#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "l10n/app_localizations.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace halvestra {

PhoneContactsIntro::PhoneContactsIntro(DeviceContactsAccess access, bool asking,
                                       std::function<void()> onAsk,
                                       std::function<void()> onOpenSettings, QWidget *parent)
    : QWidget(parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->addWidget(new PbxScreenIntro(l10n.phoneContactsTitle(), l10n.phoneContactsLead()));
    column->addWidget(new PbxFactLine(lucide::phone, l10n.phoneContactsThroughPbx()));
    column->addWidget(new PbxFactLine(lucide::lock, l10n.phoneContactsStayOnPhone()));
    // Only a refusal or a block adds a notice; any other state leaves the two facts alone.
    if (access == DeviceContactsAccess::denied)
        column->addWidget(new Notice(l10n.phoneContactsDenied(), true));
    else if (access == DeviceContactsAccess::blocked)
        column->addWidget(new Notice(l10n.phoneContactsBlocked(), true));
    column->addStretch(1);

    // The text scrolls while the button stays outside the scroll area, so the button remains
    // reachable on a short screen or with large fonts.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);

    const bool blocked = access == DeviceContactsAccess::blocked;
    m_button = blocked ? new PbxButton(PbxButtonKind::outlined, l10n.phoneContactsOpenSettings())
                       : new PbxButton(PbxButtonKind::filled, l10n.phoneContactsShow());
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A running request disables the ask button to prevent a second one. The settings button stays
    // enabled even then: blocked with asking true still gives an enabled button.
    m_button->setEnabled(blocked || !asking);
    // Only the callback picked by blocked is moved into the handler, and it must not be empty,
    // because a click calls it unchecked.
    connect(m_button, &PbxButton::clicked, this,
            [action = blocked ? std::move(onOpenSettings) : std::move(onAsk)] { action(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll, 1);
    auto *bottom = new QVBoxLayout;
    bottom->setContentsMargins(20, 8, 20, 16);
    bottom->addWidget(m_button);
    layout->addLayout(bottom);
}

} // namespace halvestra
