/*
 * Tests the labels of the availability values and the two ways to change one's own availability.
 * The first takes a client and a callback that receives the identity the PBX returns; the second
 * works on the app's container, reports busy around the change and updates the signed-in state.
 * Both answer true or false, and a failed change must leave the earlier identity in place.
 */
#include "features/account/availability.h"
#include "features/auth/account_models.h"
#include "features/auth/auth_controller.h"
#include "l10n/app_localizations.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

TEST(Availability, LabelsInBothLanguages)
{
    const auto &en = lookupAppLocalizations(u"en");
    const auto &pl = lookupAppLocalizations(u"pl");
    const std::tuple<EmployeeAvailability, const char *, const char *> rows[] = {
        {EmployeeAvailability::available, "Available", "Dostępny"},
        {EmployeeAvailability::onBreak, "Break", "Przerwa"},
        {EmployeeAvailability::offline, "Offline", "Niedostępny"},
    };
    for (const auto &[value, english, polish] : rows) {
        // The rows hold UTF-8 bytes, which matters for the Polish letters.
        EXPECT_EQ(availabilityLabel(en, value), QString::fromUtf8(english));
        EXPECT_EQ(availabilityLabel(pl, value), QString::fromUtf8(polish));
    }
}

class AvailabilityTest : public ::testing::Test
{
protected:
    SignedInApp app;

    // The returned function captures this fixture, so it must not outlive the test.
    IdentityUpdater recorder()
    {
        return [this](std::shared_ptr<const MobileIdentity> identity) {
            updates.append(std::move(identity));
        };
    }
    // The identities handed to the callback, in order; the size tells how often something was
    // stored.
    QList<std::shared_ptr<const MobileIdentity>> updates;
};

TEST_F(AvailabilityTest, SetWithAClientStoresTheIdentityThePbxReturns)
{
    // Without a client the answer is false and the callback is not called.
    EXPECT_FALSE(runSync(setAvailabilityWith(nullptr, recorder(), EmployeeAvailability::onBreak)));
    EXPECT_TRUE(updates.isEmpty());

    app.signIn();
    auto client = app.container->read(authenticatedClientProvider);
    EXPECT_TRUE(runSync(setAvailabilityWith(client, recorder(), EmployeeAvailability::onBreak)));
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates.first()->person->availability, EmployeeAvailability::onBreak);
    EXPECT_EQ(app.pbx.server()
                  .requestsTo(QStringLiteral("/api/v1/mobile/availability"))
                  .last()
                  .json()
                  .toObject()
                  .value("availability")
                  .toString(),
              QStringLiteral("break"));

    // A refusal is a false answer, not a failure, and stores nothing.
    app.pbx.server().route("PATCH", "/api/v1/mobile/availability",
                           [](const HttpRequest &) { return HttpResponse::json(500, "{}"); });
    // The size stays at 1 below, the entry of the earlier success.
    EXPECT_FALSE(runSync(setAvailabilityWith(client, recorder(), EmployeeAvailability::offline)));
    EXPECT_EQ(updates.size(), 1);
}

TEST_F(AvailabilityTest, DesktopSetterReportsBusyAroundTheChange)
{
    app.signIn();
    QList<bool> busy;
    const auto record = [&](bool on) { busy.append(on); };
    EXPECT_TRUE(
        runSync(setDesktopAvailability(*app.container, EmployeeAvailability::offline, record)));
    // Busy has to go off again after a failure too, as checked below, or a view would stay busy.
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_EQ(app.auth()->state().identity->person->availability, EmployeeAvailability::offline);

    app.pbx.down = true;
    busy.clear();
    EXPECT_FALSE(
        runSync(setDesktopAvailability(*app.container, EmployeeAvailability::available, record)));
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    // The refused change to available is not shown early: the state still holds offline from the
    // first change.
    EXPECT_EQ(app.auth()->state().identity->person->availability, EmployeeAvailability::offline);
}
