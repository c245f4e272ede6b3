/*
 * Exercises the plain records behind choice lists: which platforms count as desktop, how an option
 * recognises the current value, what name it gives to assistive tools, and how actions are
 * ordered. The records are built directly, and widgets appear just where an option's leading view
 * is made.
 */
#include "design/pbx_choice_records.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

using namespace halvestra;

namespace {

enum class Scope { all, people, files };

TEST(PbxDesktopChoices, FollowsTheRunningSystemAtEveryCall)
{
    const std::pair<const char *, bool> cases[] = {
        {nullptr, true}, {"macos", true}, {"windows", true}, {"ios", false}, {"android", false},
    };
    for (const auto &[os, desktop] : cases) {
        if (os)
            qputenv("HALVESTRA_OS", os);
        else
            qunsetenv("HALVESTRA_OS");
        EXPECT_EQ(pbxDesktopChoices(), desktop) << (os ? os : "(linux)");
        EXPECT_EQ(pbxDesktopChoices(), desktop); // nothing cached between calls
    }
    // The last case leaves "android" in the process environment, which later tests would otherwise
    // inherit.
    qunsetenv("HALVESTRA_OS");
}

TEST(PbxOption, SelectedByEqualValueNotByIdentity)
{
    const PbxOption<QString> language{QStringLiteral("pl"), "Polski"};
    // Joining two pieces at run time gives a string with its own storage, so a match can come from
    // equal content alone.
    const QString current = QString::fromLatin1("p") + QString::fromLatin1("l");
    EXPECT_TRUE(language.isSelected(current));
    EXPECT_FALSE(language.isSelected("en"));

    const PbxOption<Scope> people{Scope::people, "People"};
    EXPECT_TRUE(people.isSelected(Scope::people));
    EXPECT_FALSE(people.isSelected(Scope::files));
    EXPECT_EQ(people.badgeCount, 0);
    EXPECT_FALSE(people.detail.has_value());
}

TEST(PbxOption, AccessibleNamesAppendTheBadgeOrDetailWords)
{
    PbxOption<int> queue{7, "Queue"};
    EXPECT_EQ(queue.accessibleName(), "Queue");
    queue.badgeCount = 3;
    queue.badgeLabel = QString("3 waiting");
    EXPECT_EQ(queue.accessibleName(), "Queue, 3 waiting");

    PbxAction<int> remove{1, "Delete", 0xE18E, true, QString("Cannot be undone")};
    EXPECT_EQ(remove.accessibleName(), "Delete, Cannot be undone");
    EXPECT_EQ((PbxAction<int>{2, "Copy", 0xE09E}.accessibleName()), "Copy");
}

TEST(PbxAction, DestructiveActionsAreListedLastInTheirOrder)
{
    const std::vector<PbxAction<int>> given = {
        {1, "Delete", 0, true},
        {2, "Copy", 0},
        {3, "Leave", 0, true},
        {4, "Rename", 0},
    };
    std::vector<int> order;
    for (const auto &action : pbxListedActions(given))
        order.push_back(action.value);
    // Copy and Rename move ahead of Delete and Leave, while both groups keep their given order: 1,
    // 2, 3, 4 becomes 2, 4, 1, 3.
    EXPECT_EQ(order, (std::vector<int>{2, 4, 1, 3}));
}

TEST(PbxOption, LeadingViewIsMadeFreshForEachList)
{
    PbxOption<int> person{5, "Ala"};
    // The callback hands back a new label owned by the given parent, so two lists never compete
    // for one widget.
    person.leading = [](QWidget *parent) { return new QLabel("●", parent); };
    QWidget a, b;
    QWidget *first = person.leading(&a);
    QWidget *second = person.leading(&b);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->parent(), &a);
    EXPECT_EQ(second->parent(), &b);
}

} // namespace
