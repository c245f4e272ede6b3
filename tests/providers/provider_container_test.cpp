/*
 * Tests a container that creates values on first use, recomputes those that depend on a changed
 * one, tells watchers only of real changes and disposes what nobody needs. The providers at
 * namespace scope are constant recipes; the values live in the containers that each test makes for
 * itself. Creation and disposal leave their marks in shared counters and logs, some of which the
 * fixture resets before each test. Controllers hold state that is replaced as a whole, and their
 * guards let a suspended request find out that it has been superseded or that its controller is
 * gone.
 */
#include "runtime/async/sleep.h"
#include "runtime/async/unawaited.h"
#include "runtime/providers/provider_container.h"

#include "support/wait_until.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace halvestra;

namespace {

struct Counters
{
    int created = 0;
    int disposed = 0;
};

Counters counters;
int sourceValue = 1;

// sourceValue is read only during creation, so setting the variable changes nothing until the
// provider is invalidated.
const Provider<int> sourceProvider(
    [](Ref &ref) {
        ++counters.created;
        ref.onDispose([] { ++counters.disposed; });
        return sourceValue;
    },
    {false, "source"});

// The defaulted comparison takes in both fields; the tests that expect silence after an equal
// update rest on it.
struct CounterState
{
    int count = 0;
    QString label;
    bool operator==(const CounterState &) const = default;
};

class CounterController : public StateController<CounterState>
{
public:
    // Works on a copy and hands it over whole; add(0) therefore gives setState() a state equal to
    // the present one.
    void add(int n)
    {
        auto next = state();
        next.count += n;
        setState(next);
    }
    void setLabel(const QString &label)
    {
        auto next = state();
        next.label = label;
        setState(next);
    }
};

const ControllerProvider<CounterController> counterProvider([](Ref &) {
    return std::make_unique<CounterController>();
});

// This one and the next watch the whole counter state though they use just the count, so a new
// label recomputes them too and the equal result ends there.
const Provider<int> doubledProvider([](Ref &ref) { return ref.watch(counterProvider).count * 2; });
const Provider<bool> isEvenProvider([](Ref &ref) {
    return ref.watch(counterProvider).count % 2 == 0;
});

std::vector<std::string> familyLog;
const ProviderFamily<std::string, int> nameFamily([](Ref &ref, const int &id) {
    familyLog.push_back("create " + std::to_string(id));
    ref.onDispose([id] { familyLog.push_back("dispose " + std::to_string(id)); });
    return "item-" + std::to_string(id);
});

const ControllerFamily<CounterController, QString> roomCounters([](Ref &, const QString &) {
    return std::make_unique<CounterController>();
});

class ProviderContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        counters = {};
        sourceValue = 1;
        familyLog.clear();
    }
};

TEST_F(ProviderContainerTest, CreatesLazilyOnceAndDisposesWithTheContainer)
{
    {
        ProviderContainer container;
        EXPECT_FALSE(container.exists(sourceProvider));
        EXPECT_EQ(counters.created, 0);
        EXPECT_EQ(container.read(sourceProvider), 1);
        EXPECT_EQ(container.read(sourceProvider), 1);
        EXPECT_EQ(counters.created, 1);
        EXPECT_TRUE(container.exists(sourceProvider));
        EXPECT_EQ(counters.disposed, 0);
    }
    EXPECT_EQ(counters.disposed, 1);
}

TEST_F(ProviderContainerTest, ContainersAreIndependent)
{
    ProviderContainer first;
    ProviderContainer second;
    first.read(counterProvider)->add(3);
    EXPECT_EQ(first.read(counterProvider)->state().count, 3);
    EXPECT_EQ(second.read(counterProvider)->state().count, 0);
}

TEST_F(ProviderContainerTest, DependentsRecomputeAndNotifyOnlyOnRealChange)
{
    ProviderContainer container;
    QObject receiver;
    std::vector<int> doubled;
    std::vector<bool> even;
    container.watch(&receiver, doubledProvider, [&](int v) { doubled.push_back(v); });
    container.watch(&receiver, isEvenProvider, [&](bool v) { even.push_back(v); });

    auto *counter = container.read(counterProvider);
    counter->add(1);
    counter->add(2);
    counter->setLabel("x"); // the count is unchanged: dependents recompute to equal values
    counter->add(0);        // no state change at all

    // The counts go 0, 1, 3, so the doubled values heard are 2 and 6. Evenness goes true, false,
    // false: one notification, and none for the starting value.
    EXPECT_EQ(doubled, (std::vector<int>{2, 6}));
    EXPECT_EQ(even, (std::vector<bool>{false}));
    EXPECT_EQ(container.read(doubledProvider), 6);
}

