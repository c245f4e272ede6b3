/*
 * Feeds JSON snippets to the readers of nodes, spaces, pages and upload data and checks the
 * records that come out. Text is parsed to a QJsonValue first, so the readers see the same types
 * as with a real reply. The tests pin down where reading is lenient, with defaults for absent or
 * unknown values, and where it throws FormatException because a required key is missing or a value
 * has the wrong type.
 */
#include "features/files/file_records.h"
#include "runtime/format_exception.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace halvestra;

namespace {

// The text is wrapped in an array so that any JSON value can stand at the top. Malformed text
// leaves the array empty and gives an undefined value.
QJsonValue parsed(const char *json)
{
    const QByteArray wrapped = QByteArray("[") + json + "]";
    return QJsonDocument::fromJson(wrapped).array().at(0);
}

const char *fullNode = R"({"id":"n1","spaceId":"s1","kind":"folder","name":"Plans",
    "sizeBytes":null,"mime":null,"version":4,"hasThumbnail":true,"createdByName":"Ola",
    "updatedAt":"2026-03-02T08:00:00.250Z","parentId":"p1","trashedAt":"2026-03-03T08:00:00Z"})";

// The extra members go right before the closing brace, so they have to bring their own leading
// comma. An empty string gives the minimal node.
QString withNode(const char *members)
{
    return QStringLiteral(R"({"id":"n1","spaceId":"s1","name":"a.txt",
        "updatedAt":"2026-03-02T08:00:00Z"%1})")
        .arg(QLatin1String(members));
}

TEST(FileRecords, ANodeReadsEveryField)
{
    const FileNode node = readNode(parsed(fullNode));
    EXPECT_EQ(node.id, "n1");
    EXPECT_EQ(node.spaceId, "s1");
    EXPECT_EQ(node.kind, NodeKind::folder);
    EXPECT_EQ(node.name, "Plans");
    // An explicit null is accepted here and reads as no value, not as 0.
    EXPECT_EQ(node.sizeBytes, std::nullopt);
    EXPECT_EQ(node.mime, std::nullopt);
    EXPECT_EQ(node.version, 4);
    EXPECT_TRUE(node.hasThumbnail);
    EXPECT_EQ(node.createdByName, "Ola");
    // The fraction of a second has to survive: a reader that cut the time to whole seconds would
    // lose the 250 ms.
    EXPECT_EQ(node.updatedAt, QDateTime::fromString("2026-03-02T08:00:00.250Z", Qt::ISODateWithMs));
}

struct NodeCase
{
    const char *name;
    const char *extra; // members added to a minimal node
    bool valid;
    // Left empty where it is enough that the node reads without an exception.
    std::function<void(const FileNode &)> check = {};
};

TEST(FileRecords, NodeEdgeCases)
{
    // Fractions are cut toward zero, so 41.9 gives 41. The largest 64-bit size has to come through
    // exactly, which a detour over double would break by rounding it up to 2^63. A parent or trash
    // time of the wrong form makes the whole node fail.
    const NodeCase cases[] = {
        {"defaults", "", true,
         [](const FileNode &n) {
             EXPECT_EQ(n.version, 0);
             EXPECT_FALSE(n.hasThumbnail);
             EXPECT_EQ(n.createdByName, "");
             EXPECT_EQ(n.kind, NodeKind::file);
         }},
        {"an unknown kind is a file", R"(,"kind":"link")", true,
         [](const FileNode &n) { EXPECT_EQ(n.kind, NodeKind::file); }},
        {"a fraction is cut", R"(,"sizeBytes":41.9,"version":2.7)", true,
         [](const FileNode &n) {
             EXPECT_EQ(n.sizeBytes, 41);
             EXPECT_EQ(n.version, 2);
         }},
        {"the largest 64-bit size", R"(,"sizeBytes":9223372036854775807)", true,
         [](const FileNode &n) { EXPECT_EQ(n.sizeBytes, std::numeric_limits<qint64>::max()); }},
        {"2^63 does not fit", R"(,"sizeBytes":9223372036854775808)", false},
        {"a huge version", R"(,"version":1e300)", false},
        {"a null parent", R"(,"parentId":null)", true},
        {"a parent that is a number", R"(,"parentId":7)", false},
        {"a bad trash time", R"(,"trashedAt":"yesterday")", false},
        {"a size as text", R"(,"sizeBytes":"12")", false},
        {"a thumbnail flag as text", R"(,"hasThumbnail":"yes")", false},
        {"null optional texts", R"(,"mime":null,"createdByName":null)", true,
         [](const FileNode &n) {
             EXPECT_EQ(n.mime, std::nullopt);
             EXPECT_EQ(n.createdByName, "");
         }},
    };
    for (const NodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonValue json = parsed(withNode(c.extra).toUtf8().constData());
        if (!c.valid) {
            EXPECT_THROW(readNode(json), FormatException);
            // A node that was refused leaves nothing to look at.
            continue;
        }
        const FileNode node = readNode(json);
        if (c.check)
            c.check(node);
    }
}

