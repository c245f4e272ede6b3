#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace halvestra {

class PbxOverlayRoute;
struct PbxTheme;

// Every component of the design system laid out in one theme, for people to look at.
class PbxGalleryPage : public QWidget
{
    Q_OBJECT
public:
    explicit PbxGalleryPage(const PbxTheme &theme, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The light and the dark page side by side.
class PbxGallery : public QWidget
{
    Q_OBJECT
public:
    explicit PbxGallery(QWidget *parent = nullptr);
};

// Writes gallery-light.png, gallery-dark.png and gallery.png into a folder; false on failure.
bool writePbxGalleryScreenshots(const QString &folder);

// One dialog of the screenshots while it is open: "confirm", "options", "actions" or "text".
struct PbxDialogShot
{
    QString form;
    bool phone = false;
    PbxOverlayRoute *route = nullptr;
};
using PbxDialogInspector = std::function<void(const PbxDialogShot &)>;

// Writes dialogs-{light,dark}-{desktop,phone}.png: the confirmation, the option list, the action
// list, the text dialog and a snack, each over a page of the theme. The inspector, when given,
// sees each dialog on screen before it is closed.
bool writePbxDialogScreenshots(const QString &folder, const PbxDialogInspector &inspect = {});

} // namespace halvestra
