// The rich-text view's paste: what it is given, decided from the formats.

#include "framework/RichPaste.h"

#include "clipboard/TClipboard.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <optional>

namespace tamsel {

namespace {

using Encoding = RichPaste::Encoding;

// Rtf() tries these in order and settles on the first one offered.
constexpr std::array<std::string_view, 2> kRtfNames = {"Rich Text Format", "text/rtf"};
constexpr std::string_view kHtmlName = "text/html";
constexpr std::string_view kUnicodeTextName = "CF_UNICODETEXT";
// The formats the program reads as its text (kTextFormat), by the systems'
// names: X11's, then Windows'.
constexpr std::array<std::string_view, 5> kTextNames = {"UTF8_STRING", "STRING", "CF_TEXT", "CF_UNICODETEXT",
                                                        "CF_OEMTEXT"};

// The mark is ff fe for little-endian and fe ff for big-endian. The casts matter because a plain
// char may be signed, and 0xff would then never compare equal.
bool HasUtf16Mark(std::string_view bytes)
{
    return bytes.size() >= 2 && ((static_cast<unsigned char>(bytes[0]) == 0xff &&
                                  static_cast<unsigned char>(bytes[1]) == 0xfe) ||
                                 (static_cast<unsigned char>(bytes[0]) == 0xfe &&
                                  static_cast<unsigned char>(bytes[1]) == 0xff));
}

// The markup's ASCII, one byte a character: what the scan of its tags needs.
std::string Narrow(std::string_view html)
{
    if (!HasUtf16Mark(html))
        return std::string(html);
    // Only called with a mark present, so a first byte other than 0xff means big-endian. The loop
    // then starts at 2, past the mark, and its condition leaves out an odd last byte.
    const bool little = static_cast<unsigned char>(html[0]) == 0xff;
    std::string narrow;
    narrow.reserve(html.size() / 2);
    for (std::size_t i = 2; i + 1 < html.size(); i += 2) {
        const unsigned low = static_cast<unsigned char>(html[little ? i : i + 1]);
        const unsigned high = static_cast<unsigned char>(html[little ? i + 1 : i]);
        // Everything outside ASCII becomes a filler, so that half of a character is not taken for
        // markup: U+013C has the low byte 3c, which alone would read as '<'.
        narrow += high == 0 && low < 0x80 ? static_cast<char>(low) : 'x';
    }
    return narrow;
}

// Counts UTF-16 in two-byte units, less one for the mark, so a surrogate pair counts as two. In
// UTF-8 the continuation bytes (10xxxxxx) are left out: c3 a9 is one character.
std::size_t MarkupChars(std::string_view html)
{
    if (HasUtf16Mark(html))
        return html.size() / 2 - 1;
    return static_cast<std::size_t>(std::count_if(html.begin(), html.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    }));
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements that have no content and no end tag.
bool IsVoid(std::string_view name)
{
    return IsOneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param",
                          "source", "track", "wbr"});
}

// What an element opened closes of the one open around it, as a parser of
// HTML takes it, so that siblings without end tags do not count as nested.
bool ClosesOpen(std::string_view opened, std::string_view open)
{
    // The caller asks again after each element it closes, so one tag can close several: with tr
    // and td open, a new tr closes the td and then the tr. An open table matches none of these
    // cases, which keeps the rows of an inner table from closing those of the outer one.
    if (opened == "li" || opened == "p" || opened == "option")
        return open == opened;
    if (opened == "td" || opened == "th")
        return open == "td" || open == "th";
    if (opened == "tr")
        return open == "td" || open == "th" || open == "tr";
    if (opened == "dt" || opened == "dd")
        return open == "dt" || open == "dd";
    return open == "p" && IsOneOf(opened, {"div", "table", "ul", "ol", "dl", "h1", "h2", "h3", "h4", "h5", "h6",
                                           "pre", "blockquote", "hr"});
}

// The text of an element the parser takes as it is, to its end tag.
bool IsRawText(std::string_view name)
{
    // A '<' inside these elements is no tag, so the scan jumps to the end tag instead of counting
    // what looks like markup in a script.
    return IsOneOf(name, {"script", "style", "title", "textarea"});
}

bool IsNameChar(char c)
{
    // The cast is needed because isalnum is undefined for negative values, which bytes from 0x80
    // up are where char is signed.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == ':' || c == '_';
}