TEST_F(ProviderContainerTest, ControllerEmitsStateChangedOnlyOnChange)
{
    CounterController controller;
    int signals_ = 0;
    QObject::connect(&controller, &ControllerBase::stateChanged, [&] { ++signals_; });
    // Both calls lead to a state equal to the initial one, hence no signal; of the three calls
    // further down, the repeated label is silent as well.
    controller.add(0);
    controller.setLabel(QString());
    EXPECT_EQ(signals_, 0);
    controller.add(1);
    controller.setLabel("a");
    controller.setLabel("a");
    EXPECT_EQ(signals_, 2);
}

TEST_F(ProviderContainerTest, ListenGivesPreviousAndNext)
{
    ProviderContainer container;
    std::vector<std::pair<int, int>> seen;
    container.listen(nullptr, counterProvider,
                     [&](const CounterState &prev, const CounterState &next) {
                         seen.emplace_back(prev.count, next.count);
                     });
    container.read(counterProvider)->add(2);
    container.read(counterProvider)->add(5);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 2}, {2, 7}}));
}

TEST_F(ProviderContainerTest, SelectNotifiesOnlyWhenTheSelectedPartChanges)
{
    ProviderContainer container;
    std::vector<QString> labels;
    container.select(
        nullptr, counterProvider, [](const CounterState &s) { return s.label; },
        [&](const QString &label) { labels.push_back(label); });
    auto *counter = container.read(counterProvider);
    counter->add(1);
    counter->setLabel("a");
    counter->add(1);
    counter->setLabel("b");
    EXPECT_EQ(labels, (std::vector<QString>{"a", "b"}));
}

