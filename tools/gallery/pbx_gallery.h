#pragma once

#include <QWidget>

namespace halvestra {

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

// Writes dialogs-{light,dark}-{desktop,phone}.png: the confirmation, the option list, the action
// list, the text dialog and a snack, each over a page of the theme.
bool writePbxDialogScreenshots(const QString &folder);

} // namespace halvestra