// HTML names match in any case, so the scan lowers each one before it is compared with the lists
// above or with the open elements.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::size_t FindNoCase(std::string_view text, std::string_view what, std::size_t from)
{
    // The start is clamped to the size, since an iterator formed past the end would be undefined.
    // A start at or beyond the end finds nothing.
    const auto at = std::search(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())), text.end(),
                                what.begin(), what.end(), [](char a, char b) {
                                    return std::tolower(static_cast<unsigned char>(a)) ==
                                           std::tolower(static_cast<unsigned char>(b));
                                });
    return at == text.end() ? std::string_view::npos : static_cast<std::size_t>(at - text.begin());
}

// The character (not a continuation of one) that starts at `bytes[at]`, of
// `width` bytes.
bool StartsChar(std::string_view bytes, std::size_t at, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return (static_cast<unsigned char>(bytes[at]) & 0xc0) != 0x80;
    // Needs at + 1 to be in range, which BoundedText ensures by first cutting the text to whole
    // two-byte units.
    case Encoding::Utf16: {
        const unsigned high = static_cast<unsigned char>(bytes[at + 1]);
        return high < 0xdc || high > 0xdf; // not the second of a surrogate pair
    }
    case Encoding::Ansi:
        return true;
    }
    return true;
}

} // namespace

// Makes one pass over the tags and keeps the names of the elements now open as a stack, whose size
// is the nesting depth. No tree is built and nothing recurses, so deep markup costs this check no
// call stack. It returns false at the first bound that is passed.
bool HtmlWithinBounds(std::string_view html, const RichPasteRules& rules)
{
    const std::string text = Narrow(html);
    const std::string_view s(text);
    std::vector<std::string> open;
    std::size_t elements = 0;
    std::size_t at = 0;
    while ((at = s.find('<', at)) != std::string_view::npos) {
        // Tested before the general '<!' case, because a comment may hold '>' and tags that must
        // not be counted. A comment without an end takes the rest of the text.
        if (s.compare(at, 4, "<!--") == 0) {
            const std::size_t end = s.find("-->", at + 4);
            at = end == std::string_view::npos ? s.size() : end + 3;
            continue;
        }
        // A doctype or processing instruction runs to the next '>' and counts neither as an
        // element nor as depth.
        if (at + 1 < s.size() && (s[at + 1] == '!' || s[at + 1] == '?')) {
            const std::size_t end = s.find('>', at);
            at = end == std::string_view::npos ? s.size() : end + 1;
            continue;
        }
        const bool closing = at + 1 < s.size() && s[at + 1] == '/';
        std::size_t end = at + 1 + (closing ? 1 : 0);
        const std::size_t nameAt = end;
        while (end < s.size() && IsNameChar(s[end]))
            ++end;
        if (end == nameAt) { // a lone '<' is text
            ++at;
            continue;
        }
        const std::string name = Lower(s.substr(nameAt, end - nameAt));
        // The tag's end, past quoted attribute values.
        char quote = 0;
        // A '>' inside a quoted value does not end the tag: in <a title="x>y"> the scan stops at
        // the second '>'. A quote left open runs to the end of the text.
        while (end < s.size() && (quote != 0 || s[end] != '>')) {
            if (quote != 0) {
                if (s[end] == quote)
                    quote = 0;
            } else if (s[end] == '"' || s[end] == '\'') {
                quote = s[end];
            }
            ++end;
        }
        const bool selfClosing = end > 0 && end < s.size() && s[end - 1] == '/';
        at = end < s.size() ? end + 1 : s.size();
        if (closing) {
            // An end tag closes the innermost element of its name and everything opened inside it:
            // with div, ul, li open, </ul> leaves only div. One that matches nothing open is
            // ignored. The reverse iterator is advanced before base() because base() refers to the
            // element after the one found.
            const auto match = std::find(open.rbegin(), open.rend(), name);
            if (match != open.rend())
                open.erase(std::next(match).base(), open.end());
            continue;
        }
        // Counted before the test for void elements, so a long run of <br> uses up maxElements
        // although it adds no depth.
        if (++elements > rules.maxElements)
            return false;
        if (IsVoid(name) || selfClosing)
            continue;
        if (IsRawText(name)) {
            // The scan resumes on the end tag itself. As the element was never put on the stack,
            // that tag usually matches nothing and has no effect. Without an end tag the rest is
            // all raw text.
            const std::size_t close = FindNoCase(s, "</" + name, at);
            at = close == std::string_view::npos ? s.size() : close;
            continue;
        }
        // Has to come before the push: a list of 100 li elements without end tags then stays one
        // level deep instead of reaching 100 and breaking the depth bound.
        while (!open.empty() && ClosesOpen(name, open.back()))
            open.pop_back();
        open.push_back(name);
        // The element just opened is included, so with maxDepth 64 the 65th open at once is
        // refused.
        if (open.size() > rules.maxDepth)
            return false;
        // Counts the tables now open, this one included, so tables side by side do not add up.
        // With maxTableDepth 8 the ninth inside the others is refused.
        if (name == "table" && static_cast<std::size_t>(std::count(open.begin(), open.end(), name)) > rules.maxTableDepth)
            return false;
    }
    return true;
}

