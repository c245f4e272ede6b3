/*
 * Builds the small widgets that contact lists share and measures the group header, so a list can
 * state a header's height before that header exists.
 */
#include "app/screens/contacts/contact_list_parts.h"
#include "design/pbx_group_header.h"
#include "design/pbx_info_banner.h"

#include "design/failure_view.h"
#include "design/pbx_icon.h"
#include "l10n/app_localizations.h"
#include "platform/api/api_exception.h"

#include <QVBoxLayout>

namespace halvestra {

namespace {

// Used by the real headers and by the measured one; with different paddings the reserved height
// would no longer fit the header.
const QMargins kHeaderPadding{20, 16, 20, 6};

} // namespace

QWidget *contactGroupHeader(const QString &label, QWidget *parent)
{
    return new PbxGroupHeader(label, kHeaderPadding, nullptr, parent);
}

int contactGroupHeaderHeight()
{
    // Measured once on a temporary header and kept for the rest of the run. The first call creates
    // a widget, so it needs a running QApplication.
    static const int height =
        PbxGroupHeader(QStringLiteral("#"), kHeaderPadding).sizeHint().height();
    return height;
}

QWidget *contactListBanner(const QString &text, QWidget *parent)
{
    auto *frame = new QWidget(parent);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 12, 20, 12);
    layout->addWidget(new PbxInfoBanner(text, QString(), lucide::info));
    return frame;
}

QWidget *contactListFailure(const std::exception_ptr &error, std::function<void()> onRetry,
                            QWidget *parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    return new FailureView(isUnansweredApiFailure(error) ? l10n.contactsListOffline()
                                                         : l10n.contactsListUnreadable(),
                           std::move(onRetry), parent);
}

} // namespace halvestra
