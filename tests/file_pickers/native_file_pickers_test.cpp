/*
 * Drives the pickers through the real Qt file dialogs they open, with no user present. Each test
 * hands a picker's coroutine to pick(), which starts it, finds the open dialog among the
 * application's top-level widgets, lets the test answer it and waits for the resulting list. The
 * files to choose are written to a temporary folder first, because the dialog selects them by name
 * there.
 */
#include "app/files/native_file_pickers.h"
#include "platform/private_folder/private_folder.h"

#include "support/wait_until.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// The pickers' own dialog, once it is open.
QFileDialog *openDialog()
{
    QFileDialog *found = nullptr;
    waitUntil([&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            // A dialog that an earlier pick has closed may still exist, so only a visible one
            // counts.
            if (dialog && dialog->isVisible())
                found = dialog;
        }
        return found != nullptr;
    });
    return found;
}

// QFileDialog keeps its override protected; QDialog's public slot reaches it as a click on Open.
void acceptChoice(QFileDialog *dialog)
{
    static_cast<QDialog *>(dialog)->accept();
}

// Runs the picking task while the test answers the dialog.
template<typename Answer>
QList<PickedFile> pick(QCoro::Task<QList<PickedFile>> task, Answer answer)
{
    // Stays unset until the task ends, which keeps the empty list of a cancelled dialog apart from
    // no answer yet.
    std::optional<QList<PickedFile>> result;
    // The closure needs a name: its coroutine reaches the captures through it after each
    // suspension, so a temporary would be gone too early.
    auto awaiting = [&]() -> QCoro::Task<void> { result = co_await std::move(task); };
    auto running = awaiting();
    QFileDialog *dialog = openDialog();
    EXPECT_NE(dialog, nullptr);
    if (dialog)
        answer(dialog);
    waitUntil([&] { return result.has_value(); });
    return result.value_or(QList<PickedFile>());
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

class NativeFilePickersTest : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    NativeFilePickers pickers;
};

TEST_F(NativeFilePickersTest, TwoChosenFilesWithSizesAndTypes)
{
    writeFile(folder.filePath("notes.txt"), "hello");
    writeFile(folder.filePath("Scan.PDF"), "pdf-bytes");
    QList<PickedFile> picked = pick(pickers.files(), [&](QFileDialog *dialog) {
        dialog->setDirectory(folder.path());
        // Several names go into the dialog's name field as quoted strings with a space between
        // them.
        dialog->selectFile(QStringLiteral("\"notes.txt\" \"Scan.PDF\""));
        acceptChoice(dialog);
    });
    // Sorting makes the comparison independent of the dialog's order. Upper case sorts first, so
    // "Scan.PDF" precedes "notes.txt".
    std::sort(picked.begin(), picked.end(),
              [](const PickedFile &a, const PickedFile &b) { return a.name < b.name; });
    // The sizes are the bytes written above, 9 and 5. The PDF type is expected although the
    // extension is in capitals and the content is no PDF.
    EXPECT_EQ(picked, (QList<PickedFile>{
                          {folder.filePath("Scan.PDF"), "Scan.PDF", 9, "application/pdf"},
                          {folder.filePath("notes.txt"), "notes.txt", 5, "text/plain"},
                      }));
}

TEST_F(NativeFilePickersTest, CancellingChoosesNothing)
{
    EXPECT_TRUE(pick(pickers.files(), [](QFileDialog *dialog) { dialog->reject(); }).isEmpty());
    EXPECT_TRUE(
        pick(pickers.photos(true), [](QFileDialog *dialog) { dialog->reject(); }).isEmpty());
}

TEST_F(NativeFilePickersTest, PhotosForAMessageAreScaledByTheApp)
{
    QImage wide(3000, 600, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    ASSERT_TRUE(wide.save(folder.filePath("wide.png")));
    QImage small(800, 600, QImage::Format_RGB32);
    small.fill(Qt::darkRed);
    ASSERT_TRUE(small.save(folder.filePath("small.png")));

    const QList<PickedFile> asTheyAre = pick(pickers.photos(), [&](QFileDialog *dialog) {
        dialog->setDirectory(folder.path());
        dialog->selectFile(QStringLiteral("wide.png"));
        acceptChoice(dialog);
    });
    ASSERT_EQ(asTheyAre.size(), 1);
    EXPECT_EQ(asTheyAre.first().path, folder.filePath("wide.png"));
    EXPECT_EQ(asTheyAre.first().mime, "image/png");

    const QList<PickedFile> scaled = pick(pickers.photos(true), [&](QFileDialog *dialog) {
        dialog->setDirectory(folder.path());
        dialog->selectFile(QStringLiteral("\"wide.png\" \"small.png\""));
        acceptChoice(dialog);
    });
    ASSERT_EQ(scaled.size(), 2);
    QList<int> widths;
    for (const PickedFile &file : scaled) {
        EXPECT_EQ(QFileInfo(file.path).path(), privateTempFolder());
        EXPECT_EQ(file.mime, "image/jpeg");
        EXPECT_EQ(file.name, QFileInfo(file.path).fileName());
        EXPECT_EQ(file.sizeBytes, QFileInfo(file.path).size());
        widths << QImage(file.path).width();
        // The scaled copies lie outside the test's temporary folder, which would not remove them.
        QFile::remove(file.path);
    }
    std::sort(widths.begin(), widths.end());
    // The picture 3000 pixels wide comes down to 2560, while the one of 800 is not enlarged.
    EXPECT_EQ(widths, (QList<int>{800, 2560}));
}

} // namespace
