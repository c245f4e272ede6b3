/*
 * Runs the QR scanner as a state machine on m_step: permission is requested, then the camera
 * starts, then it runs or fails; a refusal leads to the denied page. The permission answer, the
 * preview's callbacks, the stuck timer and the torch change a field and end in sync(), which
 * redraws the page from those fields. The preview exists only in the starting and running steps. A
 * code that parses sends its payload to the confirm page, while a refused one sets m_error and
 * scanning goes on.
 */
#include "app/screens/connect/scan_screen.h"

#include "app/screens/connect/qr_preview.h"
#include "design/notice.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_checklist.h"
#include "design/pbx_icon.h"
#include "design/pbx_icon_tile.h"
#include "design/pbx_spinner.h"
#include "design/pbx_step_scaffold.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/connect/camera_access.h"
#include "features/connect/pairing_code_refusal.h"
#include "features/connect/pairing_payload.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace halvestra {

// Read once in the scanner's constructor, so a changed value reaches only screens built later.
// 10000 ms gives the camera ten seconds before the stuck card shows.
const Provider<std::chrono::milliseconds> cameraStuckDelayProvider([](Ref &) {
    return std::chrono::milliseconds(10000);
});

namespace {

// A 264 x 264 square of rounded corner marks in the on-brand colour.
class ViewFinder : public QWidget
{
public:
    ViewFinder() { setFixedSize(264, 264); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal w = width();
        const qreal h = height();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(pbxColorsOf(this).onBrand, 4);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Draws one mark clockwise: a straight line, a quarter circle, a straight line. Qt counts
        // angles counter-clockwise from three o'clock, so the sweep of -90 runs clockwise. Each
        // lineEnd must be the arc's start point, or arcTo() adds a joining line.
        const auto corner = [&](QPointF from, QPointF lineEnd, QRectF arc, qreal start,
                                QPointF to) {
            QPainterPath path(from);
            path.lineTo(lineEnd);
            path.arcTo(arc, start, -90);
            path.lineTo(to);
            painter.drawPath(path);
        };
        // Top left: the arc's box is centred on (18, 18) with radius 16, so 180 degrees is (2,
        // 18), where the line ended, and the sweep ends at (18, 2). The inset of 2 is half the pen
        // width, which keeps the stroke inside the widget.
        corner({2, 44}, {2, 18}, {2, 2, 32, 32}, 180, {44, 2});
        corner({w - 44, 2}, {w - 18, 2}, {w - 34, 2, 32, 32}, 90, {w - 2, 44});
        corner({w - 2, h - 44}, {w - 2, h - 18}, {w - 34, h - 34, 32, 32}, 0, {w - 44, h - 2});
        corner({44, h - 2}, {18, h - 2}, {2, h - 34, 32, 32}, 270, {2, h - 44});
    }
};

class BrandSurface : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), pbxColorsOf(this).brandDeep);
    }
};

} // namespace

ScanScreen::ScanScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_torch(new QrTorch(this))
{
    // Both pages are built once and stay; sync() switches between them. The first widget added
    // becomes the current one, so the denied page would show until the sync() below.
    m_pages = new QStackedLayout(this);
    m_denied = makeDeniedPage();
    m_camera = makeCameraPage();
    m_pages->addWidget(m_denied);
    m_pages->addWidget(m_camera);

    m_stuckTimer.setSingleShot(true);
    m_stuckTimer.setInterval(container.read(cameraStuckDelayProvider));
    connect(&m_stuckTimer, &QTimer::timeout, this, [this] {
        m_stuck = true;
        sync();
    });
    connect(m_torch, &QrTorch::changed, this, &ScanScreen::sync);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    appResumed();
            });
    sync();
    armStuckTimer();
    // Comes last because a QCoro task runs at once up to its first wait: with an immediate answer
    // it calls setStep(), which needs the pages and the timer ready.
    unawaited(requestCamera(), ignoreTaskError);
}