// Reads the RTF token by token: braces, control words, control symbols and plain characters.
// Groups and control words count towards maxElements, and the characters of the document's text
// towards the text bounds. The first bound passed ends it with false.
bool RtfWithinBounds(std::string_view rtf, const RichPasteRules& rules)
{
    // What makes a reader of RTF fetch something from outside: linked
    // objects, and fields that include a file or a picture by name.
    for (const std::string_view outside : {"\\objlink", "\\objautlink", "\\object", "INCLUDEPICTURE", "INCLUDETEXT"})
        if (FindNoCase(rtf, outside, 0) != std::string_view::npos)
            return false;
    std::size_t depth = 0;
    std::size_t elements = 0;
    std::size_t chars = 0;
    std::size_t paragraph = 0;
    // While inside a group that holds no text of the document (a font table,
    // a picture's data), the depth at which it began.
    std::size_t skipFrom = 0;
    // True only for the token right after a '{', the place where a word such as fonttbl names what
    // the group holds.
    bool groupBegins = false;
    std::size_t skipChars = 0; // what follows \uN in place of it
    // Counts n characters of document text and tells whether the bounds still hold. Inside a
    // skipped group it counts nothing and returns true.
    const auto text = [&](std::size_t n) {
        if (skipFrom != 0)
            return true;
        chars += n;
        paragraph += n;
        return chars <= rules.maxChars && (rules.maxParagraph == 0 || paragraph <= rules.maxParagraph);
    };
    std::size_t at = 0;
    while (at < rtf.size()) {
        const char c = rtf[at];
        if (c == '{') {
            if (++depth > rules.maxDepth || ++elements > rules.maxElements)
                return false;
            groupBegins = true;
            ++at;
            continue;
        }
        const bool begins = std::exchange(groupBegins, false);
        if (c == '}') {
            if (depth == 0)
                break; // the document has ended
            // Only the brace that closes the skipped group itself ends the skipping. In
            // {\rtf1{\fonttbl{\f0 Arial;}}Hi} skipping starts at depth 2, the brace closing depth
            // 3 leaves it on, the next one ends it, and just the two characters of Hi are counted.
            // Zero can mean no skipping because a group begins at depth 1 or more.
            if (skipFrom == depth)
                skipFrom = 0;
            --depth;
            ++at;
            continue;
        }
        // Bare line ends in RTF source only lay out the file and are not text, so they are not
        // counted.
        if (c == '\r' || c == '\n') {
            ++at;
            continue;
        }
        if (c != '\\') {
            if (skipChars > 0)
                --skipChars;
            else if (!text(1))
                return false;
            ++at;
            continue;
        }
        // A control word, \'hh, or a control symbol.
        if (at + 1 >= rtf.size())
            break;
        const char next = rtf[at + 1];
        if (next == '\'') {
            // Backslash, quote and two hex digits make one character. The step may go past the end
            // in cut-off input, which the loop condition then catches.
            at += 4;
            if (skipChars > 0)
                --skipChars;
            else if (!text(1))
                return false;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(next))) {
            // A group opened with \* is a destination that a reader may ignore, so its content is
            // not counted as text.
            if (next == '*' && begins && skipFrom == 0)
                skipFrom = depth;
            // These symbols stand for a character of text: an escaped backslash or brace, or a
            // non-breaking space. Other symbols add nothing to the count.
            if ((next == '\\' || next == '{' || next == '}' || next == '~') && !text(1))
                return false;
            at += 2;
            continue;
        }
        std::size_t end = at + 1;
        while (end < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[end])))
            ++end;
        const std::string_view word = rtf.substr(at + 1, end - at - 1);
        long long parameter = 0;
        bool negative = false;
        if (end < rtf.size() && rtf[end] == '-') {
            negative = true;
            ++end;
        }
        // Reading stops once the value reaches 2^40, so that a long row of digits cannot overflow
        // it. The sign is kept apart, and the value itself is never negative.
        while (end < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[end])) && parameter < (1LL << 40))
            parameter = parameter * 10 + (rtf[end++] - '0');
        // One space after a control word belongs to the word as its delimiter and is not text.
        if (end < rtf.size() && rtf[end] == ' ')
            ++end;
        at = end;
        if (++elements > rules.maxElements)
            return false;
        if (word == "bin") {
            // Raw bytes, braces and all.
            if (negative || static_cast<unsigned long long>(parameter) > rtf.size() - at)
                return false;
            at += static_cast<std::size_t>(parameter);
        } else if (IsOneOf(word, {"par", "line", "sect", "row", "cell", "page"})) {
            // These words end a line, paragraph, cell or page, so the count for one paragraph
            // starts again while the total in chars goes on.
            paragraph = 0;
        } else if (word == "u") {
            if (!text(1))
                return false;
            skipChars = 1;
        } else if (word == "tab" || word == "emdash" || word == "endash" || word == "bullet") {
            if (!text(1))
                return false;
        } else if (begins && skipFrom == 0 &&
                   IsOneOf(word, {"fonttbl", "colortbl", "stylesheet", "info", "pict", "listtable",
                                  "listoverridetable", "rsidtbl", "fldinst", "header", "footer", "xmlnstbl"})) {
            skipFrom = depth;
        }
    }
    return true;
}

