#pragma once

// A cursor over the bytes of one header value with the byte classes of the SIP grammar. The
// readers built on it only follow the shapes of a value whose reading by the grammar they know
// exactly; anything else makes them give up, and the grammar engine reads the text instead.
// Giving up is a mark on the scanner, not an exception: a reader that meets a shape it does not
// follow costs no more than reading that far, so the engine runs at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace talvenet::fast {

// Byte classes, as bits of one table entry.
enum ByteClass : std::uint16_t {
    Digit = 1 << 0,
    Alpha = 1 << 1,
    Token = 1 << 2, // alphanum and - . ! % * _ + ` ' ~
    TokenNoDot = 1 << 3,
    Label = 1 << 4,       // alphanum and - _ (the rest of a domain label)
    User = 1 << 5,        // unreserved and & = + $ , ; ? / (no escapes)
    Password = 1 << 6,    // unreserved and & = + $ , (no escapes)
    ParamChar = 1 << 7,   // unreserved and [ ] / : & + $ (no escapes)
    Word = 1 << 8,        // the characters of a Call-ID word
    Reason = 1 << 9,      // reserved, unreserved, space and tab (no escapes, ASCII only)
    QuotedText = 1 << 10, // printable ASCII inside quotes but the quote and the backslash
    HeaderChar = 1 << 11, // unreserved and [ ] / ? : + $ (a URI header's name or value)
    HexDigit = 1 << 12,
    Alphanum = Digit | Alpha,
};

namespace detail {
constexpr bool in(char c, std::string_view set)
{
    return set.find(c) != std::string_view::npos;
}

constexpr std::array<std::uint16_t, 256> makeClasses()
{
    std::array<std::uint16_t, 256> table{};
    for (int b = 0; b < 128; ++b) {
        const char c = char(b);
        std::uint16_t bits = 0;
        const bool digit = c >= '0' && c <= '9';
        const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool alnum = digit || alpha;
        const bool mark = in(c, "-_.!~*'()");
        const bool unreserved = alnum || mark;
        if (digit)
            bits |= Digit;
        if (alpha)
            bits |= Alpha;
        if (alnum || in(c, "-.!%*_+`'~"))
            bits |= Token;
        if (alnum || in(c, "-!%*_+`'~"))
            bits |= TokenNoDot;
        if (alnum || in(c, "-_"))
            bits |= Label;
        if (unreserved || in(c, "&=+$,;?/"))
            bits |= User;
        if (unreserved || in(c, "&=+$,"))
            bits |= Password;
        if (unreserved || in(c, "[]/:&+$"))
            bits |= ParamChar;
        if (alnum || in(c, "-.!%*_+`'~()<>:\\\"/[]?{}"))
            bits |= Word;
        if (unreserved || in(c, ";/?:@&=+$, \t"))
            bits |= Reason;
        if (b >= 0x20 && b <= 0x7E && c != '"' && c != '\\')
            bits |= QuotedText;
        if (unreserved || in(c, "[]/?:+$"))
            bits |= HeaderChar;
        if (digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
            bits |= HexDigit;
        table[b] = bits;
    }
    return table;
}
} // namespace detail

inline constexpr std::array<std::uint16_t, 256> byteClasses = detail::makeClasses();

inline bool isClass(int byte, std::uint16_t classes)
{
    return byte >= 0 && (byteClasses[byte] & classes) != 0;
}

class FastScanner
{
public:
    explicit FastScanner(std::string_view text)
        : m_text(text)
    {}

    // Gives up on the text: from here on the cursor stands at the end, so every read finds
    // nothing and every loop of a reader ends; the reader's value is thrown away.
    void giveUp()
    {
        m_failed = true;
        m_pos = m_text.size();
    }
    bool failed() const { return m_failed; }
    // Gives up unless the condition holds; the condition, for readers that stop at once.
    bool need(bool condition)
    {
        if (!condition)
            giveUp();
        return condition;
    }

    std::size_t pos() const { return m_pos; }
    // Moves the cursor back or on; a scanner that gave up stays at the end.
    void setPos(std::size_t pos)
    {
        if (!m_failed)
            m_pos = pos;
    }
    bool atEnd() const { return m_pos >= m_text.size(); }
    // The byte at pos + ahead, or -1 past the end.
    int peek(std::size_t ahead = 0) const
    {
        const std::size_t at = m_pos + ahead;
        return at < m_text.size() ? static_cast<unsigned char>(m_text[at]) : -1;
    }
    bool is(std::uint16_t classes, std::size_t ahead = 0) const
    {
        return isClass(peek(ahead), classes);
    }
    bool eat(char c)
    {
        if (peek() != static_cast<unsigned char>(c))
            return false;
        ++m_pos;
        return true;
    }
    // The longest run of bytes of the classes from pos on (possibly empty), consumed.
    std::string_view run(std::uint16_t classes);
    // The same where "%" and two hex digits also stand for one byte of the run; escaped is set
    // when the run holds one. A "%" without two hex digits ends the run.
    std::string_view runEscaped(std::uint16_t classes, bool &escaped);
    // Up to max digits, consumed.
    std::string_view digits(std::size_t max);
    // A literal whose letters match in either case, consumed when it matches.
    bool eatAnyCase(std::string_view literal);
    // A literal matched byte for byte, consumed when it matches.
    bool eatExact(std::string_view literal);

    // Optional blanks (spaces and tabs); gives up when a line break follows them, since folded
    // lines are left to the grammar.
    void blanks();
    // One or more blanks (a required white space), not followed by a line break.
    void someBlanks();
    // Blanks, the separator c, blanks; false, with the cursor where it was, when c is not there.
    bool separator(char c);

    std::string_view text() const { return m_text; }
    std::string_view slice(std::size_t from) const { return m_text.substr(from, m_pos - from); }
    std::string_view slice(std::size_t from, std::size_t to) const
    {
        return m_text.substr(from, to - from);
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

// ASCII case conversions of a text.
std::string lowered(std::string_view text);
std::string uppered(std::string_view text);
bool equalsAnyCase(std::string_view text, std::string_view lowerLiteral);
bool startsAnyCase(std::string_view text, std::string_view lowerLiteral);

// The grammar reads a literal that matches the start of a longer token and then stops there; such
// text is left to the grammar. True when text is a strict extension of one of the literals.
bool extendsLiteral(std::string_view text, std::initializer_list<std::string_view> lowerLiterals);

} // namespace talvenet::fast
