// What the toolkit paints by itself under a themed subtree: page, list and field colours and the
// scroll bars, read from the pixels of light and dark hosts.
#include "design/pbx_style.h"
#include "design/pbx_text_area.h"
#include "design/pbx_theme.h"

#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// `theme` is a reference, so the object passed in has to outlive the registered parameters and
// every run that uses them.
struct Case
{
    const char *name;
    const PbxTheme &theme;
};

// A page holding a scroll area taller than itself, as the phone lists are.
struct ScrollingPage
{
    QWidget host;
    QScrollArea *area = new QScrollArea(&host);
    // `setStyle` takes no ownership, so the page holds the style itself; `area` needs no delete
    // because `host` is its parent.
    PbxStyle style;

    explicit ScrollingPage(const PbxTheme &theme)
    {
        auto *layout = new QVBoxLayout(&host);
        // Without margins the area fills the host, so host pixels land on the area's content.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(area);
        auto *content = new QLabel(QStringLiteral("rows"));
        // Content 2000 high in a host 400 high leaves a range to scroll, which is what makes the
        // vertical bar appear.
        content->setMinimumHeight(2000);
        area->setWidget(content);
        area->setWidgetResizable(true);
        area->verticalScrollBar()->setStyle(&style);
        setPbxTheme(&host, theme);
        host.resize(300, 400);
        host.show();
    }
};

} // namespace

class ThemedSurfaces : public ::testing::TestWithParam<Case>
{};

TEST_P(ThemedSurfaces, PagesAndScrollAreasTakeTheThemeBackgroundNotThePlatformGrey)
{
    const PbxColors &c = GetParam().theme.colors;
    ScrollingPage page(GetParam().theme);
    // Pixel coordinates are used as widget coordinates, which holds at a device pixel ratio of 1.
    // The label centres its text vertically, near y = 1000, so (20, 300) shows bare background.
    const QImage shot = page.host.grab().toImage();
    // The scroll area's content (its window colour) and the page behind it.
    EXPECT_EQ(shot.pixelColor(20, 300), c.background);
    EXPECT_EQ(page.area->widget()->palette().color(QPalette::Window), c.background);
    EXPECT_EQ(page.area->widget()->palette().color(QPalette::Base), c.surface);
    EXPECT_EQ(page.area->widget()->palette().color(QPalette::Text), c.text);
    EXPECT_NE(shot.pixelColor(20, 300), QColor(0xEF, 0xEF, 0xEF));
}

TEST_P(ThemedSurfaces, ScrollBarsAreThinWithoutArrowsAndDrawnInThemeColours)
{
    const PbxColors &c = GetParam().theme.colors;
    ScrollingPage page(GetParam().theme);
    QScrollBar *bar = page.area->verticalScrollBar();
    EXPECT_EQ(bar->width(), PbxStyle::barExtent);
    // `QScrollBar::initStyleOption` is protected, so the option is filled by hand. `initFrom`
    // brings the rectangle, state and palette; the range, page step and position decide the
    // thumb's place and length.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.pageStep = bar->pageStep();
    option.sliderPosition = bar->sliderPosition();
    for (const QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine,
                                           QStyle::SC_ScrollBarFirst, QStyle::SC_ScrollBarLast})
        EXPECT_TRUE(page.style.subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).isEmpty());
    const QRect thumb =
        page.style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    // The bar has not been scrolled, so the thumb starts at the very top. In proportion it would
    // be about 400 * 400 / 2000 = 80 pixels long, above the least length checked here.
    EXPECT_EQ(thumb.top(), 0);
    EXPECT_GE(thumb.height(), 32);

    const QImage shot = page.host.grab().toImage();
    // Both points are in the bar's coordinates and are mapped to the host, which is what was
    // grabbed. With the thumb at the top, 4 pixels above the bar's lower end is clear track.
    const QPoint middle = bar->mapTo(&page.host, QPoint(bar->width() / 2, thumb.center().y()));
    const QPoint track = bar->mapTo(&page.host, QPoint(bar->width() / 2, bar->height() - 4));
    // The thumb's middle in the theme's outline colour; the track below it shows the page.
    EXPECT_EQ(shot.pixelColor(middle), c.outline);
    EXPECT_EQ(shot.pixelColor(track), c.background);
}

TEST_P(ThemedSurfaces, TextAreaIsAFieldOfTheTheme)
{
    const PbxColors &c = GetParam().theme.colors;
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *area = new PbxTextArea;
    layout->addWidget(area);
    setPbxTheme(&host, GetParam().theme);
    host.resize(300, 120);
    host.show();
    // The field itself is grabbed, so row 0 is its top border and the centre, with no text
    // entered, is its plain fill.
    const QImage shot = area->grab().toImage();
    EXPECT_EQ(shot.pixelColor(area->width() / 2, area->height() / 2), c.surface);
    EXPECT_EQ(shot.pixelColor(area->width() / 2, 0), c.outline);
    EXPECT_EQ(area->palette().color(QPalette::Text), c.text);
    EXPECT_EQ(area->palette().color(QPalette::PlaceholderText), c.textSubtle);
}

// The lambda names the runs, as in `BothThemes/ThemedSurfaces.TextAreaIsAFieldOfTheTheme/dark`;
// googletest needs these suffixes to be unique.
INSTANTIATE_TEST_SUITE_P(BothThemes, ThemedSurfaces,
                         ::testing::Values(Case{"light", PbxTheme::light()},
                                           Case{"dark", PbxTheme::dark()}),
                         [](const auto &info) { return std::string(info.param.name); });