// Copies the text unit by unit and makes its decisions only where a character starts, so neither
// the cut at maxChars nor a line break falls inside a character.
std::string BoundedText(std::string_view text, Encoding encoding, std::size_t maxChars, std::size_t maxParagraph)
{
    const std::size_t unit = encoding == Encoding::Utf16 ? 2 : 1;
    // Drops an odd last byte of UTF-16, so that reading text[i + 1] below stays in range.
    std::size_t length = text.size() / unit * unit;
    for (std::size_t i = 0; i < length; i += unit) {
        if (text[i] == '\0' && (unit == 1 || text[i + 1] == '\0')) {
            length = i;
            break;
        }
    }
    text = text.substr(0, length);
    const std::string lineBreak = unit == 2 ? std::string("\n\0", 2) : std::string("\n");
    std::string out;
    out.reserve(std::min(text.size(), maxChars * 4));
    std::size_t chars = 0;
    std::size_t run = 0;       // characters since the last line break
    std::size_t spaceAt = 0;   // where in `out` the run's last space ends; 0 for none
    std::size_t sinceSpace = 0; // characters since then
    for (std::size_t i = 0; i < text.size(); i += unit) {
        const bool starts = StartsChar(text, i, encoding);
        // Bytes that continue a character are appended without a check, so the last character
        // allowed is copied whole before the loop ends at the next start.
        if (starts) {
            if (chars >= maxChars)
                break;
            const bool breaks = (text[i] == '\r' || text[i] == '\n') && (unit == 1 || text[i + 1] == '\0');
            if (breaks) {
                run = 0;
                spaceAt = 0;
            } else if (maxParagraph != 0 && run >= maxParagraph) {
                // An added line break counts as a character too, so there must be room for it and
                // for the character that follows.
                if (chars + 1 >= maxChars)
                    break;
                // After the last space, when it is in the run's second half.
                if (spaceAt != 0 && sinceSpace < maxParagraph / 2) {
                    out.insert(spaceAt, lineBreak);
                    run = sinceSpace;
                } else {
                    out += lineBreak;
                    run = 0;
                }
                ++chars;
                // The remembered space lies before the break now, and using it again would put a
                // second break into the finished line.
                spaceAt = 0;
            }
            ++chars;
            if (!breaks)
                ++run;
            ++sinceSpace;
        }
        out.append(text.substr(i, unit));
        if (text[i] == ' ' && (unit == 1 || text[i + 1] == '\0')) {
            spaceAt = out.size();
            sinceSpace = 0;
        }
    }
    return out;
}

