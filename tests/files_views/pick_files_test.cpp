// Running a chooser: what it picks comes back; a chooser the system cannot open gives nothing and
// a snack while the page is there; other errors reach the caller.
#include "app/screens/files/pick_files.h"
#include "channels/method_channel.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_snack.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"

#include "support/run_sync.h"

#include <QCoroSignal>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace halvestra;

namespace {

PickedFile picked(const QString &name)
{
    return PickedFile{QStringLiteral("/tmp/") + name, name, 10, QStringLiteral("text/plain")};
}

// Holds a chooser open until the test lets it answer.
class Gate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// The gate comes in as a parameter, so its pointer is copied into the coroutine frame and is still
// there when the coroutine resumes. The gate itself has to outlive the task. The exception is
// raised only after opened() has been emitted.
QCoro::Task<QList<PickedFile>> refusedLater(Gate *gate)
{
    co_await qCoro(gate, &Gate::opened);
    throw PlatformException(QStringLiteral("PICKER_FAILED"), QStringLiteral("no chooser"));
}

class PickFilesTest : public ::testing::Test
{
protected:
    PickFilesTest()
    {
        setPbxTheme(&window, PbxTheme::light());
        setLocalizationScope(&window, lookupAppLocalizations(u"en"));
        window.resize(700, 800);
        page = new QWidget(&window);
        window.show();
    }
    // Gives an empty string when no snack is up, which is what the tests compare with to prove
    // that nothing was said.
    QString snack()
    {
        PbxSnack *shown = PbxOverlayLayer::of(&window)->snack();
        return shown ? shown->text() : QString();
    }

    QWidget window;
    // A child of window, which deletes it at the end unless a test has deleted it first. After
    // such a delete the pointer must not be used again.
    QWidget *page;
};

} // namespace

TEST_F(PickFilesTest, GivesWhatWasPickedInOrder)
{
    // Deliberately not in alphabetical order: a result sorted by name would fail the comparison.
    const QList<PickedFile> chosen{picked("b.txt"), picked("a.txt")};
    const QList<PickedFile> got = runSync(
        pickFiles(page, [chosen]() -> QCoro::Task<QList<PickedFile>> { co_return chosen; }));
    EXPECT_EQ(got, chosen);
    EXPECT_EQ(snack(), QString());
}

TEST_F(PickFilesTest, AChooserThatCannotOpenGivesNothingAndSaysSo)
{
    const QList<PickedFile> got = runSync(pickFiles(page, []() -> QCoro::Task<QList<PickedFile>> {
        throw PlatformException(QStringLiteral("PICKER_FAILED"), QStringLiteral("no chooser"));
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the plain call before any task existed, instead of travelling through the awaited task.
        co_return {};
    }));
    EXPECT_TRUE(got.isEmpty());
    EXPECT_EQ(snack(), AppLocalizations::of(&window).onDevice().filesPickerFailed());
    EXPECT_TRUE(snack().startsWith("Could not open the file picker."));
}

TEST_F(PickFilesTest, APageGoneMeanwhileGetsNoSnack)
{
    Gate gate;
    auto task = pickFiles(page, [&gate] { return refusedLater(&gate); });
    // The page goes while the chooser is still waiting on the gate. The zero timer fires only from
    // an event loop, so the refusal arrives after the page is gone.
    delete page;
    QTimer::singleShot(0, &gate, &Gate::opened);
    EXPECT_TRUE(runSync(std::move(task)).isEmpty());
    EXPECT_EQ(snack(), QString());
}

TEST_F(PickFilesTest, OtherErrorsReachTheCaller)
{
    EXPECT_THROW(runSync(pickFiles(page,
                                   []() -> QCoro::Task<QList<PickedFile>> {
                                       throw std::logic_error("a fault of our own");
                                       co_return {};
                                   })),
                 std::logic_error);
}

#include "pick_files_test.moc"
