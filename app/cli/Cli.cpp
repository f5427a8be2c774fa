// The command line's subcommands over the clipboard front.

#include "app/cli/Cli.h"

#include "app/cli/DataFile.h"
#include "bytecodes/bytecodes.h"
#include "bytecodes/listing.h"
#include "clipboard/Exception.h"
#include "tamsel_version.h"

#include <chrono>
#include <cinttypes>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace tamsel::cli {

namespace {

constexpr const char* kUsageText =
    "Usage: tamsel COMMAND [OPTION]...\n"
    "Lists, reads, writes and watches the clipboard's formats, byte for byte.\n"
    "\n"
    "Commands:\n"
    "  list                     one line per format: its number, name and size\n"
    "  get FORMAT [--raw]       the bytes of FORMAT (a name or a number) as decimal\n"
    "                           byte codes (72 105), or exactly as they are\n"
    "  set -t FORMAT DATA [-t FORMAT DATA]... [--foreground]\n"
    "                           puts every FORMAT at once and serves them until\n"
    "                           another program takes the clipboard, in the\n"
    "                           background (--foreground: until then, and exits);\n"
    "                           DATA is byte codes (72*105*13*10) or @FILE\n"
    "  owner                    the program that holds the clipboard\n"
    "  watch [--formats]        a line per change (time, owner, number of formats,\n"
    "                           with --formats their names) until interrupted\n"
    "\n"
    "Options:\n"
    "  --selection clipboard|primary|secondary\n"
    "                           the selection to work on (X11, Wayland; default\n"
    "                           clipboard)\n"
    "  -h, --help               this help, and exit\n"
    "  -V, --version            the version, and exit\n"
    "\n"
    "The plain-text formats (CF_TEXT, UTF8_STRING, text/plain...) end at their\n"
    "first zero byte, as the window's Set! has it; every other format keeps every\n"
    "byte. Exit status: 0 done, 1 the clipboard or a file failed, or the format is\n"
    "not held, 2 a bad command line.\n";

// A command line that cannot be run: one line, exit 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A failure of the clipboard or of a file: one line, exit 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Parse fills this once and the commands only read it. With help or version set, command may be
// empty and the combination unchecked, so Run must test those two flags before it uses the rest.
struct Options {
    std::string command;
    std::vector<std::string> operands;
    // Kept in command-line order: Set builds its ids and bytes in the same order and uses the
    // shared index to find the name of a refused format.
    std::vector<std::pair<std::string, std::string>> formats; // set's -t FORMAT DATA
    Selection selection = Selection::Clipboard;
    std::string selectionName = "clipboard";
    bool raw = false;
    bool foreground = false;
    bool listFormats = false;
    bool help = false;
    bool version = false;
};

// Walks the arguments once, left to right, then checks the result as a whole. An option is judged
// against the command seen so far, so a command's own options must come after it: "get CF_TEXT
// --raw" works, "--raw get CF_TEXT" does not. Throws UsageError at the first thing that does not
// fit.
Options Parse(const std::vector<std::string>& args)
{
    Options o;
    // Which options each command takes; --selection all of them.
    const auto allowed = [&](std::string_view option) {
        if (option == "--raw")
            return o.command == "get";
        if (option == "--foreground" || option == "-t")
            return o.command == "set";
        if (option == "--formats")
            return o.command == "watch";
        return true;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> value;
        // Splits at the first '=', so "--selection=primary" becomes the option "--selection" with
        // the value "primary". Arguments with a single dash are not split.
        if (arg.starts_with("--") && arg.find('=') != std::string::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg.resize(arg.find('='));
        }
        // Takes the option's value from behind the '=' if there was one, else from the next
        // argument. The exchange empties value once used, which lets the check at the end of the
        // branch tell a used value from a stray one. Advancing i keeps the loop from reading the
        // taken argument again as an option.
        const auto next = [&](std::string_view what) -> std::string {
            if (value)
                return *std::exchange(value, std::nullopt);
            if (i + 1 >= args.size())
                throw UsageError("option '" + arg + "' needs " + std::string(what));
            return args[++i];
        };
        if (arg == "-h" || arg == "--help") {
            o.help = true;
        } else if (arg == "-V" || arg == "--version") {
            o.version = true;
        } else if (arg == "--") {
            // Everything after "--" is taken literally, even with a leading dash, which is how a
            // format whose name starts with one can be given to get. This loop runs i to the end,
            // so the outer loop stops too.
            for (++i; i < args.size(); ++i) {
                if (o.command.empty())
                    o.command = args[i];
                else
                    o.operands.push_back(args[i]);
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            // With no command yet, the test by allowed would fail with a message quoting an empty
            // command. Only --selection makes sense for every command and may stand first; help
            // and version were dealt with above. A lone "-" is too short for this branch and
            // counts as a plain argument.
            if (o.command.empty() && arg != "--selection")
                throw UsageError("unknown option '" + arg + "' before a command");
            // Unknown names must be refused before allowed is asked, because it answers true for
            // any name it does not list. A new option has to be added here, and in allowed if it
            // belongs to one command.
            if (arg != "--selection" && arg != "--raw" && arg != "--foreground" && arg != "-t" &&
                arg != "--format" && arg != "--formats")
                throw UsageError("unknown option '" + arg + "'");
            // Folds the long spelling into the short one, so that allowed and the branches below
            // need to know only "-t".
            if (arg == "--format")
                arg = "-t";
            if (!allowed(arg))
                throw UsageError("option '" + arg + "' does not go with '" + o.command + "'");
            if (arg == "--selection") {
                const std::string name = next("a selection");
                if (name == "clipboard")
                    o.selection = Selection::Clipboard;
                else if (name == "primary")
                    o.selection = Selection::Primary;
                else if (name == "secondary")
                    o.selection = Selection::Secondary;
                else
                    throw UsageError("unknown selection '" + name + "' (clipboard, primary or secondary)");
                o.selectionName = name;
            } else if (arg == "--raw") {
                o.raw = true;
            } else if (arg == "--foreground") {
                o.foreground = true;
            } else if (arg == "--formats") {
                o.listFormats = true;
            } else { // -t FORMAT DATA
                // Takes two arguments. The format may be attached, as in "--format=CF_TEXT
                // 72*105", but the data is always the following argument, taken whatever it begins
                // with.
                const std::string format = next("a format and its data");
                if (i + 1 >= args.size())
                    throw UsageError("format '" + format + "' has no data (codes or @FILE)");
                o.formats.emplace_back(format, args[++i]);
            }
            // A value still here was attached to an option that has no use for it, as in
            // "--raw=1".
            if (value)
                throw UsageError("option '" + arg + "' takes no value");
        } else if (o.command.empty()) {
            o.command = arg;
        } else {
            o.operands.push_back(arg);
        }
    }
    // Help and version need no command, so they skip the checks below. Errors found in the loop
    // still come first: "tamsel --raw --help" fails at "--raw".
    if (o.help || o.version)
        return o;
    if (o.command.empty())
        throw UsageError("no command given (list, get, set, owner or watch)");
    if (o.command != "list" && o.command != "get" && o.command != "set" && o.command != "owner" &&
        o.command != "watch")
        throw UsageError("unknown command '" + o.command + "'");
    // The number of operands allowed is also the index of the first one too many: "list x"
    // complains of operands[0], "get a b" of operands[1].
    const std::size_t operands = o.command == "get" ? 1 : 0;
    if (o.operands.size() > operands)
        throw UsageError("unexpected argument '" + o.operands[operands] + "'");
    if (o.operands.size() < operands)
        throw UsageError("'get' needs a format (a name or a number)");
    if (o.command == "set" && o.formats.empty())
        throw UsageError("'set' needs at least one -t FORMAT DATA");
    // Compares each name with the earlier ones as typed; no name has been resolved to a format
    // number at this point.
    for (std::size_t i = 0; i < o.formats.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (o.formats[i].first == o.formats[j].first)
                throw UsageError("format '" + o.formats[i].first + "' given twice");
    return o;
}

// A format named by its number (decimal), or nothing when it is a name.
std::optional<FormatId> Number(const std::string& text)
{
    // The largest 32-bit number, 4294967295, has ten digits. Longer digit strings are treated as
    // names, and what remains cannot overflow the conversion below.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    // One character that is no digit makes the whole text a name, so "-1" and "0x0D" are names
    // too.
    for (const char c : text)
        if (!IsDecDigit(c))
            return std::nullopt;
    const unsigned long long n = std::stoull(text);
    // Zero is refused because Resolve reads a format of 0 as a failed lookup. A ten-digit text
    // such as 9999999999 gets this far and is refused here, before the cast could cut it down to
    // another format's number.
    if (n == 0 || n > UINT32_MAX)
        throw UsageError("format number '" + text + "' is out of range");
    return static_cast<FormatId>(n);
}

// What a plain-text format holds: its bytes up to the first zero unit.
std::size_t TextEnd(std::string_view bytes, std::size_t unit)
{
    // Moves by whole units, so zeros count only when they fill one. With a unit of 2, the bytes 65
    // 0 0 66 hold two zeros side by side but no zero unit, and the text does not end there. The
    // unit must not be 0; both callers test for that first.
    for (std::size_t i = 0; i + unit <= bytes.size(); i += unit)
        if (bytes.substr(i, unit).find_first_not_of('\0') == std::string_view::npos)
            return i;
    // Without a zero unit the text runs to its last complete unit: 5 bytes with a unit of 2 give
    // 4.
    return bytes.size() - bytes.size() % unit;
}

void Write(std::FILE* out, std::string_view bytes)
{
    // Streams are buffered, so a success here does not mean the bytes have arrived; Get flushes
    // afterwards to learn of a late failure.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
        throw Failure("cannot write the output");
}

// The listing in pieces: 16 MiB of bytes make 57 MB of text.
void WriteListing(std::FILE* out, std::string_view bytes)
{
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    // A byte takes at most four characters, three digits and a space ("255 "), so this holds the
    // codes of a full piece. The same buffer serves every piece.
    std::string text(kPiece * 4, '\0');
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        const std::string_view piece = bytes.substr(at, kPiece);
        char* end = WriteCodes(piece, text.data());
        // The last value's space becomes the line's end.
        if (at + piece.size() == bytes.size())
            --end;
        // For the bytes 72 105 the codes are "72 105 ", seven characters, of which six are
        // written. Between pieces the space stays, as it separates the last value of one from the
        // first of the next.
        Write(out, std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
    }
    // Written outside the loop, so empty content still gives one empty line.
    Write(out, "\n");
}

std::string Hex(std::uint64_t n)
{
    // The longest result is 18 characters, "0x" and 16 digits, and fits with its closing zero.
    char text[32];
    std::snprintf(text, sizeof text, "0x%" PRIx64, n);
    return text;
}

// "name (pid 12, process)": what a line of watch says of the owner.
std::string OwnerLine(const std::optional<OwnerDescription>& owner)
{
    // The order matters: the system may give no answer ("?"), then there may be no owner ("none"),
    // then an owner it cannot name ("unknown"). Only past these tests are the fields worth
    // printing. Owner tells the same cases apart in the same order.
    if (!owner)
        return "?";
    if (!owner->owned)
        return "none";
    if (owner->Unnamed())
        return "unknown";
    std::string line = owner->windowClass.empty() ? Hex(owner->window) : owner->windowClass;
    if (owner->pid)
        line += " pid " + std::to_string(*owner->pid);
    if (!owner->process.empty())
        line += " " + owner->process;
    return line;
}

std::string Now()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // What is left of the milliseconds since the epoch after whole seconds: 1700000000123 gives
    // 123.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // Appends at strftime's length, over its closing zero; the padding turns 7 into ".007".
    std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(ms));
    return text;
}

// Runs one command for Run. The clipboard and the options are held by reference and must outlive
// the object. A command returns kOk or throws, and Run turns the exception into a message and an
// exit status.
class Commands {
public:
    Commands(TClipboard& clipboard, const Options& options, Streams streams)
        : clipboard_(clipboard), o_(options), s_(streams)
    {
    }

