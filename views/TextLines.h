#pragma once
// What a line break is, and how a line is added, for every memo and rich-text
// control of the program, whatever holds its text.
//
// A line break is carriage return and line feed. A line is the text up to a
// line break ("\n", with the "\r" just before it, if any); a text that ends
// in a line break has no empty line after it. Adding a line puts the line
// and a line break after the text; when the text does not end in a line
// break, one comes first, so that the new line never joins the last one.

#include <string>
#include <string_view>
#include <vector>

namespace tamsel::views {

inline constexpr std::string_view kLineBreak = "\r\n";

// Whether adding a line to `text` needs a line break before it.
inline bool NeedsBreakBefore(std::string_view text)
{
    return !text.empty() && text.back() != '\n';
}

// What goes after `text` to add `line`.
inline std::string LineAddition(std::string_view text, std::string_view line)
{
    std::string addition;
    addition.reserve(line.size() + 2 * kLineBreak.size());
    if (NeedsBreakBefore(text))
        addition += kLineBreak;
    addition += line;
    addition += kLineBreak;
    return addition;
}

// The lines of `text`, without their line breaks.
inline std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        const std::size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
        if (end > at && text[end - 1] == '\r')
            --end;
        lines.push_back(text.substr(at, end - at));
        at = next;
    }
    return lines;
}

} // namespace tamsel::views
