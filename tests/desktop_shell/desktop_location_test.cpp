// The route path is the whole layout state: every form of the path, the percent-decoding of its
// segments, and where leaving a detail goes.
#include "app/desktop_shell/desktop_location.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Leaves section at its default, so rows such as "/history" and "/dialer" also pin that parse()
// gives that same default section for the calls views.
DesktopLocation calls(DesktopCallsView view = DesktopCallsView::history)
{
    DesktopLocation l;
    l.callsView = view;
    return l;
}

DesktopLocation chat()
{
    DesktopLocation l;
    l.section = DesktopSection::chat;
    return l;
}

DesktopLocation files()
{
    DesktopLocation l;
    l.section = DesktopSection::files;
    return l;
}

// The flags are set independently, but the table below expects add together with transfer:
// "/call/add" parses to both, "/call/transfer" to the first alone.
DesktopLocation call(bool transfer = false, bool add = false)
{
    DesktopLocation l;
    l.section = DesktopSection::call;
    l.transfer = transfer;
    l.addCall = add;
    return l;
}

// Takes the location by value, so change edits a private copy and a row states just the fields
// that differ from the plain section.
DesktopLocation with(DesktopLocation l, const std::function<void(DesktopLocation &)> &change)
{
    change(l);
    return l;
}

} // namespace

// Pins the fallbacks along with the normal forms. An empty or unknown path becomes the call
// history, surplus segments are dropped ("/history/anything"), and an incomplete detail falls back
// to what is complete: "/files/space" has no id and gives the plain files section. Under "/call",
// an unknown second segment counts as transfer.
TEST(DesktopLocation, ParsesEveryFormOfThePath)
{
    const std::pair<const char *, DesktopLocation> rows[] = {
        {"", calls()},
        {"/", calls()},
        {"/history", calls()},
        {"/history/anything", calls()},
        {"/nowhere", calls()},
        {"/History", calls()}, // compared exactly
        {"/dialer", calls(DesktopCallsView::dialer)},
        {"/conferences", calls(DesktopCallsView::conferences)},
        {"/voicemail", calls(DesktopCallsView::voicemail)},
        {"/queues", calls(DesktopCallsView::queues)},
        {"/chat", chat()},
        {"/chat/c", chat()},
        {"/chat/x/a1", chat()},
        {"/chat/c/a1", with(chat(), [](auto &l) { l.conversationId = "a1"; })},
        {"/chat/c/a1/thread", with(chat(), [](auto &l) { l.conversationId = "a1"; })},
        {"/chat/c/a1/thread/r7", with(chat(),
                                      [](auto &l) {
                                          // A thread needs its root id. The row above stops at
                                          // "/thread" and so opens the conversation without one.
                                          l.conversationId = "a1";
                                          l.threadRootId = "r7";
                                      })},
        {"/chat/c/a1/details", with(chat(),
                                    [](auto &l) {
                                        // Details is a flag beside the conversation id, not a
                                        // replacement for it, so both must be set.
                                        l.conversationId = "a1";
                                        l.details = true;
                                    })},
        {"/chat/c/a/details/x", with(chat(),
                                     [](auto &l) {
                                         // The extra "x" after details changes nothing.
                                         l.conversationId = "a";
                                         l.details = true;
                                     })},
        {"/chat/new-group", with(chat(), [](auto &l) { l.newGroup = true; })},
        {"/chat/search", with(chat(), [](auto &l) { l.search = true; })},
        {"/files", files()},
        {"/files/space", files()},
        {"/files/space/s1", with(files(), [](auto &l) { l.spaceId = "s1"; })},
        {"/files/space/s1?folder=f9", with(files(),
                                           [](auto &l) {
                                               // The folder comes from the query and is kept when
                                               // the path names a space; the "/files?folder=f9",
                                               // "/history?folder=f9" and "/chat/c/a1?folder=f9"
                                               // rows drop it.
                                               l.spaceId = "s1";
                                               l.folder = "f9";
                                           })},
        {"/files/space/s1/trash?folder=f9", with(files(),
                                                 [](auto &l) {
                                                     // Trash and folder can both be set; the trash
                                                     // segment does not clear the query value.
                                                     l.spaceId = "s1";
                                                     l.folder = "f9";
                                                     l.trash = true;
                                                 })},
        {"/files?folder=f9", files()},
        {"/history?folder=f9", calls()},
        {"/chat/c/a1?folder=f9", with(chat(), [](auto &l) { l.conversationId = "a1"; })},
        {"/contacts", with(calls(), [](auto &l) { l.section = DesktopSection::contacts; })},
        {"/account", with(calls(), [](auto &l) { l.section = DesktopSection::settings; })},
        {"/account/x", with(calls(), [](auto &l) { l.section = DesktopSection::settings; })},
        {"/call", call()},
        {"/call/transfer", call(true)},
        {"/call/add", call(true, true)},
        {"/call/other", call(true)},
    };
    // One assertion serves the whole table, so the path is streamed to tell which row failed.
    for (const auto &[path, expected] : rows)
        EXPECT_EQ(DesktopLocation::parse(QString::fromUtf8(path)), expected) << path;
}