    int List()
    {
        ClipboardOpen open(clipboard_);
        for (const FormatId format : clipboard_.FormatList()) {
            FormatData data;
            try {
                // Each format is read in full just to learn its size. The size is that of all the
                // bytes, so for a terminated text it can be larger than what get prints.
                data = clipboard_.ReadFormat(format);
            } catch (const ClipboardError&) {
                // A target listed but refused on its own (MULTIPLE takes
                // parameters) has no size; any other failure is the list's.
                if (!ClipboardReadRefused())
                    throw;
            }
            // Stays a dash when the read gave neither bytes nor a handle.
            std::string size = "-";
            if (data.kind == FormatData::Kind::Bytes)
                size = std::to_string(data.bytes.size());
            else if (data.kind == FormatData::Kind::Handle)
                size = "handle";
            Write(s_.out, std::to_string(format) + "\t" + clipboard_.FormatName(format) + "\t" + size + "\n");
        }
        return kOk;
    }

    int Get()
    {
        const std::string& name = o_.operands.front();
        const FormatId format = Resolve(name, false);
        FormatData data;
        {
            // The inner scope ends the open before anything is written, so a slow reader of the
            // output does not prolong it.
            ClipboardOpen open(clipboard_);
            data = clipboard_.ReadFormat(format);
        }
        if (data.kind == FormatData::Kind::Absent)
            throw Failure("the " + o_.selectionName + " holds no format '" + name + "'");
        if (data.kind == FormatData::Kind::Handle)
            throw Failure("format '" + name + "' is a handle of " + data.handleOf + ", which has no bytes");
        const TextRule rule = clipboard_.TextFormatRule(format);
        std::string_view bytes = data.bytes;
        // The view points into data, which therefore has to live until the output is written. Only
        // texts that carry a terminator are cut here; Set cuts every text format.
        if (rule.unit > 0 && rule.terminated)
            bytes = bytes.substr(0, TextEnd(bytes, rule.unit));
        if (o_.raw)
            Write(s_.out, bytes);
        else
            WriteListing(s_.out, bytes);
        if (std::fflush(s_.out) != 0)
            throw Failure("cannot write the output");
        return kOk;
    }

