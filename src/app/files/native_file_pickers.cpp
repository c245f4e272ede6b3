/*
 * Lets the user pick files or photos through Qt's file dialog and returns them with name, size and
 * MIME type. Both public pickers await choose() for the paths and then describe each path. Photos
 * meant for a message are first re-encoded into a private folder, so their entries point at the
 * copy instead of the chosen file. A cancelled dialog gives an empty list, while a failed
 * re-encoding throws.
 */
#include "app/files/native_file_pickers.h"

#include "app/app_host.h"
#include "channels/method_channel.h"
#include "features/files/file_names.h"
#include "platform/private_folder/private_folder.h"

#include <QCoroSignal>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QUuid>

namespace halvestra {

namespace {

constexpr int messageMaxWidth = 2560;
constexpr int messageQuality = 85;

// Name and size are read from the path at this moment, so a scaled copy must be completely written
// before it is passed in.
PickedFile pickedAt(const QString &path, const QString &mime)
{
    const QFileInfo file(path);
    return PickedFile{path, file.fileName(), file.size(), mime};
}

// The image as a message carries it: a JPEG no wider than 2,560 px in the private temporary
// folder. A platform failure when it cannot be read or written.
QString scaledForMessage(const QString &path)
{
    QImageReader reader(path);
    // Applies the stored orientation before the width is measured. A 4000x3000 photo marked as
    // turned by 90 degrees is read as 3000x4000 and then scaled to 2560x3413.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        throw PlatformException(QStringLiteral("PICKER_FAILED"),
                                QStringLiteral("the picked image cannot be read"));
    // Only the width is limited, and narrower images keep their size, though they are still
    // re-encoded as JPEG.
    if (image.width() > messageMaxWidth)
        image = image.scaledToWidth(messageMaxWidth, Qt::SmoothTransformation);
    const QString folder = privateTempFolder();
    if (!ensurePrivateFolder(folder))
        throw PlatformException(QStringLiteral("PICKER_FAILED"),
                                QStringLiteral("no private temporary folder"));
    // A fresh UUID keeps photos with the same original name from overwriting each other.
    const QString target =
        folder + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".jpg");
    QImageWriter writer(target, "jpeg");
    writer.setQuality(messageQuality);
    // JPEG has no transparency, so the image is converted to a format without an alpha channel
    // first.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32)))
        throw PlatformException(QStringLiteral("PICKER_FAILED"),
                                QStringLiteral("the scaled image cannot be written"));
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

} // namespace

NativeFilePickers::NativeFilePickers(QWidget *parent)
    : m_parent(parent)
{}

QCoro::Task<QStringList> NativeFilePickers::choose(bool imagesOnly)
{
    auto *dialog = new QFileDialog(m_parent.data());
    dialog->setFileMode(QFileDialog::ExistingFiles);
    if (imagesOnly)
        dialog->setMimeTypeFilters({QStringLiteral("image/jpeg"), QStringLiteral("image/png"),
                                    QStringLiteral("image/gif"), QStringLiteral("image/webp"),
                                    QStringLiteral("image/heic")});
    const QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QFileDialog::finished);
    // The parent window may have taken the dialog with it meanwhile.
    if (!guard)
        co_return QStringList();
    const QStringList chosen =
        result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    // Deletion waits for the event loop, because this code may be resumed from within the dialog's
    // own finished signal.
    dialog->deleteLater();
    co_return chosen;
}

QCoro::Task<QList<PickedFile>> NativeFilePickers::files()
{
    auto choosing = choose(false);
    const QStringList paths = co_await std::move(choosing);
    QList<PickedFile> picked;
    for (const QString &path : paths)
        picked << pickedAt(path, mimeTypeForName(QFileInfo(path).fileName()));
    co_return picked;
}

QCoro::Task<QList<PickedFile>> NativeFilePickers::photos(bool forMessage)
{
    auto choosing = choose(true);
    const QStringList paths = co_await std::move(choosing);
    QList<PickedFile> picked;
    for (const QString &path : paths) {
        // The MIME type follows the final name, so a PNG scaled for a message is reported by its
        // .jpg name. If one image fails, the exception ends the whole call and no partial list is
        // returned.
        const QString local = forMessage ? scaledForMessage(path) : path;
        picked << pickedAt(local, mimeTypeForName(QFileInfo(local).fileName()));
    }
    co_return picked;
}

const Provider<std::shared_ptr<FilePickers>> filePickersProvider([](Ref &) {
    return std::static_pointer_cast<FilePickers>(
        std::make_shared<NativeFilePickers>(AppHost::mainWindow()));
});

} // namespace halvestra