TEST_F(ProviderContainerTest, WatchEndsWithTheReceiverAndClose)
{
    ProviderContainer container;
    int calls = 0;
    auto receiver = std::make_unique<QObject>();
    auto subscription =
        container.watch(receiver.get(), counterProvider, [&](const auto &) { ++calls; });
    // The closed watch would add 100, so its firing could not be mistaken for one by the other
    // watch.
    auto closed = container.watch(nullptr, counterProvider, [&](const auto &) { calls += 100; });
    closed.close();
    EXPECT_FALSE(closed.isOpen());
    container.read(counterProvider)->add(1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(subscription.isOpen());
    receiver.reset();
    EXPECT_FALSE(subscription.isOpen());
    container.read(counterProvider)->add(1);
    EXPECT_EQ(calls, 1);
}

// Each nameFamily(7) is built anew, and equal arguments lead to the same value: "create 7" is
// logged once for two watchers and a read.
TEST_F(ProviderContainerTest, FamilyMembersAreKeyedByEqualArgumentsAndAutoDispose)
{
    ProviderContainer container;
    auto a = std::make_unique<QObject>();
    auto b = std::make_unique<QObject>();
    std::string seen;
    container.watch(a.get(), nameFamily(7), [](const std::string &) {});
    container.watch(b.get(), nameFamily(7), [](const std::string &) {});
    container.watch(b.get(), nameFamily(8), [](const std::string &) {});
    EXPECT_EQ(container.read(nameFamily(7)), "item-7");
    EXPECT_EQ(familyLog, (std::vector<std::string>{"create 7", "create 8"}));

    a.reset(); // 7 still has a watcher
    EXPECT_TRUE(container.exists(nameFamily(7)));
    b.reset(); // the last watchers of 7 and 8 leave
    EXPECT_FALSE(container.exists(nameFamily(7)));
    EXPECT_FALSE(container.exists(nameFamily(8)));
    EXPECT_EQ(familyLog,
              (std::vector<std::string>{"create 7", "create 8", "dispose 7", "dispose 8"}));

    QObject c;
    container.watch(&c, nameFamily(7), [](const std::string &) {});
    EXPECT_EQ(familyLog.back(), "create 7");
}

// A value that is read but not watched must live at least until control returns to the event loop,
// so that the reader can still use what it was given; waitUntil() lets the loop run.
TEST_F(ProviderContainerTest, AutoDisposeValueOnlyReadIsFreedOnTheNextTurn)
{
    ProviderContainer container;
    EXPECT_EQ(container.read(nameFamily(3)), "item-3");
    EXPECT_TRUE(container.exists(nameFamily(3)));
    EXPECT_TRUE(waitUntil([&] { return !container.exists(nameFamily(3)); }));
    EXPECT_EQ(familyLog.back(), "dispose 3");
}

TEST_F(ProviderContainerTest, DisposedControllerIsDeadAtOnceAndDeletedLater)
{
    ProviderContainer container;
    auto receiver = std::make_unique<QObject>();
    container.watch(receiver.get(), roomCounters("r1"), [](const CounterState &) {});
    // QPointer becomes null when the object is deleted, which lets the test tell disposal, at
    // once, from deletion, on a later turn of the loop.
    QPointer<CounterController> controller = container.read(roomCounters("r1"));
    controller->add(1);
    AliveGuard guard = controller->guard();
    ASSERT_TRUE(guard);

    receiver.reset();
    ASSERT_FALSE(controller.isNull()); // it may still be on the stack of its caller
    EXPECT_FALSE(controller->isAlive());
    EXPECT_FALSE(guard);
    EXPECT_FALSE(controller->guard());
    EXPECT_TRUE(waitUntil([&] { return controller.isNull(); }));
    EXPECT_EQ(container.read(roomCounters("r1"))->state().count, 0);
}

TEST_F(ProviderContainerTest, AliveGuardFailsForSupersededRequests)
{
    CounterController controller;
    AliveGuard first = controller.nextRequest();
    EXPECT_TRUE(first);
    // The second request ends the first guard while the controller itself lives on; the orphan
    // below fails for the other reason, that its controller is gone.
    AliveGuard second = controller.nextRequest();
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    auto owner = std::make_unique<CounterController>();
    AliveGuard orphan = owner->guard();
    owner.reset();
    EXPECT_FALSE(orphan);
    EXPECT_FALSE(AliveGuard());
}

// "item-1" has six characters, so after two increments the sum is 6 + 2 = 8.
const Provider<int> depAProvider([](Ref &ref) {
    return ref.watch(nameFamily(1)).size() + ref.watch(counterProvider).count;
});

// Each change of the count rebuilds the value, which then watches the family member anew. If the
// old watch were let go first, the member would lose its last watcher and the log would show a
// disposal and a second creation.
TEST_F(ProviderContainerTest, RebuildKeepsASharedAutoDisposeDependencyAlive)
{
    ProviderContainer container;
    QObject receiver;
    container.watch(&receiver, depAProvider, [](int) {});
    container.read(counterProvider)->add(1);
    container.read(counterProvider)->add(1);
    EXPECT_EQ(container.read(depAProvider), 8);
    EXPECT_EQ(familyLog, (std::vector<std::string>{"create 1"}));
}

TEST_F(ProviderContainerTest, OverridesReplaceCreationForPlainProvidersAndFamilies)
{
    ProviderContainer container({
        sourceProvider.overrideWithValue(41),
        nameFamily.overrideWith([](Ref &, const int &id) { return "fake-" + std::to_string(id); }),
    });
    EXPECT_EQ(container.read(sourceProvider), 41);
    EXPECT_EQ(counters.created, 0);
    EXPECT_EQ(container.read(nameFamily(2)), "fake-2");
    EXPECT_TRUE(familyLog.empty());

    // An override belongs to the container that was given it: the same provider in another one
    // still runs its own creation.
    ProviderContainer plain;
    EXPECT_EQ(plain.read(sourceProvider), 1);
}

TEST_F(ProviderContainerTest, InvalidateRecreatesAndNotifiesOnChange)
{
    ProviderContainer container;
    std::vector<int> seen;
    container.watch(nullptr, sourceProvider, [&](int v) { seen.push_back(v); });
    container.invalidate(sourceProvider); // same value: nobody is told
    sourceValue = 5;
    container.invalidate(sourceProvider);
    EXPECT_EQ(seen, (std::vector<int>{5}));
    // One creation for the watch and one for each of the two invalidations; the third value is
    // still in use, so just two are disposed.
    EXPECT_EQ(counters.created, 3);
    EXPECT_EQ(counters.disposed, 2); // each re-creation disposes the previous value first
}

// cycleA's function names cycleB before its definition, which needs this declaration. The function
// runs only on a read, when both objects exist.
extern const Provider<int> cycleB;
const Provider<int> cycleA([](Ref &ref) { return ref.watch(cycleB) + 1; });
const Provider<int> cycleB([](Ref &ref) { return ref.watch(cycleA) + 1; });

int failuresLeft = 0;
const Provider<int> flakyProvider([](Ref &) {
    if (failuresLeft > 0) {
        --failuresLeft;
        throw std::runtime_error("not yet");
    }
    return 9;
});

TEST_F(ProviderContainerTest, CyclesAndFailedCreationsThrowAndLeaveNothingBehind)
{
    ProviderContainer container;
    EXPECT_THROW(container.read(cycleA), std::logic_error);
    EXPECT_FALSE(container.exists(cycleA));
    EXPECT_FALSE(container.exists(cycleB));

    failuresLeft = 1;
    EXPECT_THROW(container.read(flakyProvider), std::runtime_error);
    // The failed creation must not be kept, or the next read would meet it again and not run the
    // function a second time.
    EXPECT_FALSE(container.exists(flakyProvider));
    EXPECT_EQ(container.read(flakyProvider), 9);
}

std::vector<std::string> order;
const Provider<int> baseProvider([](Ref &ref) {
    ref.onDispose([] { order.push_back("base"); });
    return 1;
});
// The base value is completed first, during this one's creation, and has to be disposed last, so
// that this callback can still count on it.
const Provider<int> topProvider([](Ref &ref) {
    ref.onDispose([] { order.push_back("top"); });
    return ref.watch(baseProvider) + 1;
});

TEST_F(ProviderContainerTest, ContainerDisposesDependentsBeforeTheirDependencies)
{
    order.clear();
    {
        ProviderContainer container;
        EXPECT_EQ(container.read(topProvider), 2);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"top", "base"}));
}

