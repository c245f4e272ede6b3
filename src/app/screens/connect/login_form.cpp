/*
 * Asks for the internal number and password for one PBX and signs in with them. submit() leads the
 * way: it checks the fields, locks the form, waits for the auth controller and turns a failure
 * into a message. setBusy() is where the busy flag, the error notice and the change button are
 * updated together, and it tells the surrounding page by a signal. After the wait the form may no
 * longer exist, so submit() works on local copies and touches the form only through a guarded
 * pointer.
 */
#include "app/screens/connect/login_form.h"

#include "design/notice.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_icon_tile.h"
#include "design/pbx_labeled.h"
#include "design/pbx_text.h"
#include "design/pbx_text_field.h"
#include "design/pbx_theme.h"
#include "features/auth/auth_controller.h"
#include "features/connect/address_authority.h"
#include "l10n/api_messages.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"
#include "platform/api/api_exception.h"
#include "platform/api/pbx_tls.h"
#include "platform/session/stored_session.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/platform_capabilities.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>

namespace halvestra {

namespace {

// Two to six digits, the first not 0.
const QRegularExpression &internalNumber()
{
    // One digit from 1 to 9, then one to five more: 20 and 123456 match, while 7, 012 and 1234567
    // do not. The pattern is static, so it is compiled once and reused.
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]{1,5}$"));
    return pattern;
}

// The change button comes from the caller, which keeps it to connect it and to disable it while a
// sign-in runs.
QWidget *pbxCard(const QString &authority, const QString &caption, PbxButton *change)
{
    auto *card = new PbxBox([](const PbxTheme &t) { return t.colors.surface; }, 14);
    card->setBorder([](const PbxTheme &t) { return t.colors.border; });
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 8, 12);
    row->setSpacing(12);
    row->addWidget(new PbxIconTile(lucide::server, 40, PbxTileTone::muted));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *label = new PbxText(caption);
    label->setStyleFn(
        [](const PbxTheme &t) { return t.text.labelMedium.withColor(t.colors.textMuted); });
    auto *value = new PbxText(authority);
    value->setMaxLines(1);
    value->setStyleFn(
        [](const PbxTheme &t) { return t.text.technical().withColor(t.colors.text); });
    texts->addWidget(label);
    texts->addWidget(value);
    row->addLayout(texts, 1);
    row->addWidget(change, 0, Qt::AlignVCenter);
    return card;
}

QWidget *makeFirstUseCard(const QString &title, const QString &body, const QString &fingerprint)
{
    auto *card = new PbxBox([](const PbxTheme &t) { return t.colors.warningSoft; }, 14);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new PbxIcon(lucide::lock, 18, [](const PbxTheme &t) { return t.colors.text; }));
    auto *titleText = new PbxText(title);
    titleText->setStyleFn(
        [](const PbxTheme &t) { return t.text.titleSmall.withColor(t.colors.text); });
    head->addWidget(titleText, 1);
    column->addLayout(head);
    auto *bodyText = new PbxText(body);
    bodyText->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.text); });
    column->addWidget(bodyText);
    auto *print = new PbxText(fingerprint);
    print->setStyleFn(
        [](const PbxTheme &t) { return t.text.technical().withColor(t.colors.text); });
    column->addWidget(print);
    return card;
}

} // namespace

LoginForm::LoginForm(ProviderContainer &container, PbxLink link, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_link(std::move(link))
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const bool desktop = container.read(platformCapabilitiesProvider).isDesktop();

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);

    m_change = new PbxButton(PbxButtonKind::text, l10n.loginChange());
    connect(m_change, &PbxButton::clicked, this, [this] {
        if (!m_busy)
            m_container.read(routeRequestsProvider)->pop();
    });
    m_column->addWidget(pbxCard(addressAuthority(m_link.baseUrl), l10n.connectPbx(), m_change));

    m_number = new PbxTextField;
    m_number->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_password = new PbxTextField;
    m_password->edit()->setEchoMode(QLineEdit::Password);
    m_toggle = new PbxButton(PbxButtonKind::icon, QString());
    m_toggle->setGlyph(lucide::eye);
    m_toggle->setToolTip(l10n.loginShowPassword());
    // The button has an icon and no text, so a screen reader depends on this name.
    m_toggle->setAccessibleName(l10n.loginShowPassword());
    connect(m_toggle, &PbxButton::clicked, this, [this] {
        const AppLocalizations &texts = AppLocalizations::of(this);
        // The echo mode itself is the state; there is no second flag to keep in step. The tip
        // names what the next click does: once the password is shown, it offers to hide it.
        const bool show = m_password->edit()->echoMode() == QLineEdit::Password;
        m_password->edit()->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
        const QString tip = show ? texts.loginHidePassword() : texts.loginShowPassword();
        m_toggle->setToolTip(tip);
        m_toggle->setAccessibleName(tip);
    });
    // Enter in the number field moves on to the password, and Enter there asks for the sign-in.
    // qOverload picks setFocus() without arguments, since Qt has a second one that takes a reason.
    connect(m_number, &PbxTextField::submitted, m_password->edit(),
            qOverload<>(&QWidget::setFocus));
    connect(m_password, &PbxTextField::submitted, this, &LoginForm::submitRequested);
    // Field and toggle share one plain widget, so that a single label can stand for the pair.
    auto *password = new QWidget;
    auto *passwordRow = new QHBoxLayout(password);
    passwordRow->setContentsMargins(0, 0, 0, 0);
    passwordRow->setSpacing(4);
    passwordRow->addWidget(m_password, 1);
    passwordRow->addWidget(m_toggle, 0, Qt::AlignTop);
    // A plain QBoxLayout, because its direction can be changed later. The equal stretches give
    // both fields the same share when they stand side by side.
    m_fields = new QBoxLayout(QBoxLayout::TopToBottom);
    m_fields->setSpacing(16);
    m_fields->addWidget(new PbxLabeled(l10n.connectInternalNumber(), m_number), 1);
    m_fields->addWidget(new PbxLabeled(l10n.loginPassword(), password), 1);
    m_column->addLayout(m_fields);

    m_errorNotice = new Notice(QString(), true);
    // Hidden until a sign-in fails, but it already holds its place between the fields and the rows
    // below.
    m_errorNotice->hide();
    m_column->addWidget(m_errorNotice);

    // The fingerprint card appears only for a pinned link whose trust is new. The trust is tested
    // before it is read, as a link may come without one.
    if (m_link.isPinned() && m_link.trust && m_link.trust->firstUse) {
        m_firstUse = makeFirstUseCard(
            l10n.loginFirstUseTitle(), DeviceCopy(l10n, desktop).loginFirstUseTrust(),
            l10n.loginFingerprint(formatFingerprint(m_link.trust->tlsPin)));
        m_column->addWidget(m_firstUse);
    }
    // Remembers the place just above the note. The PBX card, the fields and the error notice make
    // 3 items, hidden or not; with the fingerprint card it is 4.
    m_extraRowIndex = m_column->count();
    auto *note = new PbxText(l10n.loginPasswordNote());
    note->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.textMuted); });
    m_column->addWidget(note);
}

