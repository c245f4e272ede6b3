/*
 * Moves a cursor through one header value and compares ASCII text without regard to case. A read
 * that matches advances the cursor and a miss leaves it in place, except where blanks meet a line
 * break or a required blank is absent: then the scanner gives up and the cursor jumps to the end.
 */
#include "talvenet/grammar/fast/fast_scanner.h"

namespace talvenet::fast {

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

} // namespace

std::string_view FastScanner::run(std::uint16_t wanted)
{
    const std::size_t from = m_pos;
    // The cast keeps the table index non-negative where char is signed; bytes from 128 up have no
    // class and end the run.
    while (m_pos < m_text.size() &&
           (byteClasses[static_cast<unsigned char>(m_text[m_pos])] & wanted))
        ++m_pos;
    return m_text.substr(from, m_pos - from);
}

std::string_view FastScanner::runEscaped(std::uint16_t wanted, bool &escaped)
{
    const std::size_t from = m_pos;
    for (;;) {
        run(wanted);
        if (peek() != '%' || !is(HexDigit, 1) || !is(HexDigit, 2))
            break;
        // Set but never cleared, so the caller initialises it. The run is returned undecoded:
        // "a%41b" stays as written.
        escaped = true;
        m_pos += 3;
    }
    return m_text.substr(from, m_pos - from);
}

std::string_view FastScanner::digits(std::size_t max)
{
    const std::size_t from = m_pos;
    while (m_pos - from < max && m_pos < m_text.size() && m_text[m_pos] >= '0' &&
           m_text[m_pos] <= '9')
        ++m_pos;
    return m_text.substr(from, m_pos - from);
}

bool FastScanner::eatAnyCase(std::string_view literal)
{
    // The subtraction is unsigned and relies on m_pos not exceeding the text size.
    if (m_text.size() - m_pos < literal.size())
        return false;
    for (std::size_t i = 0; i < literal.size(); ++i)
        if (lower(m_text[m_pos + i]) != lower(literal[i]))
            return false;
    m_pos += literal.size();
    return true;
}

bool FastScanner::eatExact(std::string_view literal)
{
    if (m_text.substr(m_pos, literal.size()) != literal)
        return false;
    m_pos += literal.size();
    return true;
}

void FastScanner::blanks()
{
    while (peek() == ' ' || peek() == '\t')
        ++m_pos;
    need(peek() != '\r' && peek() != '\n');
}

void FastScanner::someBlanks()
{
    const std::size_t from = m_pos;
    blanks();
    need(m_pos > from);
}

bool FastScanner::separator(char c)
{
    const std::size_t from = m_pos;
    blanks();
    if (!eat(c)) {
        // Has no effect if blanks gave up, so false can also mean failure.
        setPos(from);
        return false;
    }
    blanks();
    // Blanks after c may give up as well; returning false then ends the caller's loop.
    return !m_failed;
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = lower(c);
    return out;
}

std::string uppered(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return out;
}

bool equalsAnyCase(std::string_view text, std::string_view lowerLiteral)
{
    return text.size() == lowerLiteral.size() && startsAnyCase(text, lowerLiteral);
}

bool startsAnyCase(std::string_view text, std::string_view lowerLiteral)
{
    if (text.size() < lowerLiteral.size())
        return false;
    // Only text is lowered, so an upper-case letter in lowerLiteral would never match.
    for (std::size_t i = 0; i < lowerLiteral.size(); ++i)
        if (lower(text[i]) != lowerLiteral[i])
            return false;
    return true;
}

bool extendsLiteral(std::string_view text, std::initializer_list<std::string_view> lowerLiterals)
{
    // With "udp" listed, "udp" itself gives false and "UDPx" gives true.
    for (std::string_view literal : lowerLiterals)
        if (text.size() > literal.size() && startsAnyCase(text, literal))
            return true;
    return false;
}

} // namespace talvenet::fast
