/*
 * Builds small appcast documents in memory and checks what parseAppcast makes of them, with no
 * network and no files. Item holds one feed entry whose defaults parse, document() wraps entries
 * in a feed, and parse() and errorOf() run the parser to get the package or the error message. The
 * bad cases start from such a valid item and spoil it, so a failure points at the changed field.
 * The last test calls the strict number and Base64 readers directly.
 */
#include "updates/appcast.h"
#include "updates/update_error.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

const QUrl feed(QStringLiteral("https://dl.example/desktop/windows/appcast.xml"));
// The version replaces %1, so 2.0.0 asks for Halvestra-2.0.0-x64.exe. The second value is the
// platform word that the expected enclosure error also carries.
const AppcastPackageName windowsName{QStringLiteral("Halvestra-%1-x64.exe"),
                                     QStringLiteral("Windows")};
// 64 bytes is the size of an Ed25519 signature. The parser is given no key, so the right length is
// enough here, and the different letters S and M show that the two signatures are not swapped.
const QString sig = QString::fromLatin1(QByteArray(64, 'S').toBase64());
const QString manifest = QString::fromLatin1(QByteArray(64, 'M').toBase64());

// Fields are kept as text so that a test can write things that are no number, version or Base64.
// Build 20 is above the own build 10 that parse() assumes, so an unchanged item is an update.
struct Item
{
    QString build = QStringLiteral("20");
    QString version = QStringLiteral("2.0.0");
    QString url; // empty: the right one for the version
    QString length = QStringLiteral("1000");
    QString signature = sig;
    QString extra; // more children
    QString prefix = QStringLiteral("sparkle");
    bool withManifest = true;

    QString xml() const
    {
        // The address follows the version unless a test sets one, so a changed version keeps a
        // matching folder and file name.
        const QString address =
            url.isEmpty()
                ? QStringLiteral("https://dl.example/desktop/windows/%1/Halvestra-%1-x64.exe")
                      .arg(version)
                : url;
        // One arg() call with all values replaces the markers in a single pass, so a percent sign
        // inside a value is not taken for a marker.
        return QStringLiteral("<item><%1:version>%2</%1:version>"
                              "<%1:shortVersionString>%3</%1:shortVersionString>%4"
                              "<enclosure url=\"%5\" length=\"%6\" %1:edSignature=\"%7\" %8/>"
                              "</item>")
            .arg(prefix, build, version, extra, address, length, signature,
                 withManifest ? QStringLiteral("hv:manifestSignature=\"%1\"").arg(manifest)
                              : QString());
    }
};

Item itemAt(const char *build, const char *version)
{
    Item item;
    item.build = QString::fromLatin1(build);
    item.version = QString::fromLatin1(version);
    return item;
}

// The prefix declared here must be the one the items use, or their elements would have no
// namespace and the XML would not be well formed.
QString document(const QList<Item> &items, const QString &prefix = QStringLiteral("sparkle"))
{
    QString body;
    for (const Item &item : items)
        body += item.xml();
    return QStringLiteral("<rss xmlns:%1=\"%2\" xmlns:hv=\"%3\"><channel>%4</channel></rss>")
        .arg(prefix, QString::fromLatin1(appcastNamespace),
             QString::fromLatin1(halvestraUpdateNamespace), body);
}

std::optional<AppcastPackage> parse(const QString &text, qint64 own = 10,
                                    const QString &language = QStringLiteral("pl"))
{
    return parseAppcast(text, feed, own, language, windowsName);
}

// Checks the kind of the error and returns its message. A document that parses gives "no error",
// which equals none of the expected messages, so an unwanted success fails the calling test.
QString errorOf(const QString &text)
{
    try {
        parse(text);
    } catch (const UpdateError &error) {
        EXPECT_EQ(error.kind(), UpdateError::Kind::format);
        return error.message();
    }
    return QStringLiteral("no error");
}