const Provider<int> listeningProvider([](Ref &ref) {
    ref.listen(counterProvider, [](const CounterState &, const CounterState &next) {
        familyLog.push_back("heard " + std::to_string(next.count));
    });
    return 0;
});

TEST_F(ProviderContainerTest, RefListenLastsAsLongAsTheValue)
{
    ProviderContainer container;
    container.read(listeningProvider);
    container.read(counterProvider)->add(4);
    EXPECT_EQ(familyLog, (std::vector<std::string>{"heard 4"}));
}

} // namespace

namespace {

int selfInvalidations = 0;
// The first run finds 0, invalidates itself and returns 1; the second finds 1, goes on normally
// and returns 2, which is what the read gives.
const Provider<int> selfInvalidatingProvider([](Ref &ref) {
    if (selfInvalidations++ == 0)
        ref.invalidateSelf();
    return selfInvalidations;
});

// Watches the counter, then changes it while its own value is still being made.
const Provider<int> meddlingProvider([](Ref &ref) {
    const int seen = ref.watch(counterProvider).count;
    // Ends the rebuilding: the runs see 0, 1 and 2, the first two add 1 each, and the third leaves
    // the counter alone. With no limit every run would cause another.
    if (seen < 2)
        ref.read(counterProvider)->add(1);
    return seen;
});

TEST_F(ProviderContainerTest, ChangesHeardDuringCreationApplyRightAfterIt)
{
    ProviderContainer container;
    EXPECT_EQ(container.read(selfInvalidatingProvider), 2);

    std::vector<int> seen;
    container.watch(nullptr, meddlingProvider, [&](int v) { seen.push_back(v); });
    EXPECT_EQ(container.read(meddlingProvider), 2);
    EXPECT_EQ(container.read(counterProvider)->state().count, 2);
}

} // namespace

namespace {

struct SearchState
{
    QString shown;
    bool operator==(const SearchState &) const = default;
};

// The usual shape of a controller request: take a guard, await, re-check, then write.
class SearchController : public StateController<SearchState>
{
public:
    // The guard is taken before the wait and tested after it, ahead of any use of the controller,
    // which may be deleted by then. The text is taken by value because the coroutine outlives the
    // call that passed it.
    QCoro::Task<void> search(QString text, std::chrono::milliseconds latency)
    {
        AliveGuard guard = nextRequest();
        co_await sleepFor(latency);
        if (!guard)
            co_return;
        setState({text});
    }
};

const ControllerProvider<SearchController> searchProvider([](Ref &) {
    return std::make_unique<SearchController>();
});

TEST_F(ProviderContainerTest, LateResultsOfSupersededOrDisposedRequestsAreDropped)
{
    using namespace std::chrono_literals;
    int finished = 0;
    bool failed = false;
    auto run = [&](QCoro::Task<void> request) {
        // The inner lambda captures nothing and gets the counter as a parameter: parameters are
        // kept in the coroutine's frame, while captures would go away with the temporary lambda
        // before the request has finished.
        unawaited(
            [](QCoro::Task<void> r, int *finished) -> QCoro::Task<void> {
                co_await std::move(r);
                ++*finished;
            }(std::move(request), &finished),
            [&](std::exception_ptr) { failed = true; });
    };
    {
        ProviderContainer container;
        auto *search = container.read(searchProvider);
        run(search->search("slow", 40ms));
        run(search->search("fast", 1ms));
        ASSERT_TRUE(waitUntil([&] { return finished == 2; }));
        EXPECT_EQ(search->state().shown, "fast"); // the slow answer came last and was dropped
    }
    {
        auto container = std::make_unique<ProviderContainer>();
        QPointer<SearchController> search = container->read(searchProvider);
        run(search->search("late", 20ms));
        container.reset(); // the controller is deleted while its request waits
        // Here deletion comes with the container itself, with no later turn of the event loop as
        // for a single disposed member.
        EXPECT_TRUE(search.isNull());
        // Two requests from the block above and this one. The wait also keeps the locals alive
        // until the last coroutine has written to them.
        ASSERT_TRUE(waitUntil([&] { return finished == 3; }));
    }
    EXPECT_FALSE(failed);
}

} // namespace
