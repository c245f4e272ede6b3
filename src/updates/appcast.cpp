/*
 * Picks the update package to offer from a feed, or throws UpdateError when the data it reads is
 * malformed. parseAppcast loads the document into a tree of Elements, walks the channel's items
 * and keeps the highest build above ownBuild, calling readNewer only for items that beat the best
 * so far. Signatures are decoded and checked for length, with no key involved. manifestText stands
 * apart from that path and lays out a package's details as fixed text.
 */
#include "updates/appcast.h"

#include "updates/update_error.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <limits>
#include <memory>
#include <vector>

namespace halvestra {

namespace {

// The feed as a small tree: only elements, their attributes and their text below them.
struct Element
{
    // appcastChild matches namespaceUri with localName, so it works whatever prefix the feed
    // declares. child matches qualifiedName, which keeps the prefix as written.
    QString namespaceUri;
    QString localName;
    QString qualifiedName;
    QXmlStreamAttributes attributes;
    QString text; // every text and character-data node below, untrimmed
    // Held by pointer so that an Element keeps its address when the vector grows; readTree keeps
    // raw pointers to the open ones.
    std::vector<std::unique_ptr<Element>> children;

    const Element *child(QStringView name) const
    {
        for (const auto &each : children) {
            if (each->qualifiedName == name)
                return each.get();
        }
        return nullptr;
    }
    const Element *appcastChild(QStringView local) const
    {
        for (const auto &each : children) {
            if (each->localName == local && each->namespaceUri == QLatin1String(appcastNamespace))
                return each.get();
        }
        return nullptr;
    }
};

// Being noreturn, it lets callers use a pointer or optional right after the check that guards it.
[[noreturn]] void fail(const char *message)
{
    throw UpdateError(UpdateError::Kind::format, QString::fromLatin1(message));
}

std::unique_ptr<Element> readTree(const QString &document)
{
    QXmlStreamReader reader(document);
    // The path from the root to the element being read; the last entry is the parent of whatever
    // starts next.
    std::vector<Element *> open;
    std::unique_ptr<Element> root;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            auto element = std::make_unique<Element>();
            element->namespaceUri = reader.namespaceUri().toString();
            element->localName = reader.name().toString();
            element->qualifiedName = reader.qualifiedName().toString();
            element->attributes = reader.attributes();
            Element *made = element.get();
            if (open.empty())
                root = std::move(element);
            else
                open.back()->children.push_back(std::move(element));
            // made was taken before element was moved into the tree, since element itself is null
            // by now.
            open.push_back(made);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Text goes to every open element, not just the innermost: in "<a>x<b>y</b></a>", b
            // holds "y" and a holds "xy". A description with markup inside thus keeps all its
            // words.
            for (Element *each : open)
                each->text += reader.text();
            break;
        default:
            break;
        }
    }
    // Malformed XML ends the loop like a normal end, so the error has to be asked for here. An
    // error near the end discards the whole tree.
    if (reader.hasError() || !root)
        fail("Invalid appcast");
    return root;
}

// Takes the result of a child lookup, where null means no such child. An empty element passes and
// gives empty text, which the later format checks must refuse.
QString requiredText(const Element *element)
{
    if (!element)
        fail("Invalid appcast item");
    return element->text;
}

QString requiredAttribute(const Element &element, const char *name)
{
    const QString qualified = QString::fromLatin1(name);
    if (!element.attributes.hasAttribute(qualified))
        fail("Invalid appcast item");
    return element.attributes.value(qualified).toString();
}

QString requiredAppcastAttribute(const Element &element, const char *ns, const char *local)
{
    const QString uri = QString::fromLatin1(ns);
    const QString name = QString::fromLatin1(local);
    if (!element.attributes.hasAttribute(uri, name))
        fail("Invalid appcast item");
    return element.attributes.value(uri, name).toString();
}

qint64 buildOf(const Element &item)
{
    // The view points into a temporary string that lives until the end of this full expression, so
    // parsing must happen within it. Trimming comes first because parseDecimal accepts digits
    // only.
    const auto build =
        parseDecimal(QStringView(requiredText(item.appcastChild(u"version"))).trimmed());
    if (!build)
        fail("Invalid appcast build");
    return *build;
}

bool isVersion(const QString &text)
{
    // Anchored at the very end: "1.2.3\n" is no version.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+\\.[0-9]+\\.[0-9]+")));
    return pattern.match(text).hasMatch();
}

