#include "app/screens/files/pick_files.h"

#include "channels/method_channel.h"
#include "design/pbx_snack_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"

#include <QPointer>
#include <QWidget>

namespace halvestra {

QCoro::Task<QList<PickedFile>> pickFiles(QWidget *context, FilePicking picker)
{
    // The wording is taken now: the context may be gone when the chooser returns.
    const QString failed = AppLocalizations::of(context).onDevice().filesPickerFailed();
    const QPointer<QWidget> guard(context);
    bool refused = false;
    QList<PickedFile> picked;
    try {
        auto picking = picker();
        picked = co_await std::move(picking);
    } catch (const PlatformException &) {
        refused = true;
    }
    if (refused && guard)
        showPbxSnack(guard, failed);
    co_return picked;
}

} // namespace halvestra
