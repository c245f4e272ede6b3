/*
 * Converts QVariant values, method calls and replies to bytes and back. Writer appends a one-byte
 * tag and then the payload, calling itself for the contents of lists and maps. Reader walks the
 * same layout with a position that only moves forward, and throws CodecException at the first
 * thing that does not fit. A method call is a string followed by one value, while a reply starts
 * with an envelope byte unless it is empty. A change to the layout has to be made in Writer and
 * Reader together.
 */
#include "channels/standard_codec.h"

#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace halvestra {

namespace {

class Writer
{
public:
    QByteArray bytes;

    void tag(codec::Tag t) { bytes.append(char(t)); }
    // Writes seven bits per byte, lowest first, with the high bit set while more follow. For 300
    // the low bits are 44, written as 0xAC, and the rest is 2, written as 0x02. The do-while gives
    // zero one byte rather than none.
    void size(quint64 n)
    {
        do {
            unsigned char b = n & 0x7f;
            n >>= 7;
            if (n)
                b |= 0x80;
            bytes.append(char(b));
        } while (n);
    }
    template<typename T>
    void raw(T v)
    {
        // The byte order is fixed, so both sides agree whatever the order of the machine.
        T le = qToLittleEndian(v);
        bytes.append(reinterpret_cast<const char *>(&le), sizeof(T));
    }
    void string(const QString &s)
    {
        const QByteArray utf8 = s.toUtf8();
        tag(codec::String);
        // Counts UTF-8 bytes, not characters: "ó" has size 2.
        size(quint64(utf8.size()));
        bytes.append(utf8);
    }

    // Chooses the encoding by the exact type id. A null QString still has the type QString, so it
    // goes out as an empty string and not as Null. Some types change on the way: a QStringList
    // comes back as a QVariantList and a QVariantHash as a QVariantMap.
    void value(const QVariant &v)
    {
        switch (v.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            tag(codec::Null);
            return;
        case QMetaType::Bool:
            tag(v.toBool() ? codec::True : codec::False);
            return;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            integer(v.toLongLong());
            return;
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
            integer(v.toLongLong());
            return;
        case QMetaType::ULongLong: {
            const qulonglong u = v.toULongLong();
            // The widest integer in the format is a signed 64-bit one, so 2^63 and above is
            // refused here instead of turning negative.
            if (u > qulonglong(std::numeric_limits<qint64>::max()))
                throw CodecException(QStringLiteral("integer too large for the codec"));
            integer(qint64(u));
            return;
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            tag(codec::Float64);
            // A float is widened and comes back as a double. The bits travel in an integer so that
            // raw() can reorder the bytes without a numeric conversion.
            const double d = v.toDouble();
            quint64 b;
            std::memcpy(&b, &d, sizeof b);
            raw(b);
            return;
        }
        case QMetaType::QString:
            string(v.toString());
            return;
        case QMetaType::QStringList:
        case QMetaType::QVariantList: {
            const QVariantList list = v.toList();
            tag(codec::List);
            size(quint64(list.size()));
            for (const QVariant &item : list)
                value(item);
            return;
        }
        case QMetaType::QVariantMap: {
            const QVariantMap map = v.toMap();
            tag(codec::Map);
            size(quint64(map.size()));
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                string(it.key());
                value(it.value());
            }
            return;
        }
        case QMetaType::QVariantHash: {
            const QVariantHash hash = v.toHash();
            tag(codec::Map);
            size(quint64(hash.size()));
            for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
                string(it.key());
                value(it.value());
            }
            return;
        }
        default:
            throw CodecException(QStringLiteral("the codec cannot carry a value of type ") +
                                 QString::fromLatin1(v.typeName()));
        }
    }

    // The number itself picks the width, not its source type: a qlonglong 5 goes out as Int32 and
    // comes back as int, while 3000000000 needs Int64. Code that reads numbers has to accept both,
    // as codec::integer does.
    void integer(qint64 n)
    {
        if (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max()) {
            tag(codec::Int32);
            raw(qint32(n));
        } else {
            tag(codec::Int64);
            raw(n);
        }
    }
};

