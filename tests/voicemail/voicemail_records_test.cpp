/*
 * Checks how the voicemail list is read from JSON and what the state derives from it. The reading
 * tests start from one valid list with a single mailbox and a single message; `editFirst` changes
 * one element of it, so a refused case differs from an accepted list in just one place. The state
 * test builds its messages by hand and needs no JSON.
 */
#include "features/voicemail/voicemail_records.h"
#include "features/voicemail/voicemail_state.h"
#include "runtime/format_exception.h"

#include "support/fake_pbx/fake_pbx_voicemail.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

using namespace halvestra;

namespace {

// The missing caller name and the fractional 12.9 s are there on purpose: the reading test expects
// an empty name and a duration cut to 12.
QJsonObject listJson()
{
    return QJsonObject{
        {"mailboxes", QJsonArray{FakePbxVoicemail::mailbox("m-1", "Anna", "101", true)}},
        {"items", QJsonArray{FakePbxVoicemail::message("v-1", "m-1", std::nullopt, "600100200",
                                                       "2026-03-02T08:30:00Z", 12.9, false)}}};
}

// Changes one member of the first element of an array of the list.
QJsonObject editFirst(const QString &array, const std::function<void(QJsonObject &)> &edit)
{
    // Qt's JSON values are copies, so the edited element goes back into the array and the array
    // back into the list. The named array must exist and hold an element, as `replace` needs a
    // valid index.
    QJsonObject list = listJson();
    QJsonArray elements = list.value(array).toArray();
    QJsonObject first = elements.at(0).toObject();
    edit(first);
    elements.replace(0, first);
    list.insert(array, elements);
    return list;
}

} // namespace

TEST(VoicemailRecordsTest, ReadsTheListWithItsDefaults)
{
    const VoicemailList list = VoicemailList::fromJson(listJson());
    ASSERT_EQ(list.items.size(), 1);
    const VoicemailMessage &message = list.items.first();
    EXPECT_EQ(message.durationSeconds, 12); // 12.9 truncated
    EXPECT_FALSE(message.callerName);
    EXPECT_EQ(message.callerNumber, QString("600100200"));
    EXPECT_TRUE(message.actionsAvailable);
    EXPECT_EQ(message.createdAt, QDateTime(QDate(2026, 3, 2), QTime(8, 30), Qt::UTC));
    EXPECT_FALSE(list.mailboxes.first().unavailable);
    EXPECT_FALSE(list.contentFrom);
    // `withHeard` returns a changed copy and leaves the message alone. Setting the flag and taking
    // it back gives an equal message, so no other compared field is touched.
    EXPECT_TRUE(message.withHeard(true).heard);
    EXPECT_EQ(message.withHeard(true).withHeard(false), message);
}

TEST(VoicemailRecordsTest, RefusesWhatIsMissingOrMistyped)
{
    // The values are `QJsonValue` so that a root that is not an object, here an array, can stand
    // beside the edited lists.
    const std::vector<std::pair<const char *, QJsonValue>> refused{
        {"not an object", QJsonArray{}},
        {"no unread", editFirst("mailboxes", [](QJsonObject &o) { o.remove("unread"); })},
        {"no total", editFirst("mailboxes", [](QJsonObject &o) { o.remove("total"); })},
        {"unread as text", editFirst("mailboxes", [](QJsonObject &o) { o["unread"] = "1"; })},
        {"own missing", editFirst("mailboxes", [](QJsonObject &o) { o.remove("own"); })},
        {"heard missing", editFirst("items", [](QJsonObject &o) { o.remove("heard"); })},
        {"duration as text",
         editFirst("items", [](QJsonObject &o) { o["durationSeconds"] = "12"; })},
        {"bad time", editFirst("items", [](QJsonObject &o) { o["createdAt"] = "yesterday"; })},
        {"number not text", editFirst("items", [](QJsonObject &o) { o["callerNumber"] = 101; })},
        {"actions as text",
         editFirst("items", [](QJsonObject &o) { o["actionsAvailable"] = "no"; })},
        {"element not an object",
         QJsonObject{{"mailboxes", QJsonArray{1}}, {"items", QJsonArray{}}}},
        {"items missing", QJsonObject{{"mailboxes", QJsonArray{}}}},
    };
    for (const auto &[what, json] : refused)
        EXPECT_THROW(VoicemailList::fromJson(json), FormatException) << what;

    // Null stands for absent where a key is optional.
    const VoicemailList nulls = VoicemailList::fromJson(editFirst("items", [](QJsonObject &o) {
        // Null reads as absent and so as true, whereas the text "no" in the same key is refused
        // above.
        o["actionsAvailable"] = QJsonValue::Null;
        o["callerName"] = QJsonValue::Null;
    }));
    EXPECT_TRUE(nulls.items.first().actionsAvailable);
    EXPECT_FALSE(nulls.items.first().callerName);
}

TEST(VoicemailStateTest, VisibleAndUnreadCounts)
{
    // Before a list has arrived, the state shows nothing and counts zero.
    VoicemailState state;
    EXPECT_TRUE(state.visible().isEmpty());
    EXPECT_EQ(state.unread(), 0);
    VoicemailList list;
    // Sets just the three fields that the filter and the counts of this test depend on.
    const auto message = [](const QString &id, const QString &box, bool heard) {
        VoicemailMessage m;
        m.id = id;
        m.mailboxId = box;
        m.heard = heard;
        return m;
    };
    // With d hidden, a and c remain unread, which makes 2 in all and 1 in "sales"; b is heard and
    // never counts.
    list.items = {message("a", "own", false), message("b", "own", true),
                  message("c", "sales", false), message("d", "sales", false)};
    state.list = list;
    state.hidden = {"d"};
    EXPECT_EQ(state.unread(), 2); // neither heard nor hidden
    EXPECT_EQ(state.unreadIn(QString("sales")), 1);
    // The filter narrows `visible()` to a and b, the heard one included, while `unread()` still
    // counts c in the other mailbox.
    state.mailboxId = "own";
    EXPECT_EQ(state.unread(), 2); // the filter does not count
    QStringList ids;
    for (const VoicemailMessage &m : state.visible())
        ids << m.id;
    EXPECT_EQ(ids, (QStringList{"a", "b"}));
}
