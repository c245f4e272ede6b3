#include "support/gst_elements/live_gst_elements.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

using halvestra::webrtc::GstRef;

namespace {

// A soak counts the live elements between calls while the last call's received tracks still
// hold their volume elements, the bins around them gone with the call: counting must leave each
// element the references its holders have, or the next release frees an element twice.
TEST(LiveGstElements, CountsElementsWithoutTakingTheirHoldersReferences)
{
    LiveGstElements live;
    const int before = live.count();
    ASSERT_GE(before, 0);
    auto bin = GstRef<GstElement>::adopt(
        gst_parse_bin_from_description("volume name=vol ! fakesink", TRUE, nullptr));
    const auto volume = GstRef<GstElement>::adopt(gst_bin_get_by_name(GST_BIN(bin.get()), "vol"));
    EXPECT_EQ(live.count(), before + 3); // the bin, the volume and the sink

    bin.reset();
    EXPECT_EQ(live.count(), before + 1);
    EXPECT_EQ(GST_OBJECT_REFCOUNT_VALUE(volume.get()), 1);
    EXPECT_EQ(live.count(), before + 1);
    EXPECT_EQ(GST_OBJECT_REFCOUNT_VALUE(volume.get()), 1);
}

} // namespace