    // Works in three steps: make all the bytes, hand them over in one call, then keep serving
    // them.
    int Set()
    {
        // Every format's bytes made before the clipboard is touched: a file
        // that cannot be read leaves it as it was.
        std::vector<std::string> bytes;
        std::vector<FormatId> ids;
        for (const auto& [name, data] : o_.formats) {
            std::string value;
            if (data.starts_with("@")) {
                std::string error;
                // The clipboard's own maximum is the limit, so a file too large for it is refused
                // while reading.
                std::optional<std::string> file = ReadDataFile(data.substr(1), clipboard_.MaxDataBytes(), error);
                if (!file)
                    throw Failure(error);
                value = std::move(*file);
            } else {
                value = CodesToBin(data);
            }
            // Resolved after this entry's data is ready, so a file that cannot be read does not
            // first cause its format to be made.
            const FormatId format = Resolve(name, true);
            const TextRule rule = clipboard_.TextFormatRule(format);
            if (rule.unit > 0) {
                const std::size_t end = TextEnd(value, rule.unit);
                if (end < value.size())
                    std::fprintf(s_.err,
                                 "tamsel: %s: the text ends at its first zero %s; the %zu bytes from there on are "
                                 "not set\n",
                                 name.c_str(), rule.unit == 1 ? "byte" : "character", value.size() - end);
                // For the codes 72*105*0*33 with a unit of 1, end is 2: the warning counts 2
                // bytes, 72 105 remain, and a terminated format gets one zero back. Cutting first
                // ensures there is exactly one terminator.
                value.resize(end);
                if (rule.terminated)
                    value.append(rule.unit, '\0');
            }
            ids.push_back(format);
            bytes.push_back(std::move(value));
        }
        // The views are made only after the last push_back. Growing the vector moves its strings,
        // and a short string keeps its characters inside itself, so views taken earlier could
        // dangle.
        std::vector<std::pair<FormatId, std::string_view>> formats;
        for (std::size_t i = 0; i < ids.size(); ++i)
            formats.emplace_back(ids[i], bytes[i]);
        const std::vector<FormatId> refused = clipboard_.SetFormats(formats);
        // Frees the bytes before a wait that may be long. The views in formats are invalid from
        // here on.
        bytes.clear();
        for (const FormatId format : refused)
            for (std::size_t i = 0; i < ids.size(); ++i)
                if (ids[i] == format)
                    throw Failure("the " + o_.selectionName + " did not take format '" + o_.formats[i].first + "'");
        // In the foreground the call lasts until another program takes the selection; otherwise
        // serving is handed on and the command returns.
        if (o_.foreground) {
            if (!clipboard_.ServeUntilTaken())
                throw Failure("cannot serve the " + o_.selectionName + " until it is taken");
        } else if (!clipboard_.KeepAfterExit()) {
            throw Failure("cannot keep serving the " + o_.selectionName + " in the background");
        }
        return kOk;
    }

