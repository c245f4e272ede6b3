/*
 * Creates identifiers, brings header names and dialled targets into one form, percent-encodes text
 * and classifies status codes and values. The longest path is normalizeTarget: it splits a target
 * into user and host, strips a scheme and phone punctuation from the user, escapes it and lets
 * URI::parse judge the result. escapeUser decodes before it encodes, so text that is already
 * escaped is not escaped twice. The functions keep no changing state of their own here.
 */
#include "talvenet/utils.h"

#include "talvenet/constants.h"
#include "talvenet/exceptions.h"
#include "talvenet/random_source.h"
#include "talvenet/uri.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <regex>

namespace talvenet {

namespace {

constexpr std::string_view kTokenAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Marks a character that is no hex digit; decodeURIComponent tests for it before using the
    // value.
    return -1;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give extra, the number of continuation bytes, and its low bits
        // start the code point. Each continuation byte then adds six bits.
        std::size_t extra = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, which must be a valid index, so a sequence
        // cut off by the end of the text fails.
        if (i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (cont & 0x3F);
        }
        // Indexed by extra: the smallest code point that needs that many continuation bytes. The
        // bytes C0 80 give code 0 with extra 1, which is below 0x80 and so refused as overlong.
        static constexpr std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool isPhoneSign(char c)
{
    return c == '-' || c == '.' || c == '(' || c == ')';
}

bool allPhoneChars(std::string_view text)
{
    for (char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || isPhoneSign(c)))
            return false;
    return true;
}

// ^[-.()]*\+?[0-9\-.()]+$
bool looksLikePhoneNumber(std::string_view user)
{
    // Splits at the first plus: only signs may stand before it, and at least one digit or sign
    // must follow. A second plus fails, because allPhoneChars does not accept it.
    const auto plus = user.find('+');
    if (plus == std::string_view::npos)
        return !user.empty() && allPhoneChars(user);
    for (char c : user.substr(0, plus))
        if (!isPhoneSign(c))
            return false;
    const auto rest = user.substr(plus + 1);
    return !rest.empty() && allPhoneChars(rest);
}

// Only the text is lower-cased, so the prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && asciiLower(text.substr(0, prefix.size())) == prefix;
}

} // namespace

std::string createRandomToken(std::size_t length)
{
    std::string token;
    token.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        // Scales the draw to an index: 0.5 times 36 characters gives 18, the letter "s". The
        // std::min below keeps the index in range even for a draw of 1.0.
        auto index = static_cast<std::size_t>(randomDouble() * double(kTokenAlphabet.size()));
        token += kTokenAlphabet[std::min(index, kTokenAlphabet.size() - 1)];
    }
    return token;
}

std::string newTag()
{
    return createRandomToken(10);
}

std::string newUUID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

std::string headerize(std::string_view name)
{
    std::string out(name);
    bool startOfPart = true;
    for (char &c : out) {
        // The underscore is replaced first so that the next test sees a hyphen and starts a new
        // part.
        if (c == '_')
            c = '-';
        if (c == '-') {
            startOfPart = true;
            continue;
        }
        if (startOfPart) {
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
        startOfPart = false;
    }
    // The loop leaves one capital per part, so names with another customary spelling are mended
    // here. They are compared in the loop's own form: "CSEQ" arrives as "Cseq".
    if (out == "Call-Id")
        return "Call-ID";
    if (out == "Cseq")
        return "CSeq";
    if (out == "Www-Authenticate")
        return "WWW-Authenticate";
    return out;
}

std::string decodeURIComponent(std::string_view text)
{
    if (text.find('%') == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // One bad escape gives back the whole original, dropping what was already decoded:
        // "a%20b%4" comes back as it was, not as "a b%4".
        if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0)
            return std::string(text);
        out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
    }
    // "%FF" is a well-formed escape, but the byte 0xFF cannot start a UTF-8 sequence, so the text
    // is returned still escaped.
    if (!isValidUtf8(out))
        return std::string(text);
    return out;
}

std::string encodeURIComponent(std::string_view text)
{
    // fromRawData borrows the caller's bytes without copying; toPercentEncoding builds a new
    // array, so nothing borrowed outlives the call. Qt itself spares letters, digits and "-._~",
    // and the argument adds the other characters to keep.
    const QByteArray encoded =
        QByteArray::fromRawData(text.data(), qsizetype(text.size())).toPercentEncoding("!*'()");
    return encoded.toStdString();
}

