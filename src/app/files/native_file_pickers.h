#pragma once

#include "features/files/file_pickers.h"
#include "runtime/providers/provider_container.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QFileDialog;

namespace halvestra {

// The pickers over Qt's file dialog, opened without a nested event loop and awaited. The photo
// chooser shows images only; for a message the app scales each one itself (at most 2,560 px
// wide, JPEG at quality 85) into its private temporary folder.
class NativeFilePickers final : public FilePickers
{
public:
    // The dialogs open over the parent (none: a window of their own).
    explicit NativeFilePickers(QWidget *parent = nullptr);

    QCoro::Task<QList<PickedFile>> files() override;
    QCoro::Task<QList<PickedFile>> photos(bool forMessage = false) override;

private:
    QCoro::Task<QStringList> choose(bool imagesOnly);

    QPointer<QWidget> m_parent;
};

extern const Provider<std::shared_ptr<FilePickers>> filePickersProvider;

} // namespace halvestra
