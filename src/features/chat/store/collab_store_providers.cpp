/*
 * Makes the SQLite-backed cache, after checking that Qt has the driver, so its absence shows here
 * and not at the first read.
 */
#include "features/chat/store/collab_store_providers.h"

#include "features/chat/store/sqlite_collab_store.h"

#include <QSqlDatabase>

#include <stdexcept>

namespace halvestra {

const Provider<std::shared_ptr<CollabStore>>
    collabStoreProvider([](Ref &) -> std::shared_ptr<CollabStore> {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
            throw std::logic_error("no SQLite driver for the collaboration cache");
        return std::make_shared<SqliteCollabStore>();
    });

} // namespace halvestra
