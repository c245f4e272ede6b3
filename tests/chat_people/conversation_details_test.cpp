// The conversation details screen over the real chat against the fake PBX: the header's facts
// from the live people, the call row, the members with their roles, a change fetching the
// members again, and a conversation the user left turning into the gone view.
#include "conversation/conversation_fixture.h"

#include "app/screens/chat/conversation_details_screen.h"
#include "design/name_and_number.h"
#include "design/pbx_list_row.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_presence_controller.h"
#include "features/chat/conversation_members.h"
#include "l10n/app_localizations.h"

#include "support/wait_until.h"

#include <QJsonArray>

using namespace halvestra;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Holds one top-level window in which the screens are created. Its theme and English texts are set
// before a screen exists, and the tests compare against those English sentences. As a member of
// this class the window is destroyed before the members of the base fixture, and the screens still
// in it go with it.
class ConversationDetailsTest : public ConversationFixture
{
protected:
    ConversationDetailsTest()
    {
        window.resize(700, 800);
        setPbxTheme(&window, PbxTheme::light());
        setLocalizationScope(&window, lookupAppLocalizations(u"en"));
    }
    // The number is the exact total and includes the two conversations that exist without the
    // test's own, so one added group means start(3). The tests add theirs to the fake before
    // calling this.
    void start(int conversations)
    {
        signedIn();
        ASSERT_TRUE(waitUntil(
            [&] { return chatController()->state().conversations.size() == conversations; }, 20s));
    }
    // The window owns the screen. A test that opens several deletes one before it opens the next.
    ConversationDetailsScreen *open(const QString &id)
    {
        auto *screen = new ConversationDetailsScreen(app.container(), id, &window);
        screen->resize(700, 800);
        window.show();
        screen->show();
        return screen;
    }
    // A text that is missing, hidden or empty gives the same result, since a null QString equals
    // an empty one; the case without a number relies on that. isVisibleTo() also takes hidden
    // parents below root into account.
    static QString shown(QWidget *root, const QString &name)
    {
        for (PbxText *text : root->findChildren<PbxText *>(name))
            if (text->isVisibleTo(root))
                return text->text();
        return {};
    }
    // Searches below root only, so passing a member row answers for that row alone.
    static QList<QWidget *> visible(QWidget *root, const QString &name)
    {
        QList<QWidget *> found;
        for (QWidget *w : root->findChildren<QWidget *>(name))
            if (w->isVisibleTo(root))
                found << w;
        return found;
    }
    // A null value removes the key and another value sets it, so a test can express a missing
    // field. toObject() gives a copy, hence the replace at the end. An id that is not in the list
    // changes nothing.
    void setPerson(const QString &id, const QJsonObject &changes)
    {
        for (qsizetype i = 0; i < chat.people.size(); ++i) {
            QJsonObject person = chat.people.at(i).toObject();
            if (person.value(u"id"_s).toString() != id)
                continue;
            for (auto it = changes.begin(); it != changes.end(); ++it)
                if (it.value().isNull())
                    person.remove(it.key());
                else
                    person.insert(it.key(), it.value());
            chat.people.replace(i, person);
        }
    }

    QWidget window;
};

// With a subscriber number the header shows 5102, not the 102 given to addPerson. Without it 102
// is used. With neither, the subtitle is empty and there is no call row. A departed peer keeps the
// number in the subtitle but loses the call row.
TEST_F(ConversationDetailsTest, TheDirectHeaderAndCallRowFollowThePeer)
{
    struct Case
    {
        QJsonObject person;
        bool departed;
        QString subtitle;
        bool call;
    };
    const QList<Case> cases{
        {{{u"subscriberNumber"_s, u"5102"_s}, {u"departmentName"_s, u"Sales"_s}},
         false,
         u"Number 5102, Sales"_s,
         true},
        {{{u"subscriberNumber"_s, QJsonValue()}}, false, u"Number 102"_s, true},
        {{{u"subscriberNumber"_s, QJsonValue()}, {u"numberLabel"_s, QJsonValue()}},
         false,
         QString(),
         false},
        {{}, true, u"Number 102"_s, false},
    };
    // The counter names the peers Peer 0 to Peer 3. They share the number 102, so the name is what
    // leads from a case to its conversation, and the second loop has to start at 0 again and keep
    // the same order.
    int round = 0;
    for (const Case &c : cases) {
        const QString person = chat.addPerson(u"Peer "_s + QString::number(round++), u"102"_s);
        setPerson(person, c.person);
        if (c.departed)
            chat.depart(person);
        chat.addConversation(u"direct"_s, {person});
    }
    // Two conversations are there already and the four cases add one apiece, so six are awaited.
    start(2 + int(cases.size()));
    round = 0;
    for (const Case &c : cases) {
        const QString name = u"Peer "_s + QString::number(round++);
        QString id;
        for (const Conversation &conversation : chatController()->state().conversations)
            if (conversation.displayName() == name)
                id = conversation.id;
        ASSERT_FALSE(id.isEmpty());
        ConversationDetailsScreen *screen = open(id);
        // The live people arrive after the conversations.
        EXPECT_TRUE(waitUntil([&] { return shown(screen, u"details-subtitle"_s) == c.subtitle; }))
            << name.toStdString() << " " << shown(screen, u"details-subtitle"_s).toStdString();
        const QList<QWidget *> call = visible(screen, u"details-call"_s);
        EXPECT_EQ(call.size(), c.call ? 1 : 0) << name.toStdString();
        // The phone is not ready in this run: the row is there but greyed.
        if (!call.isEmpty()) {
            EXPECT_FALSE(call.first()->isEnabled());
        }
        // Deleted here, as the window would otherwise keep it beside the next case's screen.
        delete screen;
    }
}

