/*
 * Takes a pairing code from the field or the clipboard, parses it on the spot and hands the parsed
 * payload to the confirm page. Typing and pasting meet in checkCode(), which does the parsing, and
 * errors go through setError(), which keeps the stored error and the line under the field in step.
 * An edit of the field clears the error, since it spoke of the earlier text. The rest is layout,
 * with the top bar told the window's width on each resize.
 */
#include "app/screens/connect/desktop_first_run_screen.h"

#include "app/screens/connect/sign_in_page_parts.h"
#include "design/notice.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_labeled.h"
#include "design/pbx_row_divider.h"
#include "design/pbx_text.h"
#include "design/pbx_text_area.h"
#include "design/pbx_theme.h"
#include "features/connect/pairing_code_refusal.h"
#include "features/connect/pairing_payload.h"
#include "l10n/app_localizations.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// The number of a step in a small filled circle.
class StepNumber : public QWidget
{
public:
    explicit StepNumber(int number)
        : m_number(number)
    {
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const PbxTheme &theme = pbxThemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // No pen for the circle, or it would get an outline. The number needs one again, since
        // drawText() uses the pen's colour.
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colors.muted);
        painter.drawEllipse(rect());
        painter.setPen(theme.colors.text);
        painter.setFont(theme.text.labelMedium.font());
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

// A numbered instruction row: the number, then the text, top-aligned.
QWidget *step(int number, const QString &text)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    // The 12 below belongs to the row, so the caller adds no spacing between the steps.
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(12);
    layout->addWidget(new StepNumber(number), 0, Qt::AlignTop);
    auto *label = new PbxText(text);
    label->setStyleFn([](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.text); });
    layout->addWidget(label, 1);
    return row;
}

} // namespace

DesktopFirstRunScreen::DesktopFirstRunScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // The rows go into column. The outer layout, page, receives content in its scroll area as the
    // last step of this constructor.
    const auto [page, topBar, content, column] =
        makeDesktopStepPage(this, container, l10n.firstRunStep(), l10n.firstRunTitle(), 32);
    // Kept beyond the constructor because each resize has to reach the top bar.
    m_topBar = topBar;
    column->addSpacing(8);
    auto *lead = new PbxText(l10n.firstRunLead());
    lead->setStyleFn([](const PbxTheme &t) { return t.text.lead(); });
    column->addWidget(lead);
    column->addSpacing(20);
    column->addWidget(makeSessionEndedNotice(container, this, true));

    m_field = new PbxTextArea;
    m_field->setPlaceholderText(l10n.firstRunCodeHint());
    // Must come before the line height is measured, since both height limits are computed from
    // this font.
    m_field->setFont(pbxThemeOf(this).text.technical().font());
    const int line = QFontMetrics(m_field->font()).lineSpacing();
    // Room for three lines at least and five at most: with a line spacing of 18 the field is
    // between 74 and 110 high. A longer code scrolls inside the field.
    m_field->setMinimumHeight(3 * line + 20);
    m_field->setMaximumHeight(5 * line + 20);
    // Without this, Tab would put a tab character into the code instead of moving on to the
    // buttons.
    m_field->setTabChangesFocus(true);
    column->addWidget(new PbxLabeled(l10n.firstRunCodeLabel(), m_field));
    m_errorView = new PbxText;
    m_errorView->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.danger); });
    m_errorView->hide();
    column->addSpacing(6);
    column->addWidget(m_errorView);
    column->addSpacing(16);
    // Runs on typing and also when pasteCode() fills the field. The test skips the update of the
    // error line when there is no error to clear.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (m_error)
            setError(std::nullopt);
    });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_check = new PbxButton(PbxButtonKind::filled, l10n.firstRunCheck());
    m_paste = new PbxButton(PbxButtonKind::outlined, l10n.firstRunPaste());
    m_paste->setGlyph(lucide::clipboardPaste);
    buttons->addWidget(m_check);
    buttons->addWidget(m_paste);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(m_check, &PbxButton::clicked, this, &DesktopFirstRunScreen::checkCode);
    connect(m_paste, &PbxButton::clicked, this, &DesktopFirstRunScreen::pasteCode);
    column->addSpacing(28);
    column->addWidget(step(1, l10n.firstRunCopyStep()));
    column->addWidget(step(2, l10n.firstRunPasteStep()));
    column->addWidget(step(3, l10n.firstRunReviewStep()));
    column->addSpacing(12);
    column->addWidget(new PbxRowDivider(0));
    column->addSpacing(16);
    auto *other = new QHBoxLayout;
    auto *noCode = new PbxText(l10n.firstRunNoCode());
    noCode->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.textMuted); });
    // The sentence's line sits on the middle of the button beside it.
    other->addWidget(noCode, 0, Qt::AlignVCenter);
    other->addSpacing(12);
    m_address = new PbxButton(PbxButtonKind::outlined, l10n.firstRunUseAddress());
    other->addWidget(m_address);
    other->addStretch(1);
    column->addLayout(other);
    column->addStretch(1);
    connect(m_address, &PbxButton::clicked, this,
            [this] { m_container.read(routeRequestsProvider)->push(Routes::connectAddress()); });

    // The stretch of 1 hands the scroll area the height left below the top bar.
    page->addWidget(signInScrollArea(content), 1);
}

QWidget *DesktopFirstRunScreen::topBarLanguageMenu() const
{
    return m_topBar->languageMenu();
}

void DesktopFirstRunScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The window's width counts, not the page's own: beside the 380-wide brand panel, a window of
    // 800 leaves the page only 420.
    m_topBar->followWindowWidth(window()->width());
}

void DesktopFirstRunScreen::setError(std::optional<QString> error)
{
    // The member is set first and the view is filled from it, so error() and the screen tell the
    // same. No error means an empty text and a hidden line.
    m_error = std::move(error);
    m_errorView->setText(m_error.value_or(QString()));
    m_errorView->setVisible(m_error.has_value());
}

void DesktopFirstRunScreen::checkCode()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // Only the copy is trimmed; the field keeps what the user entered. A field with nothing but
    // spaces or line breaks counts as empty.
    const QString text = m_field->toPlainText().trimmed();
    if (text.isEmpty()) {
        setError(l10n.firstRunEmpty());
        return;
    }
    try {
        // A refused code leaves by exception, so the two lines below run only for a code that was
        // parsed.
        const PairingPayload payload = PairingPayload::parse(text);
        // Cleared before the push, so that the user who comes back finds no old message.
        setError(std::nullopt);
        // Pushed, so going back finds the code still in the field.
        m_container.read(routeRequestsProvider)->push(Routes::connectConfirm(), payload);
    } catch (const PairingPayloadException &refusal) {
        // Nothing is pushed here: the user stays on the page with the refused text in the field
        // and the reason below it.
        setError(pairingCodeRefusal(l10n, refusal, PairingCodeReader::desktopPaste));
    }
}

void DesktopFirstRunScreen::pasteCode()
{
    const QString pasted = QGuiApplication::clipboard()->text().trimmed();
    // An empty or blank clipboard leaves the field alone, so a code typed earlier is not lost.
    if (pasted.isEmpty()) {
        setError(AppLocalizations::of(this).firstRunClipboardEmpty());
        return;
    }
    // The field is filled before the check because setPlainText() emits textChanged, which clears
    // the error. In the other order a refusal would vanish at once.
    m_field->setPlainText(pasted);
    checkCode();
}

} // namespace halvestra