TEST(FileRecords, RequiredNodeKeysAndShapes)
{
    for (const char *missing : {"id", "spaceId", "name", "updatedAt"}) {
        SCOPED_TRACE(missing);
        // Starts from the full node and takes out one key at a time, so the missing key is the
        // only possible cause of the exception.
        QJsonObject node = parsed(fullNode).toObject();
        node.remove(QLatin1String(missing));
        EXPECT_THROW(readNode(node), FormatException);
    }
    // Written as try and catch because the message is checked too, which EXPECT_THROW can't do.
    try {
        readNode(parsed("[1]"));
        FAIL() << "an array is no node";
    } catch (const FormatException &error) {
        EXPECT_EQ(error.message(), "Expected a JSON object.");
    }
}

TEST(FileRecords, SpaceLists)
{
    const char *space = R"({"id":"s1","kind":"shared_number","title":"Desk","numberLabel":"200",
        "usedBytes":10,"quotaBytes":20.5,"state":"awaiting_handover"})";
    // The list may come as a bare array or inside an object under "items". Both forms must give
    // equal records.
    const QList<FileSpace> bare = readSpaces(parsed((QByteArray("[") + space + "]").constData()));
    const QList<FileSpace> wrapped =
        readSpaces(parsed((QByteArray(R"({"items":[)") + space + "]}").constData()));
    ASSERT_EQ(bare.size(), 1);
    EXPECT_EQ(bare, wrapped);
    EXPECT_EQ(bare.first().kind, SpaceKind::sharedNumber);
    EXPECT_EQ(bare.first().numberLabel, "200");
    // Byte counts with a fraction are cut as well: 20.5 reads as 20.
    EXPECT_EQ(bare.first().quotaBytes, 20);
    EXPECT_EQ(bare.first().state, SpaceState::awaitingHandover);

    // An object without "items" is an error and not an empty list, so a wrong reply can't pass for
    // having no spaces.
    EXPECT_THROW(readSpaces(parsed(R"({"spaces":[]})")), FormatException);
    // Unknown words for kind and state don't fail the list. They fall back to personal and active.
    const FileSpace team = readSpaces(parsed(R"([{"id":"s","kind":"team","title":"T",
        "usedBytes":0,"quotaBytes":0,"state":"gone"}])"))
                               .first();
    EXPECT_EQ(team.kind, SpaceKind::personal);
    EXPECT_EQ(team.state, SpaceState::active);
    for (const char *missing : {"id", "title", "usedBytes", "quotaBytes"}) {
        SCOPED_TRACE(missing);
        // A fresh copy for each key, so that the keys removed in earlier rounds are back.
        QJsonObject object = parsed(space).toObject();
        object.remove(QLatin1String(missing));
        EXPECT_THROW(FileSpace::fromJson(object), FormatException);
    }
}

TEST(FileRecords, PagesTicketsAndChunks)
{
    // Without breadcrumbs the list is empty, and without a cursor there is no next page to ask
    // for.
    const NodePage last = NodePage::fromJson(parsed(R"({"items":[]})"));
    EXPECT_TRUE(last.breadcrumbs.isEmpty());
    EXPECT_EQ(last.nextCursor, std::nullopt);
    const NodePage page = NodePage::fromJson(parsed(
        R"({"items":[],"breadcrumbs":[{"id":"a","name":"A"},{"id":"b","name":"B"}],"nextCursor":"c2"})"));
    EXPECT_EQ(page.breadcrumbs, (QList<Breadcrumb>{{"a", "A"}, {"b", "B"}}));
    EXPECT_EQ(page.nextCursor, "c2");
    // Only "items" is required on a page, but a breadcrumb that is present must be complete: one
    // without a name fails the whole page.
    EXPECT_THROW(NodePage::fromJson(parsed(R"({"breadcrumbs":[]})")), FormatException);
    EXPECT_THROW(NodePage::fromJson(parsed(R"({"items":[],"breadcrumbs":[{"id":"a"}]})")),
                 FormatException);

    EXPECT_EQ(UploadTicket::fromJson(parsed(R"({"uploadId":"u","chunkBytes":8,"chunkCount":3})")),
              (UploadTicket{"u", 8, 3}));
    // All three numbers and texts of a ticket are needed; here the chunk count is missing.
    EXPECT_THROW(UploadTicket::fromJson(parsed(R"({"uploadId":"u","chunkBytes":8})")),
                 FormatException);

    // The result is a set, so a chunk reported twice counts once: 0, 2, 2 becomes 0 and 2.
    EXPECT_EQ(readReceivedChunks(parsed(R"({"receivedChunks":[0,2,2]})")),
              (std::set<qint64>{0, 2}));
    EXPECT_THROW(readReceivedChunks(parsed(R"({})")), FormatException);
    // A number written as text is refused, not converted.
    EXPECT_THROW(readReceivedChunks(parsed(R"({"receivedChunks":["1"]})")), FormatException);
}

} // namespace
