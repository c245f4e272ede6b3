/*
 * Prepares fonts and style, then either saves both sets of screenshots and returns, or shows the
 * gallery in one scrolling window.
 */
#include "design/pbx_style.h"
#include "design/pbx_text_style.h"
#include "gallery/pbx_gallery.h"

#include <QApplication>
#include <QScrollArea>
#include <QTextStream>

// Shows the component gallery in both themes; with --screenshots DIR it writes PNGs and exits.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    halvestra::loadPbxFonts();
    halvestra::installPbxStyle();
    const QStringList args = QApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--screenshots"));
    if (at >= 0) {
        const QString folder = at + 1 < args.size() ? args.at(at + 1) : QStringLiteral(".");
        // The dialogs are skipped once the gallery pages fail, and either failure gives exit code
        // 1.
        const bool ok = halvestra::writePbxGalleryScreenshots(folder) &&
                        halvestra::writePbxDialogScreenshots(folder);
        QTextStream(stdout) << (ok ? "written to " : "failed: ") << folder << '\n';
        return ok ? 0 : 1;
    }
    QScrollArea area;
    area.setWidget(new halvestra::PbxGallery);
    area.setWidgetResizable(true);
    // Two pages of at least 944 pixels need 1888, so this window scrolls sideways.
    area.resize(1500, 950);
    area.setWindowTitle(QStringLiteral("Halvestra design gallery"));
    area.show();
    return QApplication::exec();
}
