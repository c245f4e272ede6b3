/*
 * Builds the buttons described by the view content and carries out their actions. A click goes
 * from the button to runUpdateAction, which calls the update controller, the close callback or the
 * dialog opener. The controller is looked up at the time of the click, so buttons hold no pointer
 * to it.
 */
#include "app/desktop_updates/update_view_parts.h"

#include "app/desktop_updates/desktop_update_panel.h"
#include "design/pbx_button.h"
#include "features/desktop/desktop_update_controller.h"
#include "runtime/async/unawaited.h"

#include <QHBoxLayout>
#include <QPointer>

namespace halvestra {

void runUpdateAction(UpdateAction action, QWidget *view, ProviderContainer &container,
                     const std::function<void()> &close)
{
    DesktopUpdateController &controller = *container.read(desktopUpdateControllerProvider);
    // The dialog runs as a task nobody awaits, so the action returns without waiting for it and a
    // failure goes to ignoreTaskError.
    const auto openDialog = [view, &container] {
        unawaited(showDesktopUpdateDialog(view, container), ignoreTaskError);
    };
    switch (action) {
    case UpdateAction::close:
        // The callback is empty by default, and calling an empty std::function throws, hence the
        // check.
        if (close)
            close();
        break;
    case UpdateAction::update:
        controller.update();
        break;
    case UpdateAction::cancelDownload:
        controller.cancelDownload();
        break;
    case UpdateAction::dismissAndClose:
        controller.dismiss();
        if (close)
            close();
        break;
    case UpdateAction::retry:
        controller.retry();
        break;
    case UpdateAction::stopCountdown:
        controller.stopCountdown();
        break;
    case UpdateAction::restartNow:
        controller.restartNow();
        break;
    case UpdateAction::dismiss:
        controller.dismiss();
        break;
    case UpdateAction::dismissAndOpen:
        // The dismissal comes first, so the controller has handled it before the dialog is
        // requested.
        controller.dismiss();
        openDialog();
        break;
    case UpdateAction::openDialog:
        openDialog();
        break;
    case UpdateAction::checkNow:
        controller.checkNow();
        break;
    }
}

PbxButton *makeUpdateButton(const UpdateButton &button, QWidget *view, ProviderContainer &container,
                            std::function<void()> close)
{
    auto *made = new PbxButton(button.filled ? PbxButtonKind::filled : PbxButtonKind::outlined,
                               button.label, view);
    made->setSmall(true);
    made->setEnabled(button.enabled);
    const QPointer<QWidget> guard(view);
    // With the view as context object, the connection ends when the view is destroyed. The
    // container is captured by reference and must outlive it, while the callback and action are
    // copies.
    QObject::connect(made, &PbxButton::clicked, view,
                     [guard, &container, close, action = button.action] {
                         // The view may rebuild (and go) while the action runs.
                         if (guard)
                             runUpdateAction(action, guard, container, close);
                     });
    return made;
}

PbxButton *addUpdateButtons(QHBoxLayout *row, const QList<UpdateButton> &buttons, QWidget *view,
                            ProviderContainer &container, std::function<void()> close)
{
    row->setSpacing(8);
    row->addStretch(1);
    // Stays null for an empty list, so callers must allow for a null result.
    PbxButton *first = nullptr;
    for (const UpdateButton &each : buttons) {
        PbxButton *button = makeUpdateButton(each, view, container, close);
        row->addWidget(button);
        if (!first)
            first = button;
    }
    return first;
}

} // namespace halvestra
