/*
 * Takes a typed address through one coroutine, check(): it normalizes the text, turns the page
 * busy, waits for reachPbx and then either pushes the login route with the resolved link or shows
 * why that failed. What the page shows follows from m_busy, m_unreachable and m_error, which
 * sync() turns into visibility, labels and enabled states. A change to these fields therefore has
 * to be followed by sync(), mostly through setChecking. The page can be destroyed during the wait,
 * so check() takes what it needs beforehand and looks at its QPointer before touching the page
 * again.
 */
#include "app/screens/connect/address_screen.h"

#include "design/language_menu.h"
#include "design/pbx_button.h"
#include "design/pbx_checklist.h"
#include "design/pbx_icon.h"
#include "design/pbx_labeled.h"
#include "design/pbx_row_divider.h"
#include "design/pbx_step_scaffold.h"
#include "design/pbx_text.h"
#include "design/pbx_text_field.h"
#include "design/pbx_theme.h"
#include "features/auth/account_api.h"
#include "l10n/api_messages.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"
#include "l10n/locale_controller.h"
#include "platform/api/api_address.h"
#include "platform/api/api_exception.h"
#include "platform/link/pbx_link.h"
#include "platform/link/pbx_link_providers.h"
#include "runtime/async/unawaited.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"
#include "runtime/platform_capabilities.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

const QString exampleHost = QStringLiteral("pbx.example.com");

// A row of an icon and a text beside it, top-aligned.
QWidget *iconRow(PbxIcon *icon, PbxText *text)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

// Waits for local network access, resolves the address and asks the PBX for its runtime answer:
// the link when a PBX of this system answers there.
QCoro::Task<PbxLink> reachPbx(std::shared_ptr<const LocalNetworkGate> gate,
                              std::shared_ptr<const PbxLinkResolver> resolver,
                              ConnectApiFactory connectApi, QString address)
{
    // The parameters are taken by value and so live in the coroutine's frame, where they stay
    // valid over the waits even if the page that started them is gone.
    auto access = gate->waitForAccess(address);
    co_await std::move(access);
    auto resolving = resolver->resolve(address);
    const PbxLink link = co_await std::move(resolving);
    const std::shared_ptr<ConnectApi> api = connectApi(link);
    // The lambda shares ownership of api, and both are locals of this frame, so they last until
    // the request has finished.
    const auto call = [api] { return api->checkReachable(); };
    auto reachable = overPbxLink(link, call);
    // Only finishing without an exception matters here. A failure in one of the three waits leaves
    // the coroutine as an exception, which check() turns into a message.
    co_await std::move(reachable);
    co_return link;
}

} // namespace

AddressScreen::AddressScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_desktop(container.read(platformCapabilitiesProvider).isDesktop())
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const DeviceCopy copy(l10n, m_desktop);

    m_field = new PbxTextField;
    m_field->setHint(l10n.addressHint(exampleHost));
    m_field->edit()->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase |
                                         Qt::ImhNoPredictiveText);
    // Sync() disables the buttons during a run but not the field, so Enter can still arrive then
    // and has to be ignored.
    connect(m_field, &PbxTextField::submitted, this, [this] {
        if (!m_busy)
            unawaited(check(), ignoreTaskError);
    });
    m_note = new PbxText(l10n.addressNote());
    m_note->setMaxLines(2);
    m_note->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    m_errorText = new PbxText;
    m_errorText->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.danger); });
    m_errorRow = iconRow(new PbxIcon(lucide::circleExclamation, 16,
                                     [](const PbxTheme &t) { return t.colors.danger; }),
                         m_errorText);

    m_checklist =
        new PbxChecklist(l10n.addressCheckOneByOne(),
                         {l10n.addressSameAsMessage(), copy.addressCheckNetwork()}, false);

    m_hint = new QWidget;
    auto *hintColumn = new QVBoxLayout(m_hint);
    hintColumn->setContentsMargins(0, 8, 0, 0);
    hintColumn->setSpacing(12);
    hintColumn->addWidget(new PbxRowDivider(0));
    auto *hintTitle = new PbxText(l10n.addressHaveCode(m_desktop));
    hintTitle->setStyleFn(
        [](const PbxTheme &t) { return t.text.titleSmall.withColor(t.colors.text); });
    auto *hintBody = new PbxText(l10n.addressCodeFills());
    hintBody->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    auto *hintTexts = new QWidget;
    auto *hintTextColumn = new QVBoxLayout(hintTexts);
    hintTextColumn->setContentsMargins(0, 0, 0, 0);
    hintTextColumn->setSpacing(2);
    hintTextColumn->addWidget(hintTitle);
    hintTextColumn->addWidget(hintBody);
    m_hintCode = new PbxButton(PbxButtonKind::text, l10n.addressCodeButton(m_desktop));
    m_hintCode->setSmall(true);
    auto *hintRow = new QHBoxLayout;
    hintRow->setSpacing(12);
    hintRow->addWidget(new PbxIcon(m_desktop ? lucide::clipboardPaste : lucide::info, 20,
                                   [](const PbxTheme &t) { return t.colors.textMuted; }),
                       0, Qt::AlignTop);
    hintRow->addWidget(hintTexts, 1);
    hintRow->addWidget(m_hintCode, 0, Qt::AlignVCenter);
    hintColumn->addLayout(hintRow);

    m_main = new PbxButton(PbxButtonKind::filled, l10n.addressCheck());
    m_main->setMinimumHeightOverride(52);
    // The twin of m_hintCode for the unreachable state. Both open the same page, and sync() shows
    // only one of them at a time.
    m_unreachableCode =
        new PbxButton(PbxButtonKind::text, l10n.addressUnreachableCodeButton(m_desktop));
    m_unreachableCode->setMinimumHeightOverride(48);
    connect(m_main, &PbxButton::clicked, this, [this] {
        if (!m_busy)
            unawaited(check(), ignoreTaskError);
    });
    connect(m_hintCode, &PbxButton::clicked, this, &AddressScreen::openCodePage);
    connect(m_unreachableCode, &PbxButton::clicked, this, &AddressScreen::openCodePage);

    PbxStepScaffold::Params params;
    params.title = l10n.addressTitle();
    params.subtitle = l10n.addressSubtitle();
    // The note and the error row take turns, and so do the checklist and the hint, so these are
    // never all visible together.
    params.body = {new PbxLabeled(l10n.addressTitle(), m_field), m_note, m_errorRow, m_checklist,
                   m_hint};
    params.bottomActions = {m_main, m_unreachableCode};
    params.topActions = {new LanguageMenu(container.read(localeControllerProvider), false)};
    params.onBack = backAction(container);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PbxStepScaffold(std::move(params)));
    // Sets the starting state. Without it the error row, the checklist and the second code button
    // would show from the beginning.
    sync();
}

