// Phone start-up on loopback, in milliseconds:
//   register: the phone engine alone, from start() to registered (pinned WSS, REGISTER with its
//             digest answer) with a provisioned account;
//   ready:    the phone controller of a signed-in app, from start() to `ready` (the phone-session
//             request over pinned TLS to the fake PBX, then the same registration);
//   network:  from a network-change pulse to `ready` again (the old user agent stopped, the
//             phone provisioned and registered anew). The controller's debounce runs on the
//             app's manual clock and is moved at once; its fixed second is added to the figure.
// One warm-up of each, then N measured ones; prints every run and the medians.
//   phone_ready [runs]
#include "support/account_fixture/signed_in_app.h"
#include "support/fake_pbx/fake_pbx_phone.h"
#include "support/phone_network/phone_network.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include "features/phone/phone_controller.h"
#include "features/phone/talvenet_phone_engine.h"
#include "platform/network/network_watch.h"
#include "runtime/async/unawaited.h"
#include "runtime/platform_capabilities.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"
#include "talvenet/grammar/grammar.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace std::chrono_literals;
using namespace halvestra;

namespace {

constexpr double kDebounceMs = 1000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

template<typename Run>
double measure(const char *name, int runs, Run run)
{
    run(); // warm-up
    std::vector<double> values;
    for (int i = 0; i < runs; ++i) {
        const double ms = run();
        if (ms < 0) {
            std::printf("%s: run %d failed\n", name, i + 1);
            continue;
        }
        std::printf("%s run %d: %.0f ms\n", name, i + 1, ms);
        values.push_back(ms);
    }
    std::printf("%s: median=%.0f ms\n", name, median(values));
    std::fflush(stdout);
    return median(values);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    talvenet::Grammar::setOutputSink([](std::string_view) {});
    PhoneNetwork network;
    if (!PhoneNetwork::available() || !network.start()) {
        std::printf("kamailio is not available\n");
        return 1;
    }

    auto storage = std::make_shared<InMemorySecureKeyValueStorage>();
    auto engine = std::make_unique<TalvenetPhoneEngine>(storage, PhoneNetwork::engineMedia());
    const PhoneCredentials account = network.credentials(QStringLiteral("101"));
    const double registration = measure("register", runs, [&] {
        engine->stop();
        QElapsedTimer t;
        t.start();
        runSync(engine->start(account, std::nullopt, network.socketTls()));
        if (!waitUntil([&] { return engine->isRegistered(); }, 20s))
            return -1.0;
        return double(t.elapsed());
    });
    engine.reset();

    auto watch = std::make_shared<NetworkWatch>();
    SignedInApp signedIn({
        phoneMediaSetupProvider.overrideWithValue(PhoneNetwork::engineMedia()),
        platformCapabilitiesProvider.overrideWithValue(PlatformCapabilities{AppOs::macos}),
        networkWatchProvider.overrideWithValue(watch),
    });
    FakePbxPhone routes(signedIn.pbx);
    routes.now = [clock = signedIn.clock] { return clock->now(); };
    network.provision(routes, QStringLiteral("101"));
    PhoneController *phone = signedIn.container->read(phoneControllerProvider);
    signedIn.signIn();
    const auto ready = [&] { return phone->state().status == PhoneStatus::ready; };
    if (!waitUntil(ready, 20s)) {
        std::printf("the phone did not go online\n");
        return 1;
    }

    const double toReady = measure("ready", runs, [&] {
        phone->stop();
        QElapsedTimer t;
        t.start();
        unawaited(phone->start(), ignoreTaskError);
        if (!waitUntil(ready, 20s))
            return -1.0;
        return double(t.elapsed());
    });
    const double afterPulse = measure("network", runs, [&] {
        QElapsedTimer t;
        t.start();
        Q_EMIT watch->changes();
        signedIn.clock->advance(1s);
        // The restart passes through connecting before it is ready again.
        if (!waitUntil([&] { return !ready(); }, 5s) || !waitUntil(ready, 20s))
            return -1.0;
        return double(t.elapsed()) + kDebounceMs;
    });

    std::printf("ready/register=%.2f ready-register=%.0f ms network=%.0f ms (%.0f ms debounce)\n",
                toReady / registration, toReady - registration, afterPulse, kDebounceMs);
    return 0;
}
