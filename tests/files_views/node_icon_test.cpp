// The node square: corner radii by edge, the thumbnail replacing the fallback icon once it has
// arrived, and no fetch for a node without a thumbnail.
#include "app/screens/files/node_icon.h"
#include "app/screens/files/node_row_spinner.h"
#include "design/pbx_spinner.h"
#include "design/pbx_theme.h"
#include "runtime/providers/provider_container.h"

#include "support/transfers/thumbnail_gate.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

class NodeIconTest : public ::testing::Test
{
protected:
    NodeIconTest() { setPbxTheme(&window, PbxTheme::light()); }

    ThumbnailGate gate;
    ProviderContainer container{{gate.provider()}};
    QWidget window;
};

} // namespace

TEST_F(NodeIconTest, CornersGrowWithTheEdge)
{
    const QList<std::pair<qreal, qreal>> cases{{20, 6},    {32, 6},  {33, 10}, {40, 10},
                                               {43.5, 10}, {44, 12}, {64, 12}};
    for (const auto &[edge, radius] : cases) {
        SCOPED_TRACE(edge);
        EXPECT_EQ(NodeIcon::cornerRadius(edge), radius);
    }
}

TEST_F(NodeIconTest, TheThumbnailReplacesTheIconOnceItArrives)
{
    gate.bytes.insert(QStringLiteral("n1"), ThumbnailGate::picture(80, 40));
    gate.bytes.insert(QStringLiteral("broken"), QByteArrayLiteral("not a picture"));
    auto *photo = new NodeIcon(container, "n1", FileIcon::image, true, 44, &window);
    auto *broken = new NodeIcon(container, "broken", FileIcon::image, true, 44, &window);
    auto *plain = new NodeIcon(container, "n2", FileIcon::textDocument, false, 44, &window);
    window.show();
    EXPECT_EQ(photo->size(), QSize(44, 44));
    EXPECT_FALSE(photo->showsPicture());
    // The fallback sits on the soft primary fill.
    EXPECT_EQ(photo->grab().toImage().pixelColor(22, 2), PbxTheme::light().colors.primarySoft);
    gate.open();
    QTRY_VERIFY(photo->showsPicture());
    EXPECT_EQ(photo->grab().toImage().pixelColor(22, 22), QColor(30, 120, 200));
    // Bytes that are not a picture leave the icon; a node without a thumbnail asks for none.
    EXPECT_FALSE(broken->showsPicture());
    EXPECT_FALSE(plain->showsPicture());
    EXPECT_EQ(gate.started, 2);
}

TEST_F(NodeIconTest, TheSpinnerRowHasRoomOnEverySide)
{
    NodeRowSpinner row(&window);
    row.resize(row.sizeHint());
    row.show();
    auto *spinner = row.findChild<PbxSpinner *>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(row.sizeHint().height(), spinner->sizeHint().height() + 32);
    EXPECT_EQ(spinner->geometry().center().x(), row.rect().center().x());
}
