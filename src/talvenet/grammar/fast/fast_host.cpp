#include "talvenet/grammar/fast/fast_host.h"

#include "talvenet/grammar/fast/fast_scanner.h"

namespace talvenet::fast {

namespace {

constexpr std::size_t none = std::string_view::npos;

int byteAt(std::string_view text, std::size_t i)
{
    return i < text.size() ? static_cast<unsigned char>(text[i]) : -1;
}

bool isDigitAt(std::string_view text, std::size_t i)
{
    return isClass(byteAt(text, i), Digit);
}

// dec-octet as an ordered choice: "25" %x30-35 / "2" %x30-34 DIGIT / "1" 2DIGIT / %x31-39 DIGIT
// / DIGIT; the first alternative that matches wins and is never reopened.
std::size_t decOctetEnd(std::string_view text, std::size_t p)
{
    const int c = byteAt(text, p);
    if (c == '2') {
        if (byteAt(text, p + 1) == '5' && byteAt(text, p + 2) >= '0' && byteAt(text, p + 2) <= '5')
            return p + 3;
        if (byteAt(text, p + 1) >= '0' && byteAt(text, p + 1) <= '4' && isDigitAt(text, p + 2))
            return p + 3;
    }
    if (c == '1' && isDigitAt(text, p + 1) && isDigitAt(text, p + 2))
        return p + 3;
    if (c >= '1' && c <= '9' && isDigitAt(text, p + 1))
        return p + 2;
    if (isDigitAt(text, p))
        return p + 1;
    return none;
}

// The pieces of the IPv6address rule. Each takes a position (none passes through) and gives the
// end of its match or none; repetitions are greedy and never give back what they took, as in
// the grammar.
class Ipv6Pieces
{
public:
    explicit Ipv6Pieces(std::string_view text)
        : m_text(text)
    {}

    // h16: one to four hex digits.
    std::size_t h16(std::size_t p) const
    {
        if (p == none)
            return none;
        std::size_t e = p;
        while (e - p < 4 && isClass(byteAt(m_text, e), HexDigit))
            ++e;
        return e > p ? e : none;
    }
    std::size_t colon(std::size_t p) const
    {
        return p != none && byteAt(m_text, p) == ':' ? p + 1 : none;
    }
    std::size_t doubleColon(std::size_t p) const { return colon(colon(p)); }
    // n times h16 ":".
    std::size_t groups(std::size_t p, int n) const
    {
        for (int i = 0; i < n && p != none; ++i)
            p = colon(h16(p));
        return p;
    }
    // Up to n times ":" h16.
    std::size_t leading(std::size_t p, int n) const
    {
        if (p == none)
            return none;
        for (int i = 0; i < n; ++i) {
            const std::size_t next = h16(colon(p));
            if (next == none)
                break;
            p = next;
        }
        return p;
    }
    // ls32: h16 ":" h16, or else an IPv4 address.
    std::size_t ls32(std::size_t p) const
    {
        if (p == none)
            return none;
        const std::size_t pair = h16(colon(h16(p)));
        return pair != none ? pair : ipv4End(m_text, p);
    }

private:
    std::string_view m_text;
};

} // namespace

std::size_t hostnameEnd(std::string_view text, std::size_t from)
{
    std::size_t p = from;
    // Labels followed by a dot are taken while a letter or digit follows the dot; what is left
    // must be the top label, which begins with a letter.
    while (isClass(byteAt(text, p), Alphanum)) {
        std::size_t e = p + 1;
        while (isClass(byteAt(text, e), Label))
            ++e;
        if (byteAt(text, e) == '.' && isClass(byteAt(text, e + 1), Alphanum)) {
            p = e + 1;
            continue;
        }
        break;
    }
    if (!isClass(byteAt(text, p), Alpha))
        return none;
    std::size_t e = p + 1;
    while (isClass(byteAt(text, e), Label))
        ++e;
    if (byteAt(text, e) == '.')
        ++e;
    return e;
}

std::size_t ipv4End(std::string_view text, std::size_t from)
{
    std::size_t p = from;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (byteAt(text, p) != '.')
                return none;
            ++p;
        }
        p = decOctetEnd(text, p);
        if (p == none)
            return p;
    }
    return p;
}

std::size_t ipv6End(std::string_view text, std::size_t from)
{
    // The rule's fifteen alternatives in its order (the first that matches wins), with the runs
    // they share scanned once: g[k] is the end of k groups "h16 :" after a leading "::", r[k] the
    // end of the first h16 and k more ":" h16, as far as they go.
    const Ipv6Pieces x(text);
    if (const std::size_t end = x.ls32(x.groups(from, 6)); end != none)
        return end;
    const std::size_t doubleColon = x.doubleColon(from);
    if (doubleColon != none) {
        std::size_t g[6] = {doubleColon, none, none, none, none, none};
        for (int k = 1; k < 6; ++k)
            g[k] = x.colon(x.h16(g[k - 1]));
        for (int k : {5, 4, 3, 2, 1, 0})
            if (const std::size_t end = x.ls32(g[k]); end != none)
                return end;
        return x.h16(doubleColon);
    }
    const std::size_t first = x.h16(from);
    if (first == none)
        return none;
    if (const std::size_t end = x.ls32(x.groups(x.doubleColon(first), 4)); end != none)
        return end;
    std::size_t r[7] = {first, first, first, first, first, first, first};
    for (int k = 1; k < 7; ++k) {
        const std::size_t next = x.h16(x.colon(r[k - 1]));
        r[k] = next != none ? next : r[k - 1];
    }
    const std::size_t tails[] = {
        x.ls32(x.groups(x.doubleColon(r[1]), 3)),
        x.ls32(x.groups(x.doubleColon(r[2]), 2)),
        x.ls32(x.colon(x.h16(x.doubleColon(r[3])))),
        x.ls32(x.doubleColon(r[4])),
        x.h16(x.doubleColon(r[5])),
        x.doubleColon(r[6]),
    };
    for (std::size_t end : tails)
        if (end != none)
            return end;
    return none;
}

std::size_t ipv6ReferenceEnd(std::string_view text, std::size_t from)
{
    if (byteAt(text, from) != '[')
        return none;
    const std::size_t end = ipv6End(text, from + 1);
    return end != none && byteAt(text, end) == ']' ? end + 1 : none;
}

Host readHost(FastScanner &s)
{
    const std::string_view text = s.text();
    const std::size_t from = s.pos();
    Host host{{}, "domain"};
    std::size_t end = none;
    if (s.is(Alphanum))
        end = hostnameEnd(text, from);
    if (end != none) {
        host.text = lowered(text.substr(from, end - from));
    } else {
        if (s.is(Digit))
            end = ipv4End(text, from);
        if (end != none) {
            host.type = "IPv4";
        } else {
            end = ipv6ReferenceEnd(text, from);
            host.type = "IPv6";
        }
        if (!s.need(end != none))
            return host;
        host.text = std::string(text.substr(from, end - from));
    }
    s.setPos(end);
    return host;
}

} // namespace talvenet::fast