// Keeps a pointer and no copy, so the byte array must outlive the Reader. Each read passes need()
// before m_pos moves, which keeps m_pos between 0 and m_size.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_data(reinterpret_cast<const unsigned char *>(bytes.constData()))
        , m_size(bytes.size())
    {}

    bool atEnd() const { return m_pos == m_size; }

    unsigned char byte()
    {
        need(1);
        return m_data[m_pos++];
    }
    // Reads what Writer::size wrote: 0xAC 0x02 gives 44 + (2 << 7) = 300. The limit suits list and
    // map counts as well, because each element takes at least one byte. Ten bytes that all
    // announce another one end in the failure below.
    quint64 size()
    {
        quint64 n = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const unsigned char b = byte();
            n |= quint64(b & 0x7f) << shift;
            if (!(b & 0x80)) {
                // A size can never exceed what is left; this also bounds every allocation.
                if (n > quint64(m_size - m_pos) && n > 0)
                    fail(QStringLiteral("size beyond the end of the message"));
                return n;
            }
        }
        fail(QStringLiteral("size too long"));
    }
    template<typename T>
    T raw()
    {
        need(sizeof(T));
        T v;
        // Copied rather than cast, because the value may start at an offset that is not aligned
        // for T.
        std::memcpy(&v, m_data + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return qFromLittleEndian(v);
    }
    QString stringBody()
    {
        const quint64 n = size();
        need(n);
        QString s = QString::fromUtf8(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(n));
        m_pos += qsizetype(n);
        return s;
    }

    QVariant value()
    {
        const unsigned char t = byte();
        switch (t) {
        case codec::Null:
            return QVariant();
        case codec::True:
            return true;
        case codec::False:
            return false;
        case codec::Int32:
            return int(raw<qint32>());
        case codec::Int64:
            return qlonglong(raw<qint64>());
        case codec::Float64: {
            const quint64 b = raw<quint64>();
            double d;
            std::memcpy(&d, &b, sizeof d);
            return d;
        }
        case codec::String:
            return stringBody();
        case codec::List: {
            const quint64 n = size();
            QVariantList list;
            list.reserve(qsizetype(n));
            for (quint64 i = 0; i < n; ++i)
                list.append(value());
            return list;
        }
        case codec::Map: {
            const quint64 n = size();
            QVariantMap map;
            for (quint64 i = 0; i < n; ++i) {
                if (byte() != codec::String)
                    fail(QStringLiteral("map key is not a string"));
                // Read in its own statement, because C++ does not fix the order in which call
                // arguments are evaluated and the key's bytes come first. When a key is repeated,
                // the last value wins.
                const QString key = stringBody();
                map.insert(key, value());
            }
            return map;
        }
        default:
            fail(QStringLiteral("unknown value tag %1").arg(t));
        }
    }

    [[noreturn]] void fail(const QString &what) const
    {
        // The position is where reading stopped: one past the tag for an unknown tag, but the
        // start of the read for a truncated one.
        throw CodecException(
            QStringLiteral("malformed channel message at byte %1: %2").arg(m_pos).arg(what));
    }

private:
    void need(quint64 n) const
    {
        // Compares with the bytes left instead of adding to m_pos, so a huge n cannot overflow the
        // sum.
        if (n > quint64(m_size - m_pos))
            fail(QStringLiteral("truncated"));
    }

    const unsigned char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

} // namespace

QByteArray codec::encode(const QVariant &value)
{
    Writer w;
    w.value(value);
    return w.bytes;
}

std::optional<qint64> codec::integer(const QVariant &value)
{
    // These are the two types Reader produces for integers; a double gives nullopt even when it is
    // a whole number.
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
        return value.toLongLong();
    return std::nullopt;
}

QVariant codec::decode(const QByteArray &bytes)
{
    Reader r(bytes);
    QVariant v = r.value();
    if (!r.atEnd())
        r.fail(QStringLiteral("bytes after the value"));
    return v;
}

QVariantMap MethodCall::argumentMap() const
{
    // Arguments that are absent or not a map give an empty map, so a handler can look up keys
    // without testing the type first.
    return arguments.typeId() == QMetaType::QVariantMap ? arguments.toMap() : QVariantMap();
}

QByteArray encodeMethodCall(const MethodCall &call)
{
    Writer w;
    w.string(call.method);
    w.value(call.arguments);
    return w.bytes;
}

MethodCall decodeMethodCall(const QByteArray &bytes)
{
    Reader r(bytes);
    if (r.byte() != codec::String)
        r.fail(QStringLiteral("method name is not a string"));
    MethodCall call;
    call.method = r.stringBody();
    call.arguments = r.value();
    if (!r.atEnd())
        r.fail(QStringLiteral("bytes after the arguments"));
    return call;
}

QByteArray encodeSuccess(const QVariant &value)
{
    Writer w;
    // With the envelope byte, even a success without a value takes two bytes and cannot be
    // mistaken for the empty "not implemented" answer.
    w.bytes.append(char(0));
    w.value(value);
    return w.bytes;
}

QByteArray encodeError(const QString &code, const QString &message, const QVariant &details)
{
    Writer w;
    w.bytes.append(char(1));
    w.string(code);
    // A missing message is sent as Null and an empty one as a string; decodeResult accepts both.
    if (message.isNull())
        w.tag(codec::Null);
    else
        w.string(message);
    w.value(details);
    return w.bytes;
}

MethodResult decodeResult(const QByteArray &bytes)
{
    MethodResult result;
    if (bytes.isEmpty()) {
        result.kind = MethodResult::Kind::notImplemented;
        return result;
    }
    Reader r(bytes);
    const unsigned char envelope = r.byte();
    if (envelope == 0) {
        result.kind = MethodResult::Kind::success;
        result.value = r.value();
    } else if (envelope == 1) {
        result.kind = MethodResult::Kind::error;
        const QVariant code = r.value();
        const QVariant message = r.value();
        if (code.typeId() != QMetaType::QString)
            r.fail(QStringLiteral("error code is not a string"));
        if (message.isValid() && message.typeId() != QMetaType::QString)
            r.fail(QStringLiteral("error message is not a string"));
        result.code = code.toString();
        result.message = message.toString();
        result.details = r.value();
    } else {
        r.fail(QStringLiteral("unknown reply envelope"));
    }
    if (!r.atEnd())
        r.fail(QStringLiteral("bytes after the reply"));
    return result;
}

} // namespace halvestra
