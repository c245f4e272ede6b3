/*
 * Builds JSON objects that keep their insertion order and writes them as compact UTF-8 text. Each
 * insert puts its value into one of a member's four slots, and toJson walks the members through
 * appendTo, which recurses into nested ordered objects and hands plain values to appendValue. Both
 * routes write strings through StringWriter, so escaping is the same everywhere. toObject is the
 * way back to Qt's own type and gives up the order.
 */
#include "runtime/json/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStringList>

#include <cmath>

namespace halvestra {

namespace {

// Room for the members of most records at once, so building one rarely moves its members.
constexpr std::size_t initialMembers = 16;

void appendValue(QByteArray &out, const QJsonValue &value);

// Writes JSON strings through a small buffer of its own: the text is walked once, unit by
// unit, without a call per character (cache writes and request bodies encode many strings).
class StringWriter
{
public:
    // Keeps a reference to the output, which must outlive the writer. The last buffered bytes
    // arrive only when the destructor flushes, so nothing else may append to the output while a
    // writer is alive.
    explicit StringWriter(QByteArray &out)
        : m_out(out)
    {}
    ~StringWriter() { flush(); }
    StringWriter(const StringWriter &) = delete;
    StringWriter &operator=(const StringWriter &) = delete;

    // A JSON string as Qt writes it: UTF-8, with quotes, backslashes, control characters and
    // lone surrogates escaped.
    void write(QStringView text)
    {
        const char16_t *units = text.utf16();
        const qsizetype size = text.size();
        put('"');
        for (qsizetype i = 0; i < size; ++i) {
            // Room for the longest form of one unit (a surrogate pair's four bytes, an escape's
            // six).
            if (m_used > qsizetype(sizeof m_buffer) - 8)
                flush();
            const char16_t unit = units[i];
            // The branches below store bytes without checking for room; they rely on the flush
            // above having left at least eight free.
            if (unit < 0x80) {
                if (unit >= 0x20 && unit != '"' && unit != '\\')
                    m_buffer[m_used++] = char(unit);
                else
                    escape(unit);
            } else if (unit < 0x800) {
                // Two UTF-8 bytes, the upper bits first: U+00E9 becomes c3 a9.
                m_buffer[m_used++] = char(0xc0 | (unit >> 6));
                m_buffer[m_used++] = char(0x80 | (unit & 0x3f));
            } else if (!QChar::isSurrogate(unit)) {
                // Three bytes for the rest of the 16-bit range: U+20AC becomes e2 82 ac.
                m_buffer[m_used++] = char(0xe0 | (unit >> 12));
                m_buffer[m_used++] = char(0x80 | ((unit >> 6) & 0x3f));
                m_buffer[m_used++] = char(0x80 | (unit & 0x3f));
            } else if (QChar::isHighSurrogate(unit) && i + 1 < size &&
                       QChar::isLowSurrogate(units[i + 1])) {
                // The increment consumes the low surrogate as well, so the loop doesn't meet it
                // again as a lone one. The pair d83d de00 is U+1F600 and becomes f0 9f 98 80.
                const char32_t code = QChar::surrogateToUcs4(unit, units[++i]);
                m_buffer[m_used++] = char(0xf0 | (code >> 18));
                m_buffer[m_used++] = char(0x80 | ((code >> 12) & 0x3f));
                m_buffer[m_used++] = char(0x80 | ((code >> 6) & 0x3f));
                m_buffer[m_used++] = char(0x80 | (code & 0x3f));
            } else {
                hexEscape(unit);
            }
        }
        put('"');
    }

private:
    // For the surrounding quotes, which are written outside the loop and its check for room.
    void put(char byte)
    {
        if (m_used == qsizetype(sizeof m_buffer))
            flush();
        m_buffer[m_used++] = byte;
    }
    void flush()
    {
        m_out.append(m_buffer, m_used);
        m_used = 0;
    }
    void escape(char16_t unit)
    {
        const char *named = nullptr;
        switch (unit) {
        case '"':
            named = "\\\"";
            break;
        case '\\':
            named = "\\\\";
            break;
        case '\b':
            named = "\\b";
            break;
        case '\f':
            named = "\\f";
            break;
        case '\n':
            named = "\\n";
            break;
        case '\r':
            named = "\\r";
            break;
        case '\t':
            named = "\\t";
            break;
        default:
            hexEscape(unit);
            return;
        }
        m_buffer[m_used++] = named[0];
        m_buffer[m_used++] = named[1];
    }
    void hexEscape(char16_t unit)
    {
        static const char digits[] = "0123456789abcdef";
        m_buffer[m_used++] = '\\';
        m_buffer[m_used++] = 'u';
        // Takes four bits at a time from the top, which keeps leading zeros: 0x1f gives 001f.
        for (int shift = 12; shift >= 0; shift -= 4)
            m_buffer[m_used++] = digits[(unit >> shift) & 0xf];
    }

