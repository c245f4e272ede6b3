#include "talvenet/grammar/grammar.h"

#include "talvenet/exceptions.h"
#include "talvenet/grammar/fast/fast_paths.h"
#include "talvenet/grammar/grammar_parser.h"
#include "talvenet/grammar/parser_error.h"
#include "talvenet/grammar/uri_parser.h"
#include "talvenet/logger.h"
#include "talvenet/uri.h"

#include <memory>
#include <string>
#include <vector>

namespace talvenet {

namespace {

// URI::parse reads through the grammar wherever the grammar is linked in.
const bool uriParserInstalled = (URI::setParser(&parseSipUri), true);

Grammar::OutputSink &outputSink()
{
    static Grammar::OutputSink sink;
    return sink;
}

// Control bytes other than tab become visible escapes; everything else is kept as it is.
std::string printable(std::string_view line)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(line.size());
    for (char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

bool diagnosticsHeard()
{
    return outputSink() || logger().isEnabled(LogLevel::debug);
}

void printLine(std::string_view line)
{
    const std::string safe = printable(line);
    if (const Grammar::OutputSink &sink = outputSink())
        sink(safe);
    else
        logger().debug(safe);
}

// Parsers are kept for reuse: setting one up (memo tables, counters, buffers) costs more than
// many parses. An action may parse again while its parser runs (a URI read through the
// grammar), so a parser in use is never handed out a second time.
class ParserLease
{
public:
    ParserLease()
    {
        if (idle().empty()) {
            m_parser = std::make_unique<GrammarParser>();
        } else {
            m_parser = std::move(idle().back());
            idle().pop_back();
            m_parser->renewData();
        }
    }
    ~ParserLease()
    {
        if (idle().size() < maxIdle)
            idle().push_back(std::move(m_parser));
    }
    ParserLease(const ParserLease &) = delete;
    ParserLease &operator=(const ParserLease &) = delete;

    GrammarParser &operator*() const { return *m_parser; }
    GrammarParser *operator->() const { return m_parser.get(); }

private:
    static constexpr std::size_t maxIdle = 4;
    static std::vector<std::unique_ptr<GrammarParser>> &idle()
    {
        thread_local std::vector<std::unique_ptr<GrammarParser>> parsers;
        return parsers;
    }
    std::unique_ptr<GrammarParser> m_parser;
};

} // namespace

void Grammar::setOutputSink(OutputSink sink)
{
    outputSink() = std::move(sink);
}

GrammarValue Grammar::parse(std::string_view text, std::string_view startRule)
{
    if (std::optional<GrammarValue> value = fast::parse(text, startRule))
        return std::move(*value);
    ParserLease parser;
    GrammarValue value = parser->parse(text, startRule);
    if (parser->success)
        return value;
    if (!diagnosticsHeard())
        throw FormatException();

    std::vector<ParserErrorMessage> messages;
    for (const GrammarParserError &error : parser->errors())
        messages.emplace_back(error.message, error.start, error.position);
    const std::vector<std::string> lines = ParserErrorFormatter::format(messages);

    printLine("input => " + std::string(text) + ", rule => " + std::string(startRule));
    if (lines.empty())
        printLine("");
    for (const std::string &line : lines)
        printLine(line);
    throw FormatException();
}

} // namespace talvenet