namespace {

// The format named `name` when the clipboard offers it, else 0.
FormatId Offered(TClipboard& clipboard, const std::vector<FormatId>& formats, std::string_view name)
{
    // A name can have a number without being on the clipboard now, so the number is also looked up
    // in the list of formats.
    const FormatId format = clipboard.FormatByName(name);
    return format != 0 && std::find(formats.begin(), formats.end(), format) != formats.end() ? format : 0;
}

std::optional<RichPaste> Html(TClipboard& clipboard, const std::vector<FormatId>& formats,
                              const RichPasteRules& rules)
{
    const FormatId format = Offered(clipboard, formats, kHtmlName);
    if (format == 0)
        return std::nullopt;
    std::optional<std::string> bytes = clipboard.Read(format, rules.maxMarkupBytes);
    if (!bytes)
        return std::nullopt;
    // Removes terminating zeros. In little-endian UTF-16 this can also take the high byte of a
    // last ASCII character: 3e 00 00 00 shrinks to 3e, and the odd size shows that one zero has to
    // be put back.
    while (!bytes->empty() && bytes->back() == '\0')
        bytes->pop_back();
    if (HasUtf16Mark(*bytes) && bytes->size() % 2 != 0)
        bytes->push_back('\0');
    // The size is compared first, as it is cheaper than the scan of the tags. Markup refused here
    // gives nullopt, and Choose goes on to the next kind.
    if (MarkupChars(*bytes) > rules.maxMarkupChars || !HtmlWithinBounds(*bytes, rules))
        return std::nullopt;
    RichPaste paste;
    paste.kind = RichPaste::Kind::Html;
    paste.encoding = HasUtf16Mark(*bytes) ? Encoding::Utf16 : Encoding::Utf8;
    paste.bytes = std::move(*bytes);
    return paste;
}

std::optional<RichPaste> Rtf(TClipboard& clipboard, const std::vector<FormatId>& formats,
                             const RichPasteRules& rules)
{
    for (const std::string_view name : kRtfNames) {
        const FormatId format = Offered(clipboard, formats, name);
        if (format == 0)
            continue;
        std::optional<std::string> bytes = clipboard.Read(format, rules.maxMarkupBytes);
        if (!bytes)
            return std::nullopt;
        // Cuts at the first zero. Without one, find gives npos, the largest value, and the size
        // stays as it is.
        bytes->resize(std::min(bytes->size(), bytes->find('\0')));
        if (!RtfWithinBounds(*bytes, rules))
            return std::nullopt;
        RichPaste paste;
        paste.kind = RichPaste::Kind::Rtf;
        paste.bytes = std::move(*bytes);
        return paste;
    }
    return std::nullopt;
}

std::optional<RichPaste> Text(TClipboard& clipboard, FormatId format, Encoding encoding,
                              const RichPasteRules& rules)
{
    // The most bytes a character takes in UTF-8 is 4, so the head holds maxChars characters
    // whenever the text has that many, and a big text need not be fetched whole.
    const std::size_t perChar = encoding == Encoding::Utf8 ? 4 : encoding == Encoding::Utf16 ? 2 : 1;
    std::size_t size = 0;
    const std::optional<std::string> head = clipboard.GetDataHead(format, rules.maxChars * perChar, size);
    if (!head)
        return std::nullopt;
    RichPaste paste;
    paste.bytes = BoundedText(*head, encoding, rules.maxChars, rules.maxParagraph);
    // Empty text counts as no text, which lets Choose try the pictures.
    if (paste.bytes.empty())
        return std::nullopt;
    paste.kind = RichPaste::Kind::Text;
    paste.encoding = encoding;
    return paste;
}

} // namespace