// The language must match exactly: "de" does not select a description marked "de-AT". Without a
// match the first description serves, whatever its language, and with no description the notes are
// empty.
QString notesOf(const Element &item, const QString &language)
{
    const Element *first = nullptr;
    for (const auto &each : item.children) {
        if (each->qualifiedName != QLatin1String("description"))
            continue;
        if (!first)
            first = each.get();
        if (each->attributes.value(QStringLiteral("xml:lang")) == language)
            return each->text;
    }
    return first ? first->text : QString();
}

AppcastPackage readNewer(const Element &item, qint64 build, const QUrl &feed,
                         const QString &language, const AppcastPackageName &name)
{
    const QString version = requiredText(item.appcastChild(u"shortVersionString"));
    const Element *enclosure = item.child(u"enclosure");
    if (!enclosure)
        fail("Invalid appcast item");
    // StrictMode makes a malformed address invalid instead of repairing it, so the isValid test
    // below can refuse it.
    const QUrl url(requiredAttribute(*enclosure, "url"), QUrl::StrictMode);
    const auto length = parseDecimal(requiredAttribute(*enclosure, "length"));
    const auto signature =
        parseStrictBase64(requiredAppcastAttribute(*enclosure, appcastNamespace, "edSignature"));
    const auto manifest = parseStrictBase64(
        requiredAppcastAttribute(*enclosure, halvestraUpdateNamespace, "manifestSignature"));
    if (!length || !signature || !manifest)
        fail("Invalid appcast item");

    // isVersion comes first, so the address is built only from digits and dots plus the package
    // name. The enclosure must then equal that address: for a feed at /dir/feed.xml, version 1.2.3
    // and name f.zip, only /dir/1.2.3/f.zip on the same host passes. The scheme and user checks
    // thereby bind the feed's address too.
    const bool acceptable =
        isVersion(version) && url.isValid() &&
        url == feed.resolved(QUrl(version + QLatin1Char('/') + name.of(version))) &&
        url.scheme() == QLatin1String("https") && url.userInfo().isEmpty() && *length > 0 &&
        *length <= maxPackageBytes && signature->size() == 64 && manifest->size() == 64;
    if (!acceptable) {
        throw UpdateError(UpdateError::Kind::format,
                          QStringLiteral("Invalid %1 update enclosure").arg(name.system));
    }
    return {{version, notesOf(item, language), *length}, build, url, *signature, *manifest};
}

} // namespace

std::optional<qint64> parseDecimal(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - '0';
        // Tests before multiplying, since signed overflow is undefined. The maximum is
        // 9223372036854775807: after 922337203685477580 a digit 7 still fits, while for 8 the
        // limit drops to 922337203685477579 and the text is refused.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<QByteArray> parseStrictBase64(const QString &text)
{
    const QByteArray encoded = text.toLatin1();
    // toLatin1 replaces characters it cannot represent, so converting back and comparing exposes
    // them.
    if (QString::fromLatin1(encoded) != text)
        return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // Encoding the result again admits one spelling per value: "QQ==" passes, while "QQ" without
    // padding and "QR==" with spare bits set are refused.
    if (!decoded || decoded.decoded.toBase64() != encoded)
        return std::nullopt;
    return decoded.decoded;
}

std::optional<AppcastPackage> parseAppcast(const QString &document, const QUrl &feed,
                                           qint64 ownBuild, const QString &language,
                                           const AppcastPackageName &name)
{
    const auto root = readTree(document);
    const Element *channel = root->child(u"channel");
    if (!channel)
        fail("Missing appcast channel");
    std::optional<AppcastPackage> best;
    for (const auto &item : channel->children) {
        if (item->qualifiedName != QLatin1String("item"))
            continue;
        const qint64 build = buildOf(*item);
        // The bar starts at ownBuild and rises with each find: with ownBuild 5 and builds 7, 6, 9,
        // items 7 and 9 are read and 9 is returned. An equal build does not replace the earlier
        // one. Every item's build is parsed, so one bad number fails the whole feed, but the rest
        // of a skipped item is not examined.
        if (build <= (best ? best->build : ownBuild))
            continue;
        best = readNewer(*item, build, feed, language, name);
    }
    return best;
}

QByteArray manifestText(const QString &platform, qint64 build, const QString &version,
                        qint64 length, const QByteArray &sha256)
{
    // Each arg call fills the lowest-numbered marker still in the text, so the calls must follow
    // the numbering, and platform and version must not contain a marker themselves. sha256 is
    // expected as raw bytes and written as lower-case hex.
    return QStringLiteral("halvestra-update\nplatform=%1\nbuild=%2\nversion=%3\nlength=%4\n"
                          "sha256=%5\n")
        .arg(platform)
        .arg(build)
        .arg(version)
        .arg(length)
        .arg(QString::fromLatin1(sha256.toHex()))
        .toUtf8();
}

} // namespace halvestra