ScanScreen::~ScanScreen() = default;

QWidget *ScanScreen::makeDeniedPage()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *settings = new PbxButton(PbxButtonKind::filled, l10n.scanOpenSettings());
    settings->setGlyph(lucide::lock);
    settings->setMinimumHeightOverride(52);
    m_deniedAddress = new PbxButton(PbxButtonKind::outlined, l10n.connectEnterAddress());
    m_deniedAddress->setMinimumHeightOverride(52);
    connect(settings, &PbxButton::clicked, this,
            [this] { m_container.read(appSettingsOpenerProvider)(); });
    connect(m_deniedAddress, &PbxButton::clicked, this, &ScanScreen::openAddress);
    PbxStepScaffold::Params params;
    params.tile = new PbxIconTile(lucide::qrCode, 56, PbxTileTone::muted);
    params.title = l10n.scanDeniedTitle();
    params.subtitle = l10n.scanDeniedSubtitle();
    params.body = {new PbxChecklist(
        l10n.scanHowToTurnOn(),
        {l10n.scanStepOpenSettings(), l10n.scanStepSwitchOn(), l10n.scanStepComeBack()}, true)};
    params.bottomActions = {settings, m_deniedAddress};
    params.onBack = backAction(m_container);
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PbxStepScaffold(std::move(params)));
    return page;
}

QWidget *ScanScreen::makeCameraPage()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *page = new BrandSurface;
    auto *layers = new QGridLayout(page);
    layers->setContentsMargins(0, 0, 0, 0);
    m_previewSlot = new QWidget;
    auto *previewLayout = new QVBoxLayout(m_previewSlot);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    // The preview slot and the overlay share grid cell (0, 0); the overlay is added later and so
    // lies on top of the camera picture.
    layers->addWidget(m_previewSlot, 0, 0);

    auto *overlay = new QWidget;
    auto *column = new QVBoxLayout(overlay);
    column->setContentsMargins(12, 12, 12, 12);
    auto *top = new QHBoxLayout;
    auto *close = new PbxButton(PbxButtonKind::icon, QString());
    close->setGlyph(lucide::x);
    close->setToolTip(l10n.scanClose());
    close->setAccessibleName(l10n.scanClose());
    close->setForegroundFn([](const PbxTheme &t) { return t.colors.onBrand; });
    connect(close, &PbxButton::clicked, this,
            [this] { m_container.read(routeRequestsProvider)->popOr(Routes::connect()); });
    top->addWidget(close);
    top->addWidget(newPbxText(l10n.connectScanQr(),
                              [](const PbxTheme &t) {
                                  return t.text.titleMedium.withColor(t.colors.onBrand);
                              }),
                   1, Qt::AlignCenter);
    // The torch place keeps its 44 pixels, so the title stays centred without a torch.
    auto *torchPlace = new QWidget;
    torchPlace->setFixedSize(44, 44);
    auto *torchLayout = new QVBoxLayout(torchPlace);
    torchLayout->setContentsMargins(0, 0, 0, 0);
    m_torchButton = new PbxButton(PbxButtonKind::icon, QString());
    m_torchButton->setGlyph(lucide::loader);
    m_torchButton->setCheckable(true);
    connect(m_torchButton, &PbxButton::clicked, m_torch, &QrTorch::toggle);
    torchLayout->addWidget(m_torchButton);
    top->addWidget(torchPlace);
    column->addLayout(top);

    // Holds three items: stretch, finder, stretch. sync() relies on this order when it inserts the
    // status at index 1.
    m_middle = new QVBoxLayout;
    m_finder = new ViewFinder;
    m_middle->addStretch(1);
    m_middle->addWidget(m_finder, 0, Qt::AlignCenter);
    m_middle->addStretch(1);
    column->addLayout(m_middle, 1);

    auto *panel = new PbxBox([](const PbxTheme &t) { return t.colors.background; }, 24);
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(20, 20, 20, 20);
    panelColumn->setSpacing(12);
    panelColumn->addWidget(newPbxText(l10n.scanPointCamera(), [](const PbxTheme &t) {
        return t.text.titleMedium.withColor(t.colors.text);
    }));
    m_errorNotice = new Notice(QString(), true);
    m_lead = newPbxText(l10n.scanLead(), [](const PbxTheme &t) { return t.text.lead(); });
    panelColumn->addWidget(m_errorNotice);
    panelColumn->addWidget(m_lead);
    m_cameraAddress = new PbxButton(PbxButtonKind::outlined, l10n.connectEnterAddress());
    connect(m_cameraAddress, &PbxButton::clicked, this, &ScanScreen::openAddress);
    panelColumn->addWidget(m_cameraAddress);
    column->addWidget(panel);
    layers->addWidget(overlay, 0, 0);
    return page;
}