LoginForm::~LoginForm() = default;

void LoginForm::setFieldsSideBySide(bool sideBySide)
{
    // Turns the existing layout, so the fields keep their text and focus while the window is
    // resized.
    m_fields->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

bool LoginForm::fieldsSideBySide() const
{
    return m_fields->direction() == QBoxLayout::LeftToRight;
}

void LoginForm::addExtraRow(QWidget *row)
{
    // The index moves on with each row: the first goes in at 3, the next at 4, so rows keep the
    // order of the calls and stay above the note.
    m_column->insertWidget(m_extraRowIndex++, row);
}

bool LoginForm::validate()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // Both checks run before anything is returned, so the user sees both errors at once. Spaces
    // around the number are forgiven.
    const bool numberOk = internalNumber().match(m_number->text().trimmed()).hasMatch();
    // Not trimmed, so a password made of spaces alone passes.
    const bool passwordOk = !m_password->text().isEmpty();
    // An empty text takes back the error of an earlier attempt.
    m_number->setErrorText(numberOk ? QString() : l10n.loginNumberInvalid());
    m_password->setErrorText(passwordOk ? QString() : l10n.loginPasswordEmpty());
    return numberOk && passwordOk;
}

void LoginForm::setBusy(bool busy, std::optional<QString> error)
{
    m_busy = busy;
    m_error = std::move(error);
    // The text is replaced only when there is an error; otherwise the old one stays in the notice,
    // which is hidden next.
    if (m_error)
        m_errorNotice->setNotice(*m_error, true);
    m_errorNotice->setVisible(m_error.has_value());
    m_change->setEnabled(!busy);
    // Emitted last, so that a listener already finds the new flag and error in the form.
    Q_EMIT busyChanged(busy);
}

QCoro::Task<bool> LoginForm::submit()
{
    // The busy test comes first: a second request during a sign-in returns false without touching
    // the field errors.
    if (m_busy || !validate())
        co_return false;
    // Locks the form before the wait and clears the message of the last attempt.
    setBusy(true, std::nullopt);
    // Everything needed after the wait is taken now: the page may be gone by then.
    const QPointer<LoginForm> self(this);
    const AppLocalizations &l10n = AppLocalizations::of(this);
    AuthController *auth = m_container.read(authControllerProvider);
    const PbxLink link = m_link;
    // Trimmed just as in validate(), so the number sent is the one that was checked.
    const QString number = m_number->text().trimmed();
    // Sent exactly as typed: spaces are part of a password.
    const QString password = m_password->text();

    // Filled by the handlers below and used once after them, so every failure takes the same way
    // back to the form.
    std::optional<QString> failure;
    try {
        auto signingIn = auth->login(link, number, password);
        co_await std::move(signingIn);
    } catch (const PbxLinkException &e) {
        failure = pbxLinkMessage(l10n, e.failure());
    } catch (const ApiException &e) {
        failure = apiErrorMessage(l10n, e);
    } catch (...) {
        // Whatever else went wrong, the page must not stay on "Signing in..." for good.
        failure = l10n.apiSomethingWentWrong();
    }
    // After a success the form is left busy on purpose of the flow: it accepts no second sign-in
    // while the page goes away.
    if (!failure)
        co_return true;
    // The pointer turns null when the form is destroyed during the wait; the result is still
    // returned to the caller.
    if (self)
        self->setBusy(false, failure);
    co_return false;
}

} // namespace halvestra
