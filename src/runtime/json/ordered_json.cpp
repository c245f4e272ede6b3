#include "runtime/json/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStringList>

#include <cmath>

namespace halvestra {

namespace {

void appendValue(QByteArray &out, const QJsonValue &value);

void appendHexEscape(QByteArray &out, char16_t unit)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(unit >> shift) & 0xf];
}

void appendEscaped(QByteArray &out, char16_t unit)
{
    switch (unit) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        appendHexEscape(out, unit);
    }
}

bool hasLoneSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (!QChar::isSurrogate(unit))
            continue;
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

// A JSON string as Qt writes it: UTF-8, with quotes, backslashes, control characters and lone
// surrogates escaped.
void appendString(QByteArray &out, QStringView text)
{
    out += '"';
    if (hasLoneSurrogate(text)) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t unit = text.at(i).unicode();
            const bool pair = QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
                              QChar::isLowSurrogate(text.at(i + 1).unicode());
            if (unit < 0x20 || unit == '"' || unit == '\\' || (QChar::isSurrogate(unit) && !pair))
                appendEscaped(out, unit);
            else
                out += text.mid(i, pair ? 2 : 1).toUtf8();
            i += pair ? 1 : 0;
        }
        out += '"';
        return;
    }
    // The common case: copy the UTF-8 bytes in runs between the few characters to escape.
    const QByteArray utf8 = text.toUtf8();
    const char *bytes = utf8.constData();
    qsizetype run = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(bytes + run, i - run);
        appendEscaped(out, byte);
        run = i + 1;
    }
    out.append(bytes + run, utf8.size() - run);
    out += '"';
}

void appendNumber(QByteArray &out, const QJsonValue &value)
{
    const double number = value.toDouble();
    if (!std::isfinite(number)) {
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

OrderedJsonObject::Member &OrderedJsonObject::memberFor(const QString &key)
{
    for (auto &member : m_members) {
        if (member.key == key) {
            member = Member{key, {}, std::nullopt, nullptr, nullptr};
            return member;
        }
    }
    return m_members.emplace_back(Member{key, {}, std::nullopt, nullptr, nullptr});
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const QJsonValue &value)
{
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
    memberFor(key).nested = std::make_shared<const OrderedJsonObject>(value);
    return *this;
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key,
                                             const QList<OrderedJsonObject> &items)
{
    memberFor(key).nestedList = std::make_shared<const QList<OrderedJsonObject>>(items);
    return *this;
}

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

QByteArray compactJson(const QJsonValue &value)
{
    QByteArray text;
    appendValue(text, value);
    return text;
}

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
    out.reserve(256);
    appendTo(out);
    return out;
}

} // namespace halvestra