// Builds a parentless block that sync() puts in place of the finder. Starting has two looks: a
// spinner at first, and the card once m_stuck is set. The card for a stuck camera adds a settings
// button, the one for a failed camera does not.
QWidget *ScanScreen::makeStatus()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *status = new QWidget;
    auto *column = new QVBoxLayout(status);
    column->setContentsMargins(8, 0, 8, 0);
    column->setSpacing(16);
    const bool failed = m_step == CameraStep::failed;
    if (failed || (m_step == CameraStep::starting && m_stuck)) {
        auto *card = new PbxBox([](const PbxTheme &t) { return t.colors.background; }, 20);
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(16, 16, 16, 16);
        cardColumn->setSpacing(12);
        cardColumn->addWidget(
            new Notice(failed ? l10n.scanCameraFailed() : l10n.scanCameraStuck(), true));
        if (!failed) {
            auto *settings = new PbxButton(PbxButtonKind::outlined, l10n.scanOpenSettings());
            connect(settings, &PbxButton::clicked, this,
                    [this] { m_container.read(appSettingsOpenerProvider)(); });
            cardColumn->addWidget(settings);
        }
        column->addWidget(card);
        return status;
    }
    auto *spinner = new PbxSpinner;
    spinner->setColor(pbxColorsOf(this).onBrand);
    column->addWidget(spinner, 0, Qt::AlignCenter);
    auto *text = newPbxText(
        m_step == CameraStep::requesting ? l10n.scanWaitingPermission() : l10n.scanStarting(),
        [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.onBrand); });
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    return status;
}

PbxButton *ScanScreen::torchButton() const
{
    // isVisibleTo(this) ignores whether the screen itself is shown, but is false when the button
    // or the camera page around it is hidden, so this also works before the screen is first shown.
    return m_torchButton->isVisibleTo(this) ? m_torchButton : nullptr;
}

PbxButton *ScanScreen::addressButton() const
{
    return m_step == CameraStep::denied ? m_deniedAddress : m_cameraAddress;
}

