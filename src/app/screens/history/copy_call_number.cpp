/*
 * Copies the number in its formatted form and holds the asking widget in a QPointer, so the snack
 * and its text lookup are skipped once that widget is deleted or hidden.
 */
#include "app/screens/history/copy_call_number.h"

#include "design/pbx_snack_dialog.h"
#include "features/phone/phone_number_format.h"
#include "l10n/app_localizations.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

namespace halvestra {

void copyCallNumber(QWidget *context, const QString &number)
{
    const QPointer<QWidget> asking(context);
    QGuiApplication::clipboard()->setText(formatPhoneNumber(number));
    if (asking && asking->isVisible())
        showPbxSnack(asking, AppLocalizations::of(asking).historyNumberCopied());
}

} // namespace halvestra
