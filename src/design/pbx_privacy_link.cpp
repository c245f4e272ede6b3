/*
 * Offers a button that opens the privacy page in the interface language. A press fixes the
 * language and address at once, then asks the system to open it on a later event-loop turn; a
 * failure becomes a queued snack. The label is refreshed at construction, on show, polish and
 * reparenting, and at each press, because the language found for the widget can change.
 */
#include "design/pbx_privacy_link.h"

#include "design/pbx_button.h"
#include "design/pbx_overlay_layer.h"
#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace halvestra {

QUrl pbxPrivacyPolicyUrl(const QString &languageCode)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QLatin1String(pbxVendorWebHost));
    url.setPath(QStringLiteral("/privacy/"));
    // The match is exact: "en" gets the fragment, while "de" or "en_GB" gets the bare path.
    if (languageCode == QLatin1String("en"))
        url.setFragment(QStringLiteral("english"));
    return url;
}

PrivacyPolicyLink::PrivacyPolicyLink(QWidget *parent)
    : QWidget(parent)
    , m_button(new PbxButton(PbxButtonKind::text, QString()))
    , m_opener([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    connect(m_button, &PbxButton::clicked, this, &PrivacyPolicyLink::activate);
    syncLabel();
}

QString PrivacyPolicyLink::languageCode() const
{
    // A failed lookup counts as English, so a label can be set even when no localizations are
    // found for the widget.
    try {
        return AppLocalizations::of(this).localeName();
    } catch (const std::logic_error &) {
        return QStringLiteral("en");
    }
}

void PrivacyPolicyLink::syncLabel()
{
    const QString label = lookupAppLocalizations(languageCode()).privacyPolicy();
    // An unchanged label is left alone, so repeated show events cause no new layout. The
    // accessible name has to change along with the text.
    if (m_button->text() != label) {
        m_button->setText(label);
        m_button->setAccessibleName(label);
        m_button->updateGeometry();
    }
}

bool PrivacyPolicyLink::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::Polish)
        syncLabel();
    return QWidget::event(event);
}

void PrivacyPolicyLink::activate()
{
    syncLabel();
    const QString code = languageCode();
    const QUrl url = pbxPrivacyPolicyUrl(code);
    // The button does not wait: the answer is handled on a later turn of the event loop, and a
    // second press starts another attempt.
    QPointer<PrivacyPolicyLink> self(this);
    // Everything needed is captured by value with qApp as context, so the page still opens if the
    // widget is deleted first. The captured code keeps the failure text in the language of the
    // press.
    QTimer::singleShot(0, qApp, [self, url, code, opener = m_opener] {
        const bool opened = opener ? opener(url) : false;
        // An empty opener counts as a failure. The snack needs a live, visible widget, since its
        // layer is found through it.
        if (opened || !self || !self->isVisible())
            return;
        const QString where = QLatin1String(pbxVendorWebHost) + QStringLiteral("/privacy");
        const QString text = lookupAppLocalizations(code).privacyPolicyNotOpened(where);
        PbxOverlayLayer::of(self)->queueSnack(text);
    });
}

} // namespace halvestra
