#include "talvenet/rtc_session/text_sections.h"

#include <algorithm>

namespace talvenet {

namespace {

struct Sections
{
    std::string head; // session lines, each with its line end
    std::vector<std::string> media;
    std::string eol = "\r\n";
};

// Splits at each line that starts "m=", keeping every byte of the text.
Sections split(const std::string &sdp)
{
    Sections out;
    // One CRLF anywhere selects CRLF. Bare LF is chosen only when LF is the sole line end, and
    // text without line breaks keeps the default.
    if (sdp.find("\r\n") == std::string::npos && sdp.find('\n') != std::string::npos)
        out.eol = "\n";
    std::size_t start = 0;
    std::string *current = &out.head;
    while (start < sdp.size()) {
        std::size_t end = sdp.find('\n', start);
        end = end == std::string::npos ? sdp.size() : end + 1;
        const std::string line = sdp.substr(start, end - start);
        if (line.rfind("m=", 0) == 0) {
            out.media.emplace_back();
            // Set again after each emplace_back, which may move the vector's elements and leave
            // the old pointer dangling.
            current = &out.media.back();
        }
        *current += line;
        start = end;
    }
    return out;
}

std::string firstLine(const std::string &section)
{
    const std::size_t end = section.find_first_of("\r\n");
    return section.substr(0, end);
}

std::string midOf(const std::string &section)
{
    const std::string key = "a=mid:";
    const std::size_t at = section.find(key);
    if (at == std::string::npos)
        return {};
    const std::size_t end = section.find_first_of("\r\n", at);
    // Without a line end, end is npos and the count is huge; substr clamps it to the rest of the
    // section.
    return section.substr(at + key.size(), end - at - key.size());
}

// "m=text 5000 RTP/AVP 98" -> "m=text 0 RTP/AVP 98"
std::string withPortZero(const std::string &mline)
{
    const std::size_t firstSpace = mline.find(' ');
    if (firstSpace == std::string::npos)
        return mline;
    const std::size_t secondSpace = mline.find(' ', firstSpace + 1);
    if (secondSpace == std::string::npos)
        return mline;
    return mline.substr(0, firstSpace + 1) + "0" + mline.substr(secondSpace);
}

} // namespace

SdpWithoutText removeTextSections(const std::string &sdp)
{
    Sections sections = split(sdp);
    SdpWithoutText out;
    out.sdp = sections.head;
    for (std::size_t i = 0; i < sections.media.size(); ++i) {
        const std::string &section = sections.media[i];
        // The character after "m=text" must end the word, so a longer media name such as
        // "m=textual" stays in.
        if (section.rfind("m=text", 0) == 0 && (section.size() == 6 || section[6] == ' ' ||
                                                section[6] == '\r' || section[6] == '\n')) {
            // The index counts removed sections too: for audio, text, video the text section is
            // recorded as 1.
            out.removed.push_back({i, firstLine(section), midOf(section)});
            continue;
        }
        out.sdp += section;
    }
    return out;
}

std::string restoreRejectedSections(const std::string &answer,
                                    const std::vector<RemovedMediaSection> &removed)
{
    if (removed.empty())
        return answer;
    Sections sections = split(answer);
    std::vector<RemovedMediaSection> ordered = removed;
    // Ascending order puts each section at its final index. With 0 and 1 removed and only section
    // 2 left, inserting 1 first would end as 0, 2, 1.
    std::sort(ordered.begin(), ordered.end(),
              [](const auto &a, const auto &b) { return a.index < b.index; });
    for (const RemovedMediaSection &section : ordered) {
        std::string text = withPortZero(section.mline) + sections.eol;
        if (!section.mid.empty())
            text += "a=mid:" + section.mid + sections.eol;
        // An index beyond the answer's sections is clamped, so the section goes to the end.
        const std::size_t at = std::min(section.index, sections.media.size());
        sections.media.insert(sections.media.begin() + std::ptrdiff_t(at), text);
    }
    std::string out = sections.head;
    for (const std::string &section : sections.media)
        out += section;
    return out;
}

} // namespace talvenet
