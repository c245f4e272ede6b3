#pragma once

#include "features/files/file_records.h"

#include <QWidget>

#include <functional>

namespace halvestra {

class ProviderContainer;

// One node of a folder or of the trash: its square, its name over its details, an optional
// trailing button and, when a menu is given, the more-actions button. The square and the texts
// are one node for assistive technology, a button when the row opens. The parent must already
// sit below a localisation scope.
class NodeRow : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> open;
        std::function<void()> menu;
        // The trailing button's label, spoken label and action.
        QString trailingLabel;
        QString trailingSpoken;
        std::function<void()> trailing;
    };

    static constexpr int height = 68;

    NodeRow(ProviderContainer &container, const FileNode &node, Actions actions,
            QWidget *parent = nullptr);

    // "Folder, <name>, <details>" or "File, <name>, <details>".
    QString label() const { return m_label; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    std::function<void()> m_open;
};

} // namespace halvestra