    int Owner()
    {
        const std::optional<OwnerDescription> owner = clipboard_.Owner();
        if (!owner)
            throw Failure("this system does not tell who holds the " + o_.selectionName);
        // No owner, or one that cannot be named, is still an answer and exits 0; only a system
        // that gives no answer at all is a failure.
        if (!owner->owned) {
            Write(s_.out, "owner: none\n");
            return kOk;
        }
        if (owner->Unnamed()) {
            Write(s_.out, "owner: unknown (the " + o_.selectionName +
                              " is held, but this system does not tell by which program)\n");
            return kOk;
        }
        std::string text = "window: " + Hex(owner->window) + "\n";
        if (!owner->windowClass.empty())
            text += "class: " + owner->windowClass + (owner->fromLeader ? " (its client leader's)" : "") + "\n";
        if (!owner->title.empty())
            text += "title: " + owner->title + (owner->fromLeader ? " (its client leader's)" : "") + "\n";
        if (owner->pid)
            text += "pid: " + std::to_string(*owner->pid) + "\n";
        if (!owner->process.empty())
            text += "process: " + owner->process + "\n";
        Write(s_.out, text);
        return kOk;
    }

    int Watch()
    {
        if (!clipboard_.WatchChanges())
            throw Failure("this system does not tell of changes of the " + o_.selectionName);
        // The number of changes already printed.
        std::uint64_t seen = 0;
        for (;;) {
            const std::uint64_t count = clipboard_.WaitForChange(seen, std::chrono::milliseconds(-1));
            // Prints one line per change counted: going from 3 to 5 gives two lines. Owner and
            // formats are asked for as each line is made, so both lines may describe the same,
            // latest state.
            for (; seen < count; ++seen) {
                std::string line = Now() + "\t";
                // An owner gone again by the time it is asked is no failure
                // of the watch.
                try {
                    line += OwnerLine(clipboard_.Owner());
                } catch (const ClipboardError&) {
                    line += "?";
                }
                // Caught apart from the owner, so a failure here keeps the time and owner already
                // in the line. If naming fails midway, the count and the names so far stay,
                // followed by "?".
                try {
                    ClipboardOpen open(clipboard_);
                    const std::vector<FormatId> formats = clipboard_.FormatList();
                    line += '\t';
                    line += std::to_string(formats.size());
                    if (o_.listFormats)
                        for (const FormatId format : formats) {
                            line += '\t';
                            line += clipboard_.FormatName(format);
                        }
                } catch (const ClipboardError&) {
                    line += "\t?";
                }
                Write(s_.out, line + "\n");
                // Flushed line by line, so that a program reading through a pipe sees each change
                // as it happens.
                std::fflush(s_.out);
            }
        }
    }

private:
    FormatId Resolve(const std::string& name, bool make)
    {
        // A number wins over a name and is used as it stands, without asking the clipboard whether
        // it exists. With make set, an unknown name is to be created rather than reported as not
        // held.
        if (const std::optional<FormatId> number = Number(name))
            return *number;
        const FormatId format = clipboard_.FormatByName(name, make);
        if (format == 0)
            throw Failure(make ? "cannot make format '" + name + "'"
                               : "the " + o_.selectionName + " holds no format '" + name + "'");
        return format;
    }

