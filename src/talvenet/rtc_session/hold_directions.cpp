/*
 * Reads the hold state out of a parsed offer and writes hold directions into SDP text. The two
 * entry points share no state: readOfferedHold() walks the parsed map, while holdDirections()
 * works on raw lines. The latter collects each audio or video section up to the next m= line,
 * derives the new direction from the old one and the two hold flags, and writes the section out.
 */
#include "talvenet/rtc_session/hold_directions.h"

#include <QVariantList>

#include <array>
#include <vector>

namespace talvenet {

namespace {

constexpr std::array<const char *, 4> kDirections{"sendrecv", "sendonly", "recvonly", "inactive"};

// Accepts a list, a single value, which becomes a list of one, or nothing, which gives an empty
// list, so the caller can loop without special cases.
QVariantList mediaOf(const QVariantMap &sdp)
{
    const QVariant value = sdp.value(QStringLiteral("media"));
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList();
    QVariantList one;
    if (value.isValid())
        one.append(value);
    return one;
}

bool isAudioOrVideo(const QString &type)
{
    return type == QLatin1String("audio") || type == QLatin1String("video");
}

// The direction word of an "a=..." line, or "" for any other line.
std::string directionOf(const std::string &line)
{
    for (const char *word : kDirections)
        if (line == std::string("a=") + word)
            return word;
    return {};
}

// Expects at least one flag set; with neither, sendrecv would turn into recvonly. An empty
// direction counts as sendrecv, the SDP default. Under a local hold recvonly becomes inactive,
// since receiving was all it did.
std::string heldDirection(const std::string &current, bool localHold, bool remoteHold)
{
    if (localHold && remoteHold)
        return "inactive";
    if (current == "recvonly")
        return "inactive";
    if (current.empty() || current == "sendrecv")
        return localHold ? "sendonly" : "recvonly";
    return current;
}

struct Line
{
    std::string text; // without its line end
    std::string eol;
};

// Keeps each line end apart from its text, so joining text and eol again gives back the input
// exactly. A last line without an end gets an empty eol.
std::vector<Line> linesOf(const std::string &sdp)
{
    std::vector<Line> out;
    std::size_t start = 0;
    while (start < sdp.size()) {
        std::size_t end = sdp.find('\n', start);
        Line line;
        if (end == std::string::npos) {
            line.text = sdp.substr(start);
            start = sdp.size();
        } else {
            line.text = sdp.substr(start, end - start);
            line.eol = "\n";
            start = end + 1;
        }
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.eol = "\r" + line.eol;
        }
        out.push_back(std::move(line));
    }
    return out;
}

// The trailing space makes the whole media type match, not just a prefix of it.
bool isHeldKind(const std::string &mline)
{
    return mline.rfind("m=audio ", 0) == 0 || mline.rfind("m=video ", 0) == 0;
}

} // namespace

OfferedHold readOfferedHold(const QVariantMap &sdp)
{
    OfferedHold out;
    const QString sessionDirection = sdp.value(QStringLiteral("direction")).toString();
    QString last;
    bool any = false;
    for (const QVariant &entry : mediaOf(sdp)) {
        const QVariantMap media = entry.toMap();
        const QString type = media.value(QStringLiteral("type")).toString();
        if (!isAudioOrVideo(type))
            continue;
        any = true;
        out.video = out.video || type == QLatin1String("video");
        last = media.value(QStringLiteral("direction")).toString();
        if (last.isEmpty())
            last = sessionDirection;
    }
    // Only the last audio or video section counts for hold, while video is remembered from any of
    // them. Audio sendonly followed by video sendrecv gives video true and hold false.
    out.hold = any && (last == QLatin1String("sendonly") || last == QLatin1String("inactive"));
    return out;
}

std::string holdDirections(const std::string &sdp, bool localHold, bool remoteHold)
{
    if (!localHold && !remoteHold)
        return sdp;
    const std::vector<Line> lines = linesOf(sdp);
    // Line end for the lines added below: that of the first line that has one, else CRLF.
    std::string eol = "\r\n";
    for (const Line &line : lines)
        if (!line.eol.empty()) {
            eol = line.eol;
            break;
        }

    std::string out;
    std::vector<Line> section; // the audio or video section being read
    // A section is buffered whole because its direction line may come anywhere in it and the last
    // one decides the new word.
    const auto flush = [&] {
        if (section.empty())
            return;
        std::string current;
        for (const Line &line : section)
            if (const std::string word = directionOf(line.text); !word.empty())
                current = word;
        const std::string wanted = heldDirection(current, localHold, remoteHold);
        bool written = false;
        for (const Line &line : section) {
            if (!directionOf(line.text).empty()) {
                // One direction per section: the first line takes the new word, others go.
                if (!written)
                    out += "a=" + wanted + (line.eol.empty() ? eol : line.eol);
                written = true;
                continue;
            }
            // A line without an end gets one here, so that an appended direction starts on its own
            // line: a bare "m=audio 9 RTP/AVP 0" under local hold is followed by CRLF and
            // "a=sendonly".
            out += line.text + (line.eol.empty() ? eol : line.eol);
        }
        if (!written)
            out += "a=" + wanted + eol;
        section.clear();
    };
    bool inHeldSection = false;
    for (const Line &line : lines) {
        // Lines before the first m= line are never buffered, so session-level attributes are
        // copied unchanged.
        if (line.text.rfind("m=", 0) == 0) {
            flush();
            inHeldSection = isHeldKind(line.text);
        }
        if (inHeldSection)
            section.push_back(line);
        else
            out += line.text + line.eol;
    }
    // No m= line follows the last section, so it is written here; without this it would be lost.
    flush();
    return out;
}

} // namespace talvenet
