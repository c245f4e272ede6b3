#pragma once

#include "design/pbx_button.h"

#include <QCoroTask>
#include <QPointer>

namespace halvestra {

class ProviderContainer;

// The message button of a colleague's row: opens the direct conversation with the person and
// goes there while the screen is still shown; a refusal shows as a snack on the screen.
class ContactWriteButton : public PbxButton
{
    Q_OBJECT
public:
    // The screen outlives the row, which is rebuilt whenever presence changes.
    // The icon form of a row, or (outlined) the labelled form of the desktop detail.
    ContactWriteButton(ProviderContainer &container, QString actorId, const QString &name,
                       QWidget *screen, QWidget *parent, PbxButtonKind kind = PbxButtonKind::icon);

private:
    static QCoro::Task<void> openConversation(QPointer<ProviderContainer> container,
                                              QPointer<QWidget> screen, QString actorId);
};

} // namespace halvestra
