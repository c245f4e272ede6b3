/*
 * Turns a textual stack trace into file and line pairs and prints the first ten in short form. The
 * text is parsed when frames are first asked for, and formatStackTrace() works on that cached
 * result.
 */
#include "talvenet/stack_trace.h"

#include "talvenet/exceptions.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace talvenet {

namespace {

int parseNumber(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw FormatException("Invalid number in stack frame: " + text.toStdString());
    return value;
}

} // namespace

ParsedStackTrace::ParsedStackTrace(std::string trace, int framesToSkip)
    : m_trace(std::move(trace))
    , m_skip(framesToSkip)
{}

const std::vector<Stackframe> &ParsedStackTrace::frames() const
{
    if (m_frames)
        return *m_frames;
    static const QRegularExpression frameLine(QStringLiteral(R"(^#[0-9]+[\s]+(.+) \(([^\s]+)\))"));
    std::vector<Stackframe> frames;
    const QStringList lines = QString::fromStdString(m_trace).split(QLatin1Char('\n'));
    // The skip counts lines of text, not recognised frames; a negative count skips nothing.
    for (qsizetype i = std::max(0, m_skip); i < lines.size(); ++i) {
        const auto match = frameLine.match(lines[i]);
        if (!match.hasMatch())
            continue;
        const QStringList parts = match.captured(2).split(QLatin1Char(':'));
        if (parts.size() < 2)
            throw FormatException("Stack frame location without ':': " +
                                  match.captured(2).toStdString());
        QString file = parts[1];
        file.replace(QStringLiteral("<anonymous closure>"), QStringLiteral("()"));
        const int line = parts.size() > 2 ? parseNumber(parts[2]) : 0;
        if (parts.size() > 3)
            parseNumber(parts[3]); // the column is checked but not kept
        frames.push_back({file.toStdString(), line});
    }
    // Stored only after the whole trace has parsed, so a trace that throws does so again on the
    // next call.
    m_frames = std::move(frames);
    return *m_frames;
}

std::optional<std::string> ParsedStackTrace::formatStackTrace() const
{
    const auto &all = frames();
    if (all.empty())
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < all.size() && i < 10; ++i) {
        if (i)
            out += '\n';
        const auto slash = all[i].file.find_last_of('/');
        out += (slash == std::string::npos ? all[i].file : all[i].file.substr(slash + 1)) + ":" +
               std::to_string(all[i].line);
    }
    return out;
}

} // namespace talvenet
