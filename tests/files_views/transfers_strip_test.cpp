// The transfer strip over a queue the test sets: which transfers it shows, the line counting the
// rest, and each row's status line and controls, in English and Polish; photographed light and
// dark under build/test-artifacts/files-transfers/.
#include "app/screens/files/transfer_bar.h"
#include "app/screens/files/transfer_row.h"
#include "app/screens/files/transfers_strip.h"
#include "design/pbx_button.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include "support/transfers/scripted_transfers.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Looks the background colour up at each paint, so a change of theme between photographs shows
// behind the strip without building the page again.
class Page : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), pbxColorsOf(this).background);
    }
};

// Gives each transfer a size of 4 MiB, the base of the percentages below: 1 MiB done reads as 25%
// and 2 MiB as 50%.
Transfer named(const QString &name, FileTransferStatus status, bool attachment = false)
{
    Transfer t = transfer(name, status);
    t.name = name;
    t.attachment = attachment;
    t.sizeBytes = 4 * 1024 * 1024;
    return t;
}

class TransfersStripTest : public ::testing::Test
{
protected:
    TransfersStripTest()
    {
        page.resize(700, 400);
        setPbxTheme(&page, PbxTheme::light());
        useLanguage(u"en");
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 0);
        strip = new TransfersStrip(container, &page);
        column->addWidget(strip);
        // The stretch takes up spare height below the strip, which keeps the strip at the top of
        // the page.
        column->addStretch();
    }
    void useLanguage(QStringView language)
    {
        setLocalizationScope(&page, lookupAppLocalizations(language));
    }
    // The cast is unchecked. It holds because the container overrides the provider with a
    // ScriptedTransfers, so the two have to change together.
    ScriptedTransfers *queue()
    {
        return static_cast<ScriptedTransfers *>(container.read(transferControllerProvider));
    }
    // Searches the strip afresh on each call, because a change of status replaces row widgets.
    // Hidden rows would be counted too: this tells which rows exist, not which can be seen.
    QList<TransferRow *> rows() const { return strip->findChildren<TransferRow *>(); }
    // No value means that the label does not exist, which differs from a label with empty text.
    std::optional<QString> moreLine() const
    {
        auto *more = strip->findChild<PbxText *>(QStringLiteral("transfers-more"));
        return more ? std::optional(more->text()) : std::nullopt;
    }
    // Lists a button by its text, or by its accessible name when it has no text. The order is that
    // of findChildren, so a position in this list is also the index the click checks use.
    QStringList controlsOf(TransferRow *row) const
    {
        QStringList names;
        for (PbxButton *button : row->findChildren<PbxButton *>())
            names << (button->text().isEmpty() ? button->accessibleName() : button->text());
        return names;
    }

    // Declared before page because members are destroyed in reverse order: the page and the strip
    // it owns go first, while the container handed to the strip still exists.
    ProviderContainer container{
        {transferControllerProvider.overrideWith([](Ref &) -> std::unique_ptr<TransferController> {
            return std::make_unique<ScriptedTransfers>();
        })}};
    Page page;
    TransfersStrip *strip = nullptr;
};

} // namespace