TEST(Appcast, TakesTheNewestItemAndTheFirstOfATie)
{
    Item older = itemAt("15", "1.5.0");
    Item first = itemAt("30", "3.0.0");
    // Same build 30 as the first, but with a description: the empty notes expected below prove
    // that the first of the two was taken.
    Item tie = first;
    tie.extra = QStringLiteral("<description>tie</description>");
    const auto package = parse(document({older, first, tie}));
    ASSERT_TRUE(package);
    EXPECT_EQ(package->build, 30);
    EXPECT_EQ(package->offer, (AppcastOffer{QStringLiteral("3.0.0"), QString(), 1000}));
    EXPECT_EQ(
        package->url,
        QUrl(QStringLiteral("https://dl.example/desktop/windows/3.0.0/Halvestra-3.0.0-x64.exe")));
    EXPECT_EQ(package->signature, QByteArray(64, 'S'));
    EXPECT_EQ(package->manifestSignature, QByteArray(64, 'M'));
}

TEST(Appcast, NothingNewerIsNoneWhateverTheVersionSays)
{
    // Build 10 equals the own build and 9 is below it, so neither is an update. Only the build
    // decides, not the higher looking version 9.9.9.
    Item same = itemAt("10", "9.9.9");
    Item broken = itemAt("9", "not a version");
    EXPECT_EQ(parse(document({same, broken})), std::nullopt) << "older items are not checked";
    EXPECT_EQ(parse(document({})), std::nullopt);
}

// A prefix is only a local name for a namespace, so the parser has to match the namespace and not
// the text "sparkle".
TEST(Appcast, AnotherPrefixForTheSameNamespace)
{
    Item item;
    item.prefix = QStringLiteral("upd");
    EXPECT_TRUE(parse(document({item}, QStringLiteral("upd"))));
}

TEST(Appcast, NotesByLanguageThenFirstThenEmpty)
{
    Item item;
    // The space after the CDATA section belongs to the element's text too, so the expected Polish
    // notes end in two spaces.
    item.extra = QStringLiteral("<description xml:lang=\"en\">en</description>"
                                "<description xml:lang=\"pl\"><![CDATA[ - pl ]]> </description>");
    EXPECT_EQ(parse(document({item}))->offer.notes, QStringLiteral(" - pl  ")) << "untrimmed";
    // No German notes exist, so the first description is used, whatever its language.
    EXPECT_EQ(parse(document({item}), 10, QStringLiteral("de"))->offer.notes, QStringLiteral("en"));
    EXPECT_EQ(parse(document({Item{}}))->offer.notes, QString());
}

struct BadCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char *name;
    Item item;
    const char *error;
};

// Lets a table row state just what differs from a valid item.
Item with(std::function<void(Item &)> change)
{
    Item item;
    change(item);
    return item;
}

class BadItems : public ::testing::TestWithParam<BadCase>
{};

TEST_P(BadItems, FailTheWholeCheck)
{
    // Build 12 is a valid update over build 10. The bad item beside it must fail the whole parse,
    // not make the parser fall back to 12.
    Item older = itemAt("12", "1.2.0");
    EXPECT_EQ(errorOf(document({older, GetParam().item})), QString::fromLatin1(GetParam().error));
}

// Expected where a value can be read but breaks a rule. A signature of 63 bytes in good Base64
// ends here, while Base64 without its padding cannot be read and gives "Invalid appcast item".
const char *const invalid = "Invalid Windows update enclosure";
const BadCase badCases[] = {
    {"FourthVersionPart", with([](Item &i) { i.version = QStringLiteral("2.0.0.1"); }), invalid},
    {"VersionWithNewline", with([](Item &i) {
         // A pattern ending in $ can match before a final newline, so a loose check would let this
         // version pass. The address is set by hand to keep the newline out of it and leave the
         // version as the only fault.
         i.version = QStringLiteral("2.0.0\n");
         i.url = QStringLiteral("https://dl.example/desktop/windows/2.0.0/Halvestra-2.0.0-x64.exe");
     }),
     invalid},
    {"WrongFileName", with([](Item &i) {
         i.url = QStringLiteral("https://dl.example/desktop/windows/2.0.0/Other-2.0.0-x64.exe");
     }),
     invalid},
    {"NotBesideTheFeed", with([](Item &i) {
         // Folder, version and file name are right; only the host differs from the feed's.
         i.url =
             QStringLiteral("https://evil.example/desktop/windows/2.0.0/Halvestra-2.0.0-x64.exe");
     }),
     invalid},
    {"PlainHttp", with([](Item &i) {
         i.url = QStringLiteral("http://dl.example/desktop/windows/2.0.0/Halvestra-2.0.0-x64.exe");
     }),
     invalid},
    {"LengthZero", with([](Item &i) { i.length = QStringLiteral("0"); }), invalid},
    {"LengthOverLimit", with([](Item &i) { i.length = QStringLiteral("268435457"); }), invalid},
    {"ShortSignature",
     with([](Item &i) { i.signature = QString::fromLatin1(QByteArray(63, 'S').toBase64()); }),
     invalid},
    {"BadBase64", with([](Item &i) { i.signature = sig.left(sig.size() - 1) + QLatin1Char('!'); }),
     "Invalid appcast item"},
    {"UnpaddedBase64", with([](Item &i) { i.signature = sig.chopped(1); }), "Invalid appcast item"},
    {"NoManifest", with([](Item &i) { i.withManifest = false; }), "Invalid appcast item"},
    {"NegativeLength", with([](Item &i) { i.length = QStringLiteral("-5"); }),
     "Invalid appcast item"},
    {"BuildBeyond64Bits", with([](Item &i) { i.build = QStringLiteral("99999999999999999999"); }),
     "Invalid appcast build"},
    {"BuildNotNumeric", with([](Item &i) { i.build = QStringLiteral("2a"); }),
     "Invalid appcast build"},
    {"BuildEmpty", with([](Item &i) { i.build = QStringLiteral(" "); }), "Invalid appcast build"},
};

