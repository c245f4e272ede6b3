/*
 * Centres the logo and the spinner on a page painted in the brand colour, and brings the spinner's
 * colour up to date while painting.
 */
#include "app/pages/splash_screen.h"

#include "design/pbx_logo.h"
#include "design/pbx_spinner.h"
#include "design/pbx_theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

SplashScreen::SplashScreen(QWidget *parent)
    : QWidget(parent)
    , m_logo(new PbxLogo(28, this))
    , m_spinner(new PbxSpinner(this))
{
    setObjectName(QStringLiteral("splash-screen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // This stretch and the equal one at the end share the spare height, which centres the group
    // vertically.
    layout->addStretch();
    layout->addWidget(m_logo, 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Read anew on each paint; the spinner is touched only when its colour differs.
    const PbxColors &colors = pbxColorsOf(this);
    painter.fillRect(rect(), colors.brand);
    // The spinner keeps the theme's on-brand colour, also while the theme cross-fades.
    if (m_spinner->color() != colors.onBrand)
        m_spinner->setColor(colors.onBrand);
}

} // namespace halvestra