// Brings the widgets into line with m_step, m_stuck, m_error and the torch. It needs both pages
// built and may repeat without a change of state: an existing preview is kept, while the status
// block is rebuilt on every call that needs one.
void ScanScreen::sync()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const bool denied = m_step == CameraStep::denied;
    m_pages->setCurrentWidget(denied ? m_denied : m_camera);

    // The preview lives only while the camera starts or runs.
    const bool camera = m_step == CameraStep::starting || m_step == CameraStep::running;
    if (camera && !m_preview) {
        // The callbacks hold a QPointer, so one that fires after the screen is gone does nothing.
        const QPointer<ScanScreen> self(this);
        QrPreviewCallbacks callbacks;
        callbacks.onCode = [self](const QString &text) {
            if (self)
                self->onCode(text);
        };
        callbacks.onRunning = [self] {
            if (self)
                self->onRunning();
        };
        callbacks.onFailed = [self] {
            if (self)
                self->onFailed();
        };
        m_preview = m_container.read(qrPreviewProvider)(callbacks, m_torch, m_previewSlot);
        m_previewSlot->layout()->addWidget(m_preview);
    } else if (!camera && m_preview) {
        delete m_preview;
        m_preview = nullptr;
        // The toggle belongs to the deleted preview; clearing it makes QrTorch::toggle() do
        // nothing.
        m_torch->setToggle({});
    }

    const bool running = m_step == CameraStep::running;
    m_finder->setVisible(running);
    delete m_status;
    m_status = nullptr;
    if (!running && !denied) {
        m_status = makeStatus();
        // The deleted status has left the layout, so index 1 is again the place between the first
        // stretch and the hidden finder, which centres the new block.
        m_middle->insertWidget(1, m_status);
    }

    const bool torch = running && m_torch->available();
    m_torchButton->setVisible(torch);
    const QString tip = m_torch->lit() ? l10n.scanTorchOff() : l10n.scanTorchOn();
    m_torchButton->setToolTip(tip);
    m_torchButton->setAccessibleName(tip);
    // Drawn selected while lit: the brand colour on the light button.
    m_torchButton->setChecked(m_torch->lit());
    m_torchButton->setForegroundFn([lit = m_torch->lit()](const PbxTheme &t) {
        return lit ? t.colors.brand : t.colors.onBrand;
    });

    m_errorNotice->setVisible(m_error.has_value());
    if (m_error)
        m_errorNotice->setNotice(*m_error, true);
    m_lead->setVisible(!m_error);
}

void ScanScreen::setStep(CameraStep step)
{
    m_step = step;
    sync();
}

void ScanScreen::armStuckTimer()
{
    m_stuck = false;
    m_stuckTimer.start();
}

QCoro::Task<void> ScanScreen::requestCamera()
{
    const QPointer<ScanScreen> self(this);
    const CameraAccess access = m_container.read(cameraAccessProvider);
    auto asking = access();
    const bool granted = co_await std::move(asking);
    // The wait can outlast the screen, so no member is touched after it before this check.
    if (!self)
        co_return;
    if (!granted) {
        self->setStep(CameraStep::denied);
        co_return;
    }
    // The seconds until "not responding" count from the permission.
    self->armStuckTimer();
    // Follows the re-arming because setStep() redraws at once: with m_stuck still set from a long
    // permission prompt, the stuck card would appear before the camera had its time.
    self->setStep(CameraStep::starting);
}

// Permission may have been granted in the settings while the app was away, so the denied step asks
// again. The denied page stays up until the answer; in other steps a resume changes nothing.
void ScanScreen::appResumed()
{
    if (m_step == CameraStep::denied)
        unawaited(requestCamera(), ignoreTaskError);
}

// A timeout may already have drawn the stuck card; a camera that starts late undoes it here.
void ScanScreen::onRunning()
{
    m_stuckTimer.stop();
    m_stuck = false;
    setStep(CameraStep::running);
}

void ScanScreen::onFailed()
{
    m_stuckTimer.stop();
    // The preview reports once; a camera already running keeps its page.
    if (m_step == CameraStep::starting)
        setStep(CameraStep::failed);
}

void ScanScreen::onCode(const QString &text)
{
    // The camera can read the same code again before the page is replaced; only the first accepted
    // code navigates.
    if (m_handled)
        return;
    try {
        const PairingPayload payload = PairingPayload::parse(text);
        // Set only after parse() has succeeded, so a refused code leaves the scanner open for the
        // next one.
        m_handled = true;
        // The confirm page takes the scanner's place.
        m_container.read(routeRequestsProvider)->replace(Routes::connectConfirm(), payload);
    } catch (const PairingPayloadException &refusal) {
        m_error =
            pairingCodeRefusal(AppLocalizations::of(this), refusal, PairingCodeReader::scanner);
        sync();
    }
}

void ScanScreen::openAddress()
{
    m_container.read(routeRequestsProvider)->replace(Routes::connectAddress());
}

} // namespace halvestra
