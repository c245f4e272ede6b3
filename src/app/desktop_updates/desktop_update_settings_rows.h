#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace halvestra {

class ProviderContainer;

// The version row of the settings' "App updates" group: the version, what the last check
// said, and "Check for updates" or, with an update pending, "Update". The settings screen
// gives the row builder, so the row looks like its others.
class DesktopUpdateSettingsRows : public QWidget
{
    Q_OBJECT
public:
    using RowBuilder =
        std::function<QWidget *(const QString &title, const std::optional<QString> &body,
                                QWidget *trailing, QWidget *parent)>;

    DesktopUpdateSettingsRows(ProviderContainer &container, RowBuilder rowBuilder,
                              QWidget *parent = nullptr);

private:
    void render();

    ProviderContainer &m_container;
    RowBuilder m_rowBuilder;
    QVBoxLayout *m_column;
    QWidget *m_row = nullptr;
};

} // namespace halvestra
