#pragma once

#include "support/kamailio/kamailio_fixture.h"

#include "talvenet/grammar/grammar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

namespace talvenet::testing {

// A test against its own Kamailio, skipped where Kamailio or openssl is not installed. The
// grammar's diagnostic lines are silenced while it runs.
class KamailioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!KamailioFixture::available())
            GTEST_SKIP() << "kamailio or openssl is not installed";
        Grammar::setOutputSink([](std::string_view) {});
        kamailio = std::make_unique<KamailioFixture>();
        ASSERT_TRUE(kamailio->start()) << kamailio->log().toStdString();
    }
    void TearDown() override { Grammar::setOutputSink(nullptr); }

    std::unique_ptr<KamailioFixture> kamailio;
};

} // namespace talvenet::testing
