/*
 * Compares the app's JSON writer byte for byte with Qt's compact output, then checks what Qt's own
 * object does not offer: members stay in the order they were inserted. Objects and arrays take
 * different entry points, so the awkward texts go through both, as values and as part of a key.
 */
#include "runtime/json/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Texts that take every path of the string writer: plain ASCII, the escaped characters, one-,
// two- and three-byte characters, surrogate pairs and lone surrogates, and a text longer than
// the writer's buffer.
QList<QString> awkwardTexts()
{
    QList<QString> texts = {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("quote \" backslash \\ slash /"),
        QStringLiteral("controls \b\f\n\r\t and \x01 \x1f \x7f"),
        QStringLiteral("Zażółć gęślą jaźń"),
        QStringLiteral("€ 中文 ﬁ"),
        QString::fromUtf16(u"pair \U0001F600 end"),
        QString(QChar(0xd83d)) + QStringLiteral(" lone high"),
        QStringLiteral("lone low ") + QString(QChar(0xde00)),
        QString(QChar(0xde00)) + QString(QChar(0xd83d)),
        QString(QChar(0xd83d)),
    };
    // Each round adds six UTF-16 units, 1800 in all. The lone high surrogate at the end of a round
    // is followed by a plain letter in the next one, so it never forms a pair.
    QString longText;
    for (int i = 0; i < 300; ++i)
        longText += QString::fromUtf16(u"ą\"\U0001F600\n") + QString(QChar(0xd800));
    texts.append(longText);
    return texts;
}

TEST(OrderedJson, WritesStringsAsQtDoes)
{
    for (const QString &text : awkwardTexts()) {
        // The text is used in the key as well as the value. The prefix keeps the key from being
        // empty and gives it a character to escape. With a single member, Qt's sorting of keys
        // cannot cause a difference.
        const QJsonObject plain{{QStringLiteral("k\n") + text, text}};
        const QByteArray expected = QJsonDocument(plain).toJson(QJsonDocument::Compact);
        // Shows the start of the expected text when a check fails, to tell which text it was.
        SCOPED_TRACE(expected.left(80).toStdString());
        EXPECT_EQ(compactJson(plain), expected);
        OrderedJsonObject ordered;
        ordered.insert(QStringLiteral("k\n") + text, text);
        EXPECT_EQ(ordered.toJson(), expected);
        const QJsonArray array{text, text};
        EXPECT_EQ(compactJson(array), QJsonDocument(array).toJson(QJsonDocument::Compact));
    }
}

TEST(OrderedJson, KeepsInsertionOrderAndReplacesInPlace)
{
    OrderedJsonObject nested;
    // Inserting z before a shows that the keys are not sorted.
    nested.insert(QStringLiteral("z"), 1);
    nested.insert(QStringLiteral("a"), QStringLiteral("x"));
    OrderedJsonObject json;
    json.insert(QStringLiteral("b"), QStringLiteral("first"));
    json.insert(QStringLiteral("a"), std::move(nested));
    // insert() returns the object, so it can be built within the expression.
    json.insert(QStringLiteral("list"),
                QList<OrderedJsonObject>{OrderedJsonObject().insert(QStringLiteral("y"), true)});
    // A repeated key takes the new value but keeps its first place, ahead of a and list.
    json.insert(QStringLiteral("b"), QStringLiteral("second"));
    EXPECT_EQ(json.toJson(),
              QByteArray(R"({"b":"second","a":{"z":1,"a":"x"},"list":[{"y":true}]})"));
}

} // namespace