INSTANTIATE_TEST_SUITE_P(Appcast, BadItems, ::testing::ValuesIn(badCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Appcast, BuildWithSurroundingSpaceIsRead)
{
    Item item;
    // Space around the number is dropped before reading, giving 21. A build of nothing but space
    // stays an error, as BuildEmpty shows.
    item.build = QStringLiteral("  21\n");
    EXPECT_EQ(parse(document({item}))->build, 21);
}

TEST(Appcast, MalformedDocuments)
{
    EXPECT_EQ(errorOf(QStringLiteral("<rss><item/></rss>")),
              QStringLiteral("Missing appcast channel"));
    EXPECT_EQ(errorOf(QStringLiteral("<rss><channel>")), QStringLiteral("Invalid appcast"));
    EXPECT_EQ(errorOf(QString()), QStringLiteral("Invalid appcast"));
    // An item without any fields is an error and is not skipped.
    EXPECT_EQ(errorOf(QStringLiteral("<rss><channel><item></item></channel></rss>")),
              QStringLiteral("Invalid appcast item"));
    // Entities nested a few levels deep blow up in size; the reader refuses them cleanly.
    QString laughs = QStringLiteral("<!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\">");
    QString previous = QStringLiteral("a");
    // Each level names the one before ten times: a is 10 characters, e0 stands for 100, and e7 for
    // 1,000,000,000.
    for (int level = 0; level < 8; ++level) {
        const QString name = QStringLiteral("e%1").arg(level);
        laughs += QStringLiteral("<!ENTITY %1 \"%2\">")
                      .arg(name, QStringLiteral("&%1;").arg(previous).repeated(10));
        previous = name;
    }
    laughs += QStringLiteral("]><rss><channel><item><title>&%1;</title></item></channel></rss>")
                  .arg(previous);
    // Any error will do; the test does not depend on which message the refusal carries.
    EXPECT_NE(errorOf(laughs), QStringLiteral("no error"));
}

TEST(Appcast, StrictReaders)
{
    EXPECT_EQ(parseDecimal(u"9223372036854775807"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(parseDecimal(u"9223372036854775808"), std::nullopt);
    EXPECT_EQ(parseDecimal(u"+1"), std::nullopt);
    // U+0661 is the Arabic-Indic digit one, which a Unicode-aware digit test would accept.
    EXPECT_EQ(parseDecimal(u"\u0661"), std::nullopt) << "only ASCII digits";
    EXPECT_EQ(parseStrictBase64(QStringLiteral("QQ==")), QByteArray("A"));
    // Q and R differ only in the low four bits that one decoded byte leaves unused, so a lax
    // decoder reads both texts as "A". Only the form with those bits zero is accepted.
    EXPECT_EQ(parseStrictBase64(QStringLiteral("QR==")), std::nullopt) << "non-canonical";
    EXPECT_EQ(parseStrictBase64(QStringLiteral("QQ")), std::nullopt);
}

} // namespace