std::string escapeUser(std::string_view user)
{
    // Without this step "a%20b" would become "a%2520b". Malformed text comes back undecoded and
    // its percent sign is then encoded, so "50%" ends as "50%25".
    const std::string decoded = decodeURIComponent(user);
    QByteArray encoded = QByteArray::fromRawData(decoded.data(), qsizetype(decoded.size()))
                             .toPercentEncoding("!*'()");
    std::string out;
    out.reserve(std::size_t(encoded.size()));
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            const char a = encoded[i + 1];
            const char b = char(std::toupper(static_cast<unsigned char>(encoded[i + 2])));
            // These four characters are written plainly in a user part. A literal percent sign is
            // "%25" by now, so a "%3A" found here can only stand for a colon.
            const char restored = a == '3' && b == 'A'   ? ':'
                                  : a == '2' && b == 'B' ? '+'
                                  : a == '3' && b == 'F' ? '?'
                                  : a == '2' && b == 'F' ? '/'
                                                         : 0;
            if (restored) {
                out += restored;
                i += 2;
                continue;
            }
        }
        out += encoded[i];
    }
    return out;
}

std::optional<URI> normalizeTarget(std::string_view target, std::optional<std::string_view> domain)
{
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    // Splits at each at-sign. An empty target still gives one empty piece, so pieces.back() below
    // has an element.
    while (true) {
        const auto at = target.find('@', from);
        pieces.push_back(target.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos)
            break;
        from = at + 1;
    }
    std::string user;
    std::string host;
    if (pieces.size() == 1) {
        if (!domain)
            return std::nullopt;
        user = std::string(target);
        host = std::string(*domain);
    } else {
        // The last piece is the host, and domain is not used. Earlier at-signs belong to the user:
        // "a@b@host" gives user "a@b", which escapeUser turns into "a%40b".
        host = std::string(pieces.back());
        for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
            if (i)
                user += '@';
            user += pieces[i];
        }
    }
    // At most one prefix is removed, in either letter case. The result is built with "sip:"
    // whichever it was.
    for (std::string_view scheme : {"sips:", "sip:", "tel:"}) {
        if (startsWithNoCase(user, scheme)) {
            user.erase(0, scheme.size());
            break;
        }
    }
    // Signs are removed only when the whole user reads as a phone number: "+1-(555).0100" becomes
    // "+15550100", while "j.doe" keeps its dot.
    if (looksLikePhoneNumber(user))
        std::erase_if(user, isPhoneSign);
    return URI::parse("sip:" + escapeUser(user) + "@" + host);
}

bool test100(std::string_view code)
{
    return code == "100";
}

// Demands exactly three digits, so "20" and "2000" are in no class. The casts are needed because
// isdigit is undefined for negative char values.
static bool testClass(std::string_view code, char first)
{
    return code.size() == 3 && code[0] == first &&
           std::isdigit(static_cast<unsigned char>(code[1])) &&
           std::isdigit(static_cast<unsigned char>(code[2]));
}

bool test1XX(std::string_view code)
{
    return testClass(code, '1');
}

bool test2XX(std::string_view code)
{
    return testClass(code, '2');
}

std::string sipErrorCause(int statusCode)
{
    std::string cause = "SIP Failure Code";
    // The loops run on after a match, so if two entries list the same code the later one wins.
    for (const auto &entry : sipErrorCauses())
        for (int code : entry.codes)
            if (code == statusCode)
                cause = std::string(entry.cause);
    return cause;
}

bool isDecimal(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        return !std::isnan(value.toDouble());
    case QMetaType::QString: {
        // Accepts " 7 ", "5.", ".5", "1e3" and "-Infinity", and refuses an empty text, "0x10" and
        // "1,5". The text "NaN" counts as a number, unlike a floating-point NaN above. The pattern
        // is compiled once, on first use.
        static const std::regex number(
            R"(^\s*[+-]?((\d+\.?\d*|\.\d+)([eE][+-]?\d+)?|NaN|Infinity)\s*$)");
        return std::regex_match(value.toString().toStdString(), number);
    }
    default:
        throw TypeError("isDecimal: value is neither a number nor a text");
    }
}

std::size_t str_utf8_length(std::string_view utf8)
{
    // Counts bytes, not characters: "é" counts as two.
    return utf8.size();
}

std::string calculateMD5(std::string_view utf8)
{
    return QCryptographicHash::hash(QByteArrayView(utf8.data(), qsizetype(utf8.size())),
                                    QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

} // namespace talvenet
