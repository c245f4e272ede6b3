/*
 * Checks how the app decides which system it runs on: from an environment variable, with macOS as
 * the fallback, or from a provider override. The variable belongs to the whole process, so tests
 * set it through a scoped helper that removes it afterwards.
 */
#include "runtime/format_exception.h"
#include "runtime/platform_capabilities.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Sets the variable for one scope. The destructor removes it and does not bring back an earlier
// value. A null pointer means unset, which differs from set but empty.
class OsVariable
{
public:
    explicit OsVariable(const char *value)
    {
        if (value)
            qputenv("HALVESTRA_OS", value);
        else
            qunsetenv("HALVESTRA_OS");
    }
    ~OsVariable() { qunsetenv("HALVESTRA_OS"); }
};

TEST(PlatformCapabilities, LinuxReportsMacosUnlessOverridden)
{
    struct Case
    {
        const char *variable;
        AppOs os;
        bool desktop;
    };
    // Only the exact lower-case names are recognised: "Windows" and "linux" end up as macOS, just
    // as an empty or unset variable does.
    const Case cases[] = {
        {nullptr, AppOs::macos, true}, {"", AppOs::macos, true},
        {"macos", AppOs::macos, true}, {"windows", AppOs::windows, true},
        {"ios", AppOs::ios, false},    {"android", AppOs::android, false},
        {"linux", AppOs::macos, true}, {"Windows", AppOs::macos, true},
    };
    for (const auto &c : cases) {
        // Has to come before current(), which reads the variable.
        OsVariable variable(c.variable);
        const auto capabilities = PlatformCapabilities::current();
        EXPECT_EQ(capabilities.os, c.os) << (c.variable ? c.variable : "(unset)");
        EXPECT_EQ(capabilities.isDesktop(), c.desktop);
        EXPECT_EQ(capabilities.isMobile(), !c.desktop);
    }
}

TEST(PlatformCapabilities, ProviderComputesOnceAndCanBeOverridden)
{
    OsVariable variable("windows");
    ProviderContainer container;
    EXPECT_EQ(container.read(platformCapabilitiesProvider).os, AppOs::windows);
    // The container keeps the value it computed on the first read, so a later change of the
    // variable has no effect. The helper's destructor clears this value too.
    qputenv("HALVESTRA_OS", "ios");
    EXPECT_EQ(container.read(platformCapabilitiesProvider).os, AppOs::windows);

    ProviderContainer phone({platformCapabilitiesProvider.overrideWithValue({AppOs::android})});
    EXPECT_TRUE(phone.read(platformCapabilitiesProvider).isMobile());
}

TEST(AppOs, WireNamesAndDiagnosticNames)
{
    EXPECT_EQ(toWire(AppOs::macos), "macos");
    EXPECT_EQ(debugName(AppOs::windows), "AppOs.windows");
    for (AppOs os : {AppOs::ios, AppOs::android, AppOs::macos, AppOs::windows})
        EXPECT_EQ(parseAppOs(toWire(os)), os);
    // Parsing is strict where the variable falls back: an unknown name and a wrong case both
    // throw.
    EXPECT_THROW(parseAppOs(u"linux"), FormatException);
    EXPECT_THROW(parseAppOs(u"MACOS"), FormatException);
    // The declaration order is part of the contract.
    EXPECT_LT(int(AppOs::ios), int(AppOs::android));
    EXPECT_LT(int(AppOs::android), int(AppOs::macos));
    EXPECT_LT(int(AppOs::macos), int(AppOs::windows));
}

} // namespace
