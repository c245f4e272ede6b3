#pragma once

#include "features/files/file_records.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace halvestra {

class FolderListing;
class Notice;
class ProviderContainer;

// What has been moved to the trash in one space, each node with "Restore", under how long the
// PBX keeps it.
class TrashScreen : public QWidget
{
    Q_OBJECT
public:
    TrashScreen(ProviderContainer &container, QString spaceId, QWidget *parent = nullptr);

    // The bar's height: taller on a desktop system than on a phone.
    static int barHeight(bool desktop) { return desktop ? 64 : 44; }
    // The sentence under the title: how long the PBX keeps what is in the trash.
    QString retention() const { return m_retention; }
    FolderListing *listing() const { return m_listing; }
    // The notice over rows that stayed from an earlier load, while one is shown.
    Notice *notice() const { return m_notice; }

private:
    void showRetention(std::optional<qint64> days);
    static QCoro::Task<void> restore(QPointer<TrashScreen> self, FileNode node);

    ProviderContainer &m_container;
    QString m_spaceId;
    QWidget *m_introSlot;
    QString m_retention;
    Notice *m_notice;
    FolderListing *m_listing;
};

} // namespace halvestra
