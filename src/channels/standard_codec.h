#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace halvestra {

// Bytes that are not a value of the codec, or a value the codec cannot carry.
class CodecException : public std::runtime_error
{
public:
    explicit CodecException(const QString &message)
        : std::runtime_error(message.toStdString())
    {}
};

// The binary form of the values that cross a method channel, as QVariant:
//   null (invalid QVariant), bool, int32 (int), int64 (qlonglong), double, UTF-8 string
//   (QString), list (QVariantList / QStringList) and map with string keys (QVariantMap /
//   QVariantHash; decoded as QVariantMap).
// Each value is a tag byte and its payload: integers and doubles little-endian, sizes as
// unsigned base-128 varints. Integers outside 32 bits are written as int64.
namespace codec {

enum Tag : unsigned char {
    Null = 0,
    True = 1,
    False = 2,
    Int32 = 3,
    Int64 = 4,
    Float64 = 6,
    String = 7,
    List = 12,
    Map = 13,
};

QByteArray encode(const QVariant &value);
// An integer of either width as qint64; nullopt for anything else (bool, double, text, null).
std::optional<qint64> integer(const QVariant &value);
// Throws CodecException when the bytes are not exactly one value.
QVariant decode(const QByteArray &bytes);

} // namespace codec

// A method call: its name and arguments (a map or null in practice).
struct MethodCall
{
    QString method;
    QVariant arguments;

    // The arguments as a map; anything that is not a map reads as an empty map.
    QVariantMap argumentMap() const;
};

// The answer to a call. An empty byte array means "not implemented".
struct MethodResult
{
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::notImplemented;
    QVariant value;
    QString code;
    QString message;
    QVariant details;
};

QByteArray encodeMethodCall(const MethodCall &call);
MethodCall decodeMethodCall(const QByteArray &bytes);
QByteArray encodeSuccess(const QVariant &value);
QByteArray encodeError(const QString &code, const QString &message, const QVariant &details = {});
MethodResult decodeResult(const QByteArray &bytes);

} // namespace halvestra