    TClipboard& clipboard_;
    const Options& o_;
    Streams s_;
};

} // namespace

int Run(const std::vector<std::string>& args, const ClipboardMaker& make, Streams streams)
{
    Options options;
    try {
        // Parsed before the clipboard object is made, so a bad command line, help and version work
        // without one.
        options = Parse(args);
    } catch (const UsageError& error) {
        std::fprintf(streams.err, "tamsel: %s\n", error.what());
        return kUsage;
    }
    if (options.help) {
        std::fputs(kUsageText, streams.out);
        return std::fflush(streams.out) == 0 ? kOk : kFailure;
    }
    if (options.version) {
        std::fputs("tamsel " TAMSEL_PACKAGE_VERSION_STRING "\n", streams.out);
        return std::fflush(streams.out) == 0 ? kOk : kFailure;
    }
    try {
        std::unique_ptr<TClipboard> clipboard = make(options.selection);
        if (!clipboard) {
            std::fprintf(streams.err, "tamsel: this system has no %s selection\n", options.selectionName.c_str());
            return kFailure;
        }
        Commands commands(*clipboard, options, streams);
        if (options.command == "list")
            return commands.List();
        if (options.command == "get")
            return commands.Get();
        if (options.command == "set")
            return commands.Set();
        if (options.command == "owner")
            return commands.Owner();
        // Parse lets only five commands through, so this must be watch. A command added there
        // without a branch here would end up watching.
        return commands.Watch();
    } catch (const UsageError& error) {
        // Still possible after parsing: a format number is checked for its range only when the
        // command resolves it.
        std::fprintf(streams.err, "tamsel: %s\n", error.what());
        return kUsage;
    } catch (const Failure& error) {
        std::fprintf(streams.err, "tamsel: %s\n", error.what());
        return kFailure;
    } catch (const ClipboardError& error) {
        // The clipboard's own message, as the window shows it.
        std::fprintf(streams.err, "tamsel: %s\n", ExceptionMessageText(error.what()).c_str());
        return kFailure;
    }
}

} // namespace tamsel::cli