TEST_F(TransfersStripTest, ShowsThreeRowsAndCountsTheRest)
{
    // The first three fields are the input. The field rows is the number of rows expected, and
    // more is the expected counting line, with no value where there must be no such line.
    struct Case
    {
        const char16_t *language;
        int transfers;
        int attachments;
        int rows;
        std::optional<QString> more;
    };
    // Attachments count neither as rows nor in the line: three files and one attachment give three
    // rows and no line. The line counts what is beyond three rows, so the Polish cases have 5 - 3
    // = 2 and 8 - 3 = 5, which take different plural forms.
    const QList<Case> cases{
        {u"en", 0, 0, 0, std::nullopt},
        {u"en", 0, 2, 0, std::nullopt},
        {u"en", 3, 1, 3, std::nullopt},
        {u"en", 4, 0, 3, "and 1 more file in the queue"},
        {u"en", 6, 0, 3, "and 3 more files in the queue"},
        {u"pl", 5, 0, 3, "i jeszcze 2 pliki w kolejce"},
        {u"pl", 8, 0, 3, "i jeszcze 5 plików w kolejce"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.transfers);
        useLanguage(c.language);
        // Emptied after the language change so that each case starts without rows. Otherwise rows
        // of the previous case could be kept and updated in place.
        queue()->set({});
        TransferList list;
        // Attachments go in ahead of the files. With three files and one attachment, taking the
        // first three entries before leaving attachments out would give two rows instead of three.
        for (int i = 0; i < c.attachments; ++i)
            list << named(QStringLiteral("voice-%1.m4a").arg(i), FileTransferStatus::running, true);
        for (int i = 0; i < c.transfers; ++i)
            list << named(QStringLiteral("file-%1.pdf").arg(i), FileTransferStatus::queued);
        queue()->set(list);
        EXPECT_EQ(rows().size(), c.rows);
        EXPECT_EQ(moreLine(), c.more);
        // This test never shows the page, so isVisible() would be false throughout. isVisibleTo()
        // tells whether the strip would appear once the page did.
        EXPECT_EQ(strip->isVisibleTo(&page), c.rows > 0);
    }
}

TEST_F(TransfersStripTest, EachStatusHasItsLineAndControls)
{
    Transfer running = named("running.pdf", FileTransferStatus::running);
    running.doneBytes = 1024 * 1024;
    Transfer failedWithCopy = named("copy.pdf", FileTransferStatus::failed);
    failedWithCopy.failure = TransferFailure{"FILES_NAME_CONFLICT"};
    // Of the two failed transfers only this one has a local path, and only this one is expected to
    // offer Retry. The other can just be hidden.
    failedWithCopy.localPath = "/nowhere/copy.pdf";
    Transfer failedWithout = named("gone.pdf", FileTransferStatus::failed);
    failedWithout.failure = TransferFailure{"FILES_TOO_LARGE", 10, 5};
    Transfer downloaded = named("got.pdf", FileTransferStatus::done);
    downloaded.kind = TransferKind::download;
    struct Case
    {
        Transfer transfer;
        QString status;
        QStringList controls;
    };
    // The byte counts in the failure end up in the text: 10 and 5 become the file's size and the
    // limit. A finished transfer has no controls, and its line depends on the kind, with
    // "Downloaded" for a download.
    const QList<Case> cases{
        {named("queued.pdf", FileTransferStatus::queued), "In queue", {"Cancel: queued.pdf"}},
        {running, "25%, 1 MB of 4 MB", {"Cancel: running.pdf"}},
        {named("waiting.pdf", FileTransferStatus::waiting),
         "Waiting for a connection. It resumes by itself.",
         {"Cancel: waiting.pdf"}},
        {failedWithCopy,
         "Something with this name is already here. Choose another.",
         {"Retry", "Hide: copy.pdf"}},
        {failedWithout, "This file is 10 B, and the limit is 5 B.", {"Hide: gone.pdf"}},
        {named("sent.pdf", FileTransferStatus::done), "Uploaded", {}},
        {downloaded, "Downloaded", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.transfer.name.toStdString());
        queue()->set({c.transfer});
        // Stops the test here if the row is missing, since first() on an empty list is not
        // allowed.
        ASSERT_EQ(rows().size(), 1);
        EXPECT_EQ(rows().first()->statusText(), c.status);
        EXPECT_EQ(controlsOf(rows().first()), c.controls);
        EXPECT_EQ(rows().first()->accessibleName(), c.transfer.name + ", " + c.status);
    }

    // The controls reach the queue with the transfer's id.
    queue()->set({failedWithCopy});
    // Index 0 is Retry and index 1 is Hide, as in the case table above. The queue is set again
    // before each click and the rows are looked up anew, so no click relies on a widget from
    // before the last one.
    rows().first()->findChildren<PbxButton *>().at(0)->click();
    EXPECT_EQ(queue()->retried, QStringList{failedWithCopy.id});
    queue()->set({failedWithCopy});
    rows().first()->findChildren<PbxButton *>().at(1)->click();
    EXPECT_EQ(queue()->dismissed, QStringList{failedWithCopy.id});
    queue()->set({running});
    rows().first()->findChildren<PbxButton *>().at(0)->click();
    EXPECT_EQ(queue()->cancelled, QStringList{running.id});
}