// The user is a member besides the two people passed in, which makes three rows, two of them
// removable. Whether a row is the user's own is decided by actor id; the " (you)" ending of the
// name is checked against that.
TEST_F(ConversationDetailsTest, TheOwnerSeesRemoveOnEveryRowButTheirOwn)
{
    const QString group = chat.addConversation(u"group"_s, {anna, ben}, u"Sales"_s);
    start(3);
    ConversationDetailsScreen *screen = open(group);
    ASSERT_TRUE(waitUntil([&] { return visible(screen, u"member-row"_s).size() == 3; }, 20s));
    EXPECT_EQ(shown(screen, u"members-count"_s), u"3 people"_s);
    EXPECT_EQ(shown(screen, u"details-subtitle"_s), u"3 people"_s);
    int removable = 0;
    for (QWidget *row : visible(screen, u"member-row"_s)) {
        const bool own = row->property("actorId").toString() == chat.me.value(u"id"_s).toString();
        const QString name = row->findChild<NameAndNumber *>()->name();
        EXPECT_EQ(name.endsWith(u" (you)"_s), own);
        const bool canRemove = !visible(row, u"member-remove"_s).isEmpty();
        EXPECT_EQ(canRemove, !own);
        removable += canRemove;
    }
    EXPECT_EQ(removable, 2);
    EXPECT_EQ(visible(screen, u"add-member"_s).size(), 1);
    EXPECT_EQ(visible(screen, u"details-rename"_s).size(), 1);
    EXPECT_EQ(visible(screen, u"details-leave"_s).size(), 1);
    EXPECT_EQ(visible(screen, u"member-owner"_s).size(), 1);
}

// The rows go from two, the user and Anna, to three once Ben has been added through the screen's
// run().
TEST_F(ConversationDetailsTest, AChangeFetchesTheMembersAgain)
{
    const QString group = chat.addConversation(u"group"_s, {anna}, u"Sales"_s);
    start(3);
    ConversationDetailsScreen *screen = open(group);
    ASSERT_TRUE(waitUntil([&] { return visible(screen, u"member-row"_s).size() == 2; }, 20s));
    ChatController *controller = chatController();
    // who = ben copies the fixture's member into the closure, because a simple capture cannot name
    // a member. With group and controller copied as well, the closure refers to no local of the
    // test. The returned handle is kept while the change runs.
    auto adding =
        screen->run([controller, group, who = ben] { return controller->addMember(group, who); });
    ASSERT_TRUE(waitUntil([&] { return visible(screen, u"member-row"_s).size() == 3; }, 20s));
    EXPECT_FALSE(screen->error());
    EXPECT_EQ(shown(screen, u"members-count"_s), u"3 people"_s);
}

// The forced 403 applies to one request, and the asterisks in its path stand for the ids. The
// screen shows its own sentence for the refusal, not the "No." that came with the answer.
TEST_F(ConversationDetailsTest, AFailedChangeShowsItsSentence)
{
    const QString group = chat.addConversation(u"group"_s, {anna}, u"Sales"_s);
    start(3);
    chat.failWith("PUT", "/v1/mobile/chat/conversations/*/members/*",
                  HttpResponse::error(403, u"COLLABORATION_FORBIDDEN"_s, u"No."_s), 1);
    ConversationDetailsScreen *screen = open(group);
    ChatController *controller = chatController();
    auto adding =
        screen->run([controller, group, who = ben] { return controller->addMember(group, who); });
    ASSERT_TRUE(waitUntil([&] { return screen->error().has_value(); }, 20s));
    EXPECT_EQ(*screen->error(), u"You do not have permission for this. Ask your administrator if "
                                u"you need it."_s);
    // The sentence is laid out on the next turn of the event loop.
    EXPECT_TRUE(waitUntil([&] { return visible(screen, u"details-error"_s).size() == 1; }));
}

// leave() is called on the controller and not through the screen's run(), so the screen has to
// notice by itself that its conversation is gone.
TEST_F(ConversationDetailsTest, LeavingElsewhereTurnsTheScreenIntoTheGoneView)
{
    const QString group = chat.addConversation(u"group"_s, {anna}, u"Sales"_s);
    start(3);
    ConversationDetailsScreen *screen = open(group);
    EXPECT_FALSE(screen->gone());
    ChatController *controller = chatController();
    auto leaving = controller->leave(group);
    ASSERT_TRUE(waitUntil([&] { return screen->gone(); }, 20s));
    EXPECT_EQ(visible(screen, u"details-gone"_s).size(), 1);
}

// Polish needs three forms: osoba for 1, osoby for numbers ending in 2 to 4 except 12 to 14, and
// osób for the rest. 22 is in the table because a rule that looked only for 2, 3 and 4 would give
// "22 osób". English needs only the split between 1 and the rest.
TEST_F(ConversationDetailsTest, MemberCountsInBothLanguages)
{
    const AppLocalizations &en = lookupAppLocalizations(u"en");
    const AppLocalizations &pl = lookupAppLocalizations(u"pl");
    const QList<std::tuple<int, QString, QString>> cases{
        {1, u"1 person"_s, u"1 osoba"_s},
        {3, u"3 people"_s, u"3 osoby"_s},
        {5, u"5 people"_s, u"5 osób"_s},
        {22, u"22 people"_s, u"22 osoby"_s},
    };
    for (const auto &[count, english, polish] : cases) {
        EXPECT_EQ(en.chatDetailsMembers(count), english);
        EXPECT_EQ(pl.chatDetailsMembers(count), polish);
    }
}

} // namespace
