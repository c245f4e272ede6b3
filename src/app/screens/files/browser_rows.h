#pragma once

#include "features/files/file_records.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace halvestra {

class AppLocalizations;
class ProviderContainer;

// A row of a picker that leads somewhere: its icon, title and subtitle on one line, a chevron.
// One button for assistive technology, labelled with the title.
class BrowserRow : public QAbstractButton
{
    Q_OBJECT
public:
    BrowserRow(char32_t glyph, const QString &title, const std::optional<QString> &subtitle,
               std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A node of the file picker: its square, name and details, then a chevron for a folder or the
// tick mark of a file (`selected` none for folders). A ticked row takes the selected colours.
class FileRow : public QAbstractButton
{
    Q_OBJECT
public:
    FileRow(ProviderContainer &container, const AppLocalizations &l10n, const FileNode &node,
            std::optional<bool> selected, std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected;
};

} // namespace halvestra