// Progress of the same transfers updates the rows in place: the Cancel button a user may have
// tabbed to stays the same widget while the percentage moves.
TEST_F(TransfersStripTest, ProgressMovesTheLineAndBarOfTheSameRow)
{
    Transfer running = named("running.pdf", FileTransferStatus::running);
    running.doneBytes = 1024 * 1024;
    queue()->set({running});
    TransferRow *row = rows().first();
    PbxButton *cancel = row->findChildren<PbxButton *>().first();
    running.doneBytes = 2 * 1024 * 1024;
    queue()->set({running});
    // Compares widget addresses, not contents: a rebuilt row with the right text would still fail.
    // The Cancel button is checked in the same way below.
    ASSERT_EQ(rows(), QList<TransferRow *>{row});
    EXPECT_EQ(row->statusText(), "50%, 2 MB of 4 MB");
    EXPECT_EQ(row->findChild<TransferBar *>()->value(), 0.5);
    EXPECT_EQ(row->accessibleName(), "running.pdf, 50%, 2 MB of 4 MB");
    EXPECT_EQ(row->findChildren<PbxButton *>().first(), cancel);
    // A new status builds the row again, with the controls that status allows.
    running.status = FileTransferStatus::waiting;
    queue()->set({running});
    EXPECT_NE(rows().first(), row);
}

// Saves eight pictures, from two languages, two themes and two widths. The only thing checked is
// that each one could be written; how they look is left to the eye.
TEST_F(TransfersStripTest, Photographs)
{
    Transfer running = named("Quarterly report.pdf", FileTransferStatus::running);
    running.doneBytes = 3 * 1024 * 1024;
    Transfer failed = named("Holiday photos.zip", FileTransferStatus::failed);
    failed.failure = TransferFailure{"FILES_QUOTA_EXCEEDED", 6 * 1024 * 1024, 1024 * 1024};
    failed.quotaBytes = 100 * 1024 * 1024;
    failed.localPath = "/nowhere/photos.zip";
    const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/files-transfers");
    // Saving an image does not create missing directories, so the path has to exist first.
    QDir().mkpath(dir);
    for (const char16_t *language : {u"en", u"pl"}) {
        for (const bool dark : {false, true}) {
            for (const int width : {1280, 700}) {
                setPbxTheme(&page, dark ? PbxTheme::dark() : PbxTheme::light());
                useLanguage(language);
                // Clearing the queue makes the rows start afresh in the theme and language just
                // set.
                queue()->set({});
                // Five transfers, two more than the strip has rows for, so the counting line is in
                // the picture as well.
                queue()->set({running, failed, named("Minutes.docx", FileTransferStatus::waiting),
                              named("Logo.png", FileTransferStatus::queued),
                              named("Notes.txt", FileTransferStatus::done)});
                page.resize(width, 360);
                page.show();
                // Lets pending show and layout events run, so the picture has the new width.
                QCoreApplication::processEvents();
                // Language, theme and width are all part of the name; leaving one out would make
                // pictures overwrite each other.
                const QString name =
                    QStringLiteral("%1/strip-%2-%3-%4.png")
                        .arg(dir, QString::fromUtf16(language),
                             dark ? QStringLiteral("dark") : QStringLiteral("light"),
                             width > 1000 ? QStringLiteral("wide") : QStringLiteral("narrow"));
                EXPECT_TRUE(page.grab().save(name));
            }
        }
    }
}