AddressScreen::~AddressScreen() = default;

PbxButton *AddressScreen::codeButton() const
{
    // Follows the same flag by which sync() picks the visible button, so the two must change
    // together.
    return m_unreachable ? m_unreachableCode : m_hintCode;
}

void AddressScreen::sync()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // When a PBX did not answer, for example, the error replaces the note, the checklist replaces
    // the hint, and the main button offers another try.
    m_note->setVisible(!m_error);
    m_errorRow->setVisible(m_error.has_value());
    m_errorText->setText(m_error.value_or(QString()));
    m_checklist->setVisible(m_unreachable);
    m_hint->setVisible(!m_unreachable);
    m_unreachableCode->setVisible(m_unreachable);
    m_main->setText(m_busy          ? l10n.addressChecking()
                    : m_unreachable ? l10n.tryAgain()
                                    : l10n.addressCheck());
    m_main->setEnabled(!m_busy);
    m_hintCode->setEnabled(!m_busy);
    m_unreachableCode->setEnabled(!m_busy);
}

void AddressScreen::setChecking(bool busy, bool unreachable, std::optional<QString> error)
{
    // The three fields are set together before one sync(), so the page never shows a mix of the
    // old and the new state.
    m_busy = busy;
    m_unreachable = unreachable;
    m_error = std::move(error);
    sync();
}

void AddressScreen::openCodePage()
{
    if (m_busy)
        return;
    // Leaving is refused during a check, which could otherwise push the login page on top of the
    // code page once it finished.
    const auto requests = m_container.read(routeRequestsProvider);
    // The phone's scanner takes this page's place; the desktop's paste page starts afresh.
    if (m_desktop)
        requests->go(Routes::connect());
    else
        requests->replace(Routes::connectScan());
}

QCoro::Task<void> AddressScreen::check()
{
    if (m_busy)
        co_return;
    // The texts of this run are those of the language shown when it started.
    const AppLocalizations &l10n = AppLocalizations::of(this);
    QString address;
    try {
        // Runs before the first wait, so the page is certain to exist in the handler below. The
        // page has not turned busy yet either, and setting the error is enough.
        address = normalizeApiAddress(m_field->text());
    } catch (const ApiAddressException &e) {
        m_error = e.error() == ApiAddressError::insecure ? l10n.connectInsecureAddress()
                                                         : l10n.addressInvalid();
        sync();
        co_return;
    }
    // Comes before the first wait, so that a second submit meets m_busy and returns. It also
    // clears the outcome of the previous run.
    setChecking(true, false, std::nullopt);
    const QPointer<AddressScreen> self(this);
    // Read now because m_container is reached through this, which may be destroyed by the time the
    // wait ends.
    const auto gate = m_container.read(localNetworkGateProvider);
    const auto resolver = m_container.read(pbxLinkResolverProvider);
    const ConnectApiFactory connectApi = m_container.read(connectApiFactoryProvider);
    const auto requests = m_container.read(routeRequestsProvider);

    std::optional<PbxLink> link;
    bool unreachable = false;
    std::optional<QString> failure;
    try {
        auto reaching = reachPbx(gate, resolver, connectApi, address);
        link = co_await std::move(reaching);
    } catch (const PbxLinkException &e) {
        // Unreachable stays false here, so the message appears without the checklist.
        failure = pbxLinkMessage(l10n, e.failure());
    } catch (const ApiException &e) {
        // Status 0 stands for no answer at all and brings up the checklist. With a status such as
        // 500 something did answer, so the page shows the API's error message and keeps the hint.
        unreachable = e.statusCode() == 0;
        failure = unreachable ? l10n.addressNoAnswer() : apiErrorMessage(l10n, e);
    } catch (...) {
        // Whatever else went wrong, the page must not stay on "Checking..." for good.
        failure = l10n.apiSomethingWentWrong();
    }
    // The handlers above use only locals and l10n; from here on the page itself is touched, so it
    // must still exist. If it is gone, the result is dropped and no login page opens.
    if (!self)
        co_return;
    // The link is empty exactly when one of the handlers ran, and each of them has set failure.
    if (!link) {
        self->setChecking(false, unreachable, failure);
        co_return;
    }
    // The busy state is ended before the push, so a user who comes back from the login page finds
    // this one ready for use.
    self->setChecking(false, false, std::nullopt);
    requests->push(Routes::login(), *link);
}

} // namespace halvestra