    QByteArray &m_out;
    char m_buffer[512];
    qsizetype m_used = 0;
};

void appendString(QByteArray &out, QStringView text)
{
    // The temporary writer is destroyed at the end of this statement, so the whole string is in
    // the output before the caller adds the next comma or colon.
    StringWriter(out).write(text);
}

void appendNumber(QByteArray &out, const QJsonValue &value)
{
    // The double only decides which form to write. A whole number such as 2.0 becomes 2, while 0.1
    // stays 0.1.
    const double number = value.toDouble();
    if (!std::isfinite(number)) {
        // JSON has no way to write NaN or infinity.
        out += "null";
        return;
    }
    // Whole numbers that fit 64 bits are written exactly (also above 2^53, when Qt kept the
    // integer); others in the shortest form that reads back the same.
    if (std::trunc(number) == number && std::fabs(number) < 9223372036854775808.0)
        out += QByteArray::number(value.toInteger());
    else
        out += QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
}

// Calls itself for array elements and object members, so its depth follows the nesting of the
// value.
void appendValue(QByteArray &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QJsonValue::Double:
        appendNumber(out, value);
        return;
    case QJsonValue::String:
        appendString(out, value.toString());
        return;
    case QJsonValue::Array: {
        out += '[';
        bool first = true;
        for (const QJsonValue &element : value.toArray()) {
            if (!first)
                out += ',';
            first = false;
            appendValue(out, element);
        }
        out += ']';
        return;
    }
    case QJsonValue::Object: {
        // Held in a local because toObject returns a new object on each call, and the iterators
        // compared below must come from the same one.
        const QJsonObject object = value.toObject();
        out += '{';
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it != object.begin())
                out += ',';
            appendString(out, it.key());
            out += ':';
            appendValue(out, it.value());
        }
        out += '}';
        return;
    }
    // Undefined has no JSON form either; writing null keeps the surrounding array or object valid.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        return;
    }
}

} // namespace

OrderedJsonObject OrderedJsonObject::fromObject(const QJsonObject &object)
{
    OrderedJsonObject result;
    for (auto it = object.begin(); it != object.end(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

// Finds the member by a linear search, or adds one at the end, and returns it with every value
// slot empty for the caller to fill. The reference holds only until the next member is added,
// which may move the vector's storage.
OrderedJsonObject::Member &OrderedJsonObject::memberFor(const QString &key)
{
    for (auto &member : m_members) {
        if (member.key == key) {
            // Clears all four slots while keeping the position. Otherwise a text left from an
            // earlier insert would hide a new plain value, since readers look at the text first.
            member = Member{key, {}, std::nullopt, nullptr, nullptr};
            return member;
        }
    }
    if (m_members.empty())
        m_members.reserve(initialMembers);
    return m_members.emplace_back(Member{key, {}, std::nullopt, nullptr, nullptr});
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const QJsonValue &value)
{
    // The plain value counts only while the other three slots are empty, as memberFor leaves them.
    memberFor(key).value = value;
    return *this;
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const QString &value)
{
    memberFor(key).text = value;
    return *this;
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const char *value)
{
    return insert(key, QString::fromUtf8(value));
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const OrderedJsonObject &value)
{
    // Stores a copy, so later changes to the argument don't show here. The copy is const, which
    // lets copies of this object share it.
    memberFor(key).nested = std::make_shared<const OrderedJsonObject>(value);
    return *this;
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, OrderedJsonObject &&value)
{
    // Takes over the argument's members instead of copying them.
    memberFor(key).nested = std::make_shared<const OrderedJsonObject>(std::move(value));
    return *this;
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key,
                                             const QList<OrderedJsonObject> &items)
{
    memberFor(key).nestedList = std::make_shared<const QList<OrderedJsonObject>>(items);
    return *this;
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, QList<OrderedJsonObject> &&items)
{
    memberFor(key).nestedList = std::make_shared<const QList<OrderedJsonObject>>(std::move(items));
    return *this;
}

// Tests the slots in the same order as appendTo, so both pick the same value. Nested ordered
// objects become QJsonObjects here, and their keys end up sorted too.
QJsonValue OrderedJsonObject::Member::toValue() const
{
    if (text)
        return *text;
    if (nested)
        return nested->toObject();
    if (nestedList) {
        QJsonArray array;
        for (const auto &item : *nestedList)
            array.append(item.toObject());
        return array;
    }
    return value;
}

QStringList OrderedJsonObject::keys() const
{
    QStringList result;
    for (const auto &member : m_members)
        result.append(member.key);
    return result;
}

QJsonObject OrderedJsonObject::toObject() const
{
    QJsonObject object;
    for (const auto &member : m_members)
        object.insert(member.key, member.toValue());
    return object;
}

// Uses the same writer as plain members of an OrderedJsonObject, so numbers and strings look the
// same in both.
QByteArray compactJson(const QJsonValue &value)
{
    QByteArray text;
    appendValue(text, value);
    return text;
}

// Appends to the caller's buffer so nested objects need no text of their own. An object without
// members gives "{}".
void OrderedJsonObject::appendTo(QByteArray &out) const
{
    out += '{';
    bool first = true;
    for (const auto &member : m_members) {
        if (!first)
            out += ',';
        first = false;
        appendString(out, member.key);
        out += ':';
        if (member.text) {
            appendString(out, *member.text);
        } else if (member.nested) {
            member.nested->appendTo(out);
        } else if (member.nestedList) {
            out += '[';
            for (qsizetype i = 0; i < member.nestedList->size(); ++i) {
                if (i > 0)
                    out += ',';
                member.nestedList->at(i).appendTo(out);
            }
            out += ']';
        } else {
            appendValue(out, member.value);
        }
    }
    out += '}';
}

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray out;
    // Only a starting size that spares small objects repeated growth; longer text still grows the
    // buffer.
    out.reserve(256);
    appendTo(out);
    return out;
}

} // namespace halvestra