// Splitting has to come before decoding. Decoded first, "/chat/c/a%2Fb/details" would become five
// segments, giving the id "a" followed by "b" instead of "details".
TEST(DesktopLocation, DecodesEachSegmentOnItsOwn)
{
    // An id holding an encoded slash stays one segment.
    const DesktopLocation slash = DesktopLocation::parse(QStringLiteral("/chat/c/a%2Fb/details"));
    EXPECT_EQ(slash.conversationId, QStringLiteral("a/b"));
    EXPECT_TRUE(slash.details);
    // Percent-decoding yields UTF-8 bytes: %C3%B3 is one letter, ó, and %C5%BC is ż.
    EXPECT_EQ(DesktopLocation::parse(QStringLiteral("/chat/c/r%C3%B3%C5%BCa")).conversationId,
              QStringLiteral("róża"));
    const DesktopLocation folder =
        DesktopLocation::parse(QStringLiteral("/files/space/s%201?folder=f%2F9"));
    EXPECT_EQ(folder.spaceId, QStringLiteral("s 1"));
    // The query value is decoded as well, so a folder id may contain a slash without being cut.
    EXPECT_EQ(folder.folder, QStringLiteral("f/9"));
    // An encoded segment name is compared after decoding.
    EXPECT_EQ(DesktopLocation::parse(QStringLiteral("/%63hat")).section, DesktopSection::chat);
}

// Leaving goes up one level at a time: trash to its space, the space to "/files"; thread or
// details to the conversation, the conversation to "/chat". A route that is already a list, such
// as "/files" or "/contacts", returns itself, and the other calls views return to the history.
TEST(DesktopLocation, ListRouteClosesTheOpenDetail)
{
    // The folder is not carried along: trash with folder=f9 leads to the bare space, and a space
    // with an open folder leads straight to "/files", not to the top of the space.
    const std::pair<const char *, const char *> rows[] = {
        {"/chat/c/a1/details", "/chat/c/a1"},
        {"/chat/c/a1/thread/r7", "/chat/c/a1"},
        {"/chat/c/a1", "/chat"},
        {"/chat/new-group", "/chat"},
        {"/chat/search", "/chat"},
        {"/files/space/s1?folder=f9", "/files"},
        {"/files/space/s1/trash", "/files/space/s1"},
        {"/files/space/s1/trash?folder=f9", "/files/space/s1"},
        {"/files", "/files"},
        {"/voicemail", "/history"},
        {"/dialer", "/history"},
        {"/contacts", "/contacts"},
        {"/account/x", "/account"},
        {"/call/transfer", "/call"},
        {"", "/history"},
    };
    for (const auto &[path, route] : rows)
        EXPECT_EQ(DesktopLocation::parse(QString::fromUtf8(path)).listRoute(),
                  QString::fromUtf8(route))
            << path;
}