namespace {

// Tries HTML, RTF, text and then pictures, and returns the first that can be read and keeps its
// bounds. A kind that fails gives nullopt and the next is tried, so refused markup ends up as its
// plain text.
RichPaste Choose(TClipboard& clipboard, const std::vector<FormatId>& formats, const RichPasteRules& rules)
{
    if (rules.html)
        if (std::optional<RichPaste> html = Html(clipboard, formats, rules))
            return std::move(*html);
    if (rules.rtf)
        if (std::optional<RichPaste> rtf = Rtf(clipboard, formats, rules))
            return std::move(*rtf);
    // The Unicode text where the owner put it: of the two text formats, the
    // one listed first is the owner's, the other the system's conversion of
    // it, which would cost a second copy of a big text.
    if (rules.unicodeText)
        if (const FormatId format = Offered(clipboard, formats, kUnicodeTextName)) {
            const auto unicode = std::find(formats.begin(), formats.end(), format);
            const auto bytes = std::find(formats.begin(), formats.end(), kTextFormat);
            // When the list lacks kTextFormat, `bytes` is the end of the list and the Unicode text
            // comes before it, so it is still used.
            if (unicode < bytes)
                if (std::optional<RichPaste> text = Text(clipboard, format, Encoding::Utf16, rules))
                    return std::move(*text);
        }
    if (std::optional<RichPaste> text = Text(clipboard, kTextFormat, rules.textEncoding, rules))
        return std::move(*text);
    for (const std::string& name : rules.pictures) {
        const FormatId format = Offered(clipboard, formats, name);
        if (format == 0)
            continue;
        std::optional<std::string> bytes = clipboard.Read(format, rules.maxPictureBytes);
        // A picture that cannot be read, or is empty, does not end the search: the next format in
        // the rules' order is tried.
        if (!bytes || bytes->empty())
            continue;
        RichPaste paste;
        paste.kind = RichPaste::Kind::Picture;
        paste.bytes = std::move(*bytes);
        paste.pictureFormat = name;
        return paste;
    }
    return {};
}

} // namespace

RichPaste ChooseRichPaste(TClipboard& clipboard, const RichPasteRules& rules)
{
    try {
        // One ClipboardOpen spans the listing and the reads, and ends when the block is left, by
        // an exception too.
        ClipboardOpen open(clipboard);
        const std::vector<FormatId> formats = clipboard.FormatList();
        RichPaste chosen = Choose(clipboard, formats, rules);
        // Tells a clipboard whose content was refused from one with nothing on it. The kind is
        // asked as well because Choose tries the text even when kTextFormat is not in the list.
        chosen.offered = !formats.empty() || chosen.kind != RichPaste::Kind::Nothing;
        return chosen;
    } catch (const std::exception&) {
        return {}; // the paste reports nothing
    }
}

bool RichPasteOffered(TClipboard& clipboard, const RichPasteRules& rules)
{
    try {
        ClipboardOpen open(clipboard);
        const std::vector<FormatId> formats = clipboard.FormatList();
        if (formats.empty())
            return false;
        const auto offers = [&](std::string_view name) { return Offered(clipboard, formats, name) != 0; };
        // Text is accepted by its number or by one of its names, whatever the rules say, since
        // Choose tries the text under any rules.
        if (std::find(formats.begin(), formats.end(), kTextFormat) != formats.end() ||
            std::any_of(kTextNames.begin(), kTextNames.end(), offers))
            return true;
        if (rules.html && offers(kHtmlName))
            return true;
        if (rules.rtf && std::any_of(kRtfNames.begin(), kRtfNames.end(), offers))
            return true;
        return std::any_of(rules.pictures.begin(), rules.pictures.end(),
                           [&](const std::string& name) { return offers(name); });
    } catch (const std::exception&) {
        return false;
    }
}

bool RichPasteTakesText(TClipboard& clipboard, const RichPasteRules& rules)
{
    // Uses only what is already known and lists nothing itself. Without a list the answer is
    // false, as markup might still turn up.
    const std::vector<FormatId>* known = clipboard.KnownFormats();
    if (known == nullptr)
        return false;
    try {
        // The mere offer of markup is enough for false: whether it keeps its bounds shows only
        // after it is read, and until then it may be chosen over the text.
        if (rules.html && Offered(clipboard, *known, kHtmlName) != 0)
            return false;
        if (rules.rtf)
            for (const std::string_view name : kRtfNames)
                if (Offered(clipboard, *known, name) != 0)
                    return false;
        // The UTF-16 text may be taken in place of kTextFormat, so the 8-bit text cannot be
        // counted on here.
        if (rules.unicodeText && Offered(clipboard, *known, kUnicodeTextName) != 0)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace tamsel
