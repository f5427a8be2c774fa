// scripted_owner [OPTION]... [DELAY]...
// Owns the CLIPBOARD selection and serves it the way a careless or hostile
// program might, for readers to be tried against. Prints "ready" once it owns
// the selection, and exits when it loses it.
//
//   --delays D,D,...     the n-th request is answered after the n-th delay
//                        (milliseconds, or "never"); later ones at once.
//                        Delays may also be given one by one after the options
//   --targets N          TARGETS lists N atoms: TARGETS, UTF8_STRING, then the
//                        predefined atoms 1 to 68 over and over (default 2)
//   --targets-type NAME  the type of the TARGETS answer (default ATOM)
//   --targets-format F   its format: 8, 16 or 32 (default 32)
//   --targets-bytes B    only the first B bytes of the answer
//   --selection NAME     owns NAME (PRIMARY, ...) instead of CLIPBOARD
//   --refuse TARGET      requests for TARGET get property None
//   --refuse-first K     so do the first K requests, whatever they ask for
//   --text FILE          UTF8_STRING gives the file's bytes (default: "reply N"
//                        for the N-th request)
//   --serve TARGET=FILE  TARGET (listed after the others) gives the file's
//                        bytes at once, as type TARGET
//   --incr SIZE          UTF8_STRING goes by INCR, in pieces of SIZE bytes
//   --die-after K        ... and the owner exits once it has put the K-th piece
//   --forever            ... and the pieces never end
//   --piece-delay MS     ... each piece put MS after the previous one was taken
//   --announce SIZE      ... announcing SIZE bytes (default: the text's size)
//   --steal-piece K      ... and the owner deletes the K-th piece itself
//   --odd-type K         ... and the K-th piece is of type STRING
//   --odd-format K       ... and the K-th piece is of format 16
//   --forge-notify       ... and each piece is announced first by a property
//                        change notice the owner sends itself
//   --notify-first       the answer comes 200 ms before the data is put
//   --notify-property P  the data is put in property P, and the answer names it

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::vector<std::optional<int>> delays;
    std::size_t targets = 2;
    std::string targetsType = "ATOM";
    int targetsFormat = 32;
    std::optional<std::size_t> targetsBytes;
    std::string selection = "CLIPBOARD";
    std::vector<std::string> refused;
    std::vector<std::pair<std::string, std::string>> served; // target, bytes
    int refuseFirst = 0;
    std::optional<std::string> text;
    std::size_t incr = 0;
    long dieAfter = 0;
    bool forever = false;
    int pieceDelay = 0;
    std::optional<std::size_t> announce;
    long stealPiece = 0;
    long oddType = 0;
    long oddFormat = 0;
    bool forgeNotify = false;
    bool notifyFirst = false;
    std::string notifyProperty;
};

Options Parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name.rfind("--", 0) != 0) {
            options.delays.push_back(name == "never" ? std::nullopt : std::optional<int>(std::stoi(name)));
            continue;
        }
        if (name == "--forever") {
            options.forever = true;
            continue;
        }
        if (name == "--forge-notify") {
            options.forgeNotify = true;
            continue;
        }
        if (name == "--notify-first") {
            options.notifyFirst = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "scripted_owner: %s needs a value\n", name.c_str());
            std::exit(2);
        }
        const std::string value = argv[++i];
        if (name == "--delays") {
            std::istringstream list(value);
            for (std::string delay; std::getline(list, delay, ',');)
                options.delays.push_back(delay == "never" ? std::nullopt : std::optional<int>(std::stoi(delay)));
        } else if (name == "--targets") {
            options.targets = std::stoul(value);
        } else if (name == "--targets-type") {
            options.targetsType = value;
        } else if (name == "--targets-format") {
            options.targetsFormat = std::stoi(value);
        } else if (name == "--targets-bytes") {
            options.targetsBytes = std::stoul(value);
        } else if (name == "--selection") {
            options.selection = value;
        } else if (name == "--refuse") {
            options.refused.push_back(value);
        } else if (name == "--serve") {
            const std::size_t equals = value.find('=');
            std::ifstream file(value.substr(equals + 1), std::ios::binary);
            if (equals == std::string::npos || !file) {
                std::fprintf(stderr, "scripted_owner: cannot serve %s\n", value.c_str());
                std::exit(2);
            }
            options.served.emplace_back(value.substr(0, equals), std::string(std::istreambuf_iterator<char>(file), {}));
        } else if (name == "--refuse-first") {
            options.refuseFirst = std::stoi(value);
        } else if (name == "--text") {
            std::ifstream file(value, std::ios::binary);
            if (!file) {
                std::fprintf(stderr, "scripted_owner: cannot read %s\n", value.c_str());
                std::exit(2);
            }
            options.text = std::string(std::istreambuf_iterator<char>(file), {});
        } else if (name == "--incr") {
            options.incr = std::stoul(value);
        } else if (name == "--die-after") {
            options.dieAfter = std::stol(value);
        } else if (name == "--piece-delay") {
            options.pieceDelay = std::stoi(value);
        } else if (name == "--announce") {
            options.announce = std::stoul(value);
        } else if (name == "--steal-piece") {
            options.stealPiece = std::stol(value);
        } else if (name == "--odd-type") {
            options.oddType = std::stol(value);
        } else if (name == "--odd-format") {
            options.oddFormat = std::stol(value);
        } else if (name == "--notify-property") {
            options.notifyProperty = value;
        } else {
            std::fprintf(stderr, "scripted_owner: unknown option %s\n", name.c_str());
            std::exit(2);
        }
    }
    return options;
}

xcb_atom_t Intern(xcb_connection_t* conn, const std::string& name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

// A request whose answer is due, or an INCR piece that is.
struct Due {
    Clock::time_point when;
    xcb_selection_request_event_t request;
    int number;
    bool piece;
};

// An INCR transfer under way: the reader takes each piece by deleting it.
struct Transfer {
    xcb_window_t requestor;
    xcb_atom_t property;
    std::string data;
    std::size_t offset = 0;
    long pieces = 0;
    bool stolen = false; // the owner deleted the last piece itself
};

class Owner {
public:
    Owner(xcb_connection_t* conn, Options options) : conn_(conn), options_(std::move(options))
    {
        targets_ = Intern(conn_, "TARGETS");
        utf8_ = Intern(conn_, "UTF8_STRING");
        incr_ = Intern(conn_, "INCR");
        targetsType_ = Intern(conn_, options_.targetsType);
        for (const std::string& name : options_.refused)
            refused_.push_back(Intern(conn_, name));
        for (const auto& served : options_.served)
            served_.push_back(Intern(conn_, served.first));
    }

    void Request(const xcb_selection_request_event_t& request)
    {
        const std::size_t n = static_cast<std::size_t>(requests_++);
        const std::optional<int> delay = n < options_.delays.size() ? options_.delays[n] : std::optional<int>(0);
        if (delay)
            due_.push_back({Clock::now() + std::chrono::milliseconds(*delay), request, requests_, false});
    }

    void PropertyDeleted(const xcb_property_notify_event_t& notify)
    {
        for (const Transfer& transfer : transfers_)
            if (transfer.requestor == notify.window && transfer.property == notify.atom) {
                if (transfer.stolen) {
                    // Its own deletion: the next piece follows at once.
                    const_cast<Transfer&>(transfer).stolen = false;
                } else if (options_.forgeNotify) {
                    xcb_property_notify_event_t forged{};
                    forged.response_type = XCB_PROPERTY_NOTIFY;
                    forged.window = notify.window;
                    forged.atom = notify.atom;
                    forged.state = XCB_PROPERTY_NEW_VALUE;
                    xcb_send_event(conn_, 0, notify.window, XCB_EVENT_MASK_PROPERTY_CHANGE,
                                   reinterpret_cast<const char*>(&forged));
                }
                xcb_selection_request_event_t request{};
                request.requestor = transfer.requestor;
                request.property = transfer.property;
                due_.push_back({Clock::now() + std::chrono::milliseconds(options_.pieceDelay), request, 0, true});
            }
    }

    // Does what is due; gives how long until the next is, or -1.
    int Run()
    {
        int timeout = -1;
        const Clock::time_point now = Clock::now();
        for (std::size_t i = 0; i < due_.size();) {
            if (due_[i].when > now) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(due_[i].when - now).count();
                timeout = timeout < 0 ? static_cast<int>(left) : std::min(timeout, static_cast<int>(left));
                ++i;
                continue;
            }
            const Due due = due_[i];
            due_.erase(due_.begin() + static_cast<std::ptrdiff_t>(i));
            if (due.piece)
                PutPiece(due.request.requestor, due.request.property);
            else
                Answer(due.request, due.number);
        }
        xcb_flush(conn_);
        return timeout;
    }

private:
    void Answer(const xcb_selection_request_event_t& request, int number)
    {
        xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
        if (!options_.notifyProperty.empty())
            property = Intern(conn_, options_.notifyProperty);
        std::string text = options_.text ? *options_.text : "reply " + std::to_string(number);
        if (options_.notifyFirst && request.target == utf8_) {
            Notify(request, property);
            xcb_flush(conn_);
            poll(nullptr, 0, 200);
            PutText(request.requestor, property, std::move(text));
            return;
        }
        if (number <= options_.refuseFirst ||
            std::find(refused_.begin(), refused_.end(), request.target) != refused_.end())
            property = XCB_NONE;
        else if (request.target == targets_)
            PutTargets(request.requestor, property);
        else if (request.target == utf8_)
            PutText(request.requestor, property, std::move(text));
        else if (const auto at = std::find(served_.begin(), served_.end(), request.target); at != served_.end()) {
            const std::string& bytes = options_.served[static_cast<std::size_t>(at - served_.begin())].second;
            xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                                static_cast<std::uint32_t>(bytes.size()), bytes.data());
        } else
            property = XCB_NONE;
        Notify(request, property);
    }

    void Notify(const xcb_selection_request_event_t& request, xcb_atom_t property)
    {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(conn_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    }

    void PutTargets(xcb_window_t requestor, xcb_atom_t property)
    {
        std::vector<xcb_atom_t> atoms;
        for (std::size_t i = 0; i < options_.targets; ++i)
            atoms.push_back(i == 0 ? targets_ : i == 1 ? utf8_ : static_cast<xcb_atom_t>(1 + (i - 2) % 68));
        atoms.insert(atoms.end(), served_.begin(), served_.end());
        std::size_t bytes = atoms.size() * sizeof(xcb_atom_t);
        if (options_.targetsBytes)
            bytes = std::min(bytes, *options_.targetsBytes);
        const std::size_t unit = static_cast<std::size_t>(options_.targetsFormat / 8);
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, requestor, property, targetsType_,
                            static_cast<std::uint8_t>(options_.targetsFormat),
                            static_cast<std::uint32_t>(bytes / unit), atoms.data());
    }

    void PutText(xcb_window_t requestor, xcb_atom_t property, std::string text)
    {
        if (options_.incr == 0) {
            xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, requestor, property, utf8_, 8,
                                static_cast<std::uint32_t>(text.size()), text.data());
            return;
        }
        // Told of the deletions that ask for each next piece.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(conn_, requestor, XCB_CW_EVENT_MASK, &mask);
        const std::uint32_t size = static_cast<std::uint32_t>(
            options_.announce ? *options_.announce : options_.forever ? options_.incr : text.size());
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, requestor, property, incr_, 32, 1, &size);
        transfers_.push_back({requestor, property, std::move(text)});
    }

    void PutPiece(xcb_window_t requestor, xcb_atom_t property)
    {
        auto transfer = std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& t) {
            return t.requestor == requestor && t.property == property;
        });
        if (transfer == transfers_.end())
            return;
        std::string piece;
        if (options_.forever) {
            piece.assign(options_.incr, 'x');
        } else {
            piece = transfer->data.substr(std::min(transfer->offset, transfer->data.size()), options_.incr);
            transfer->offset += piece.size();
        }
        ++transfer->pieces;
        const bool oddFormat = transfer->pieces == options_.oddFormat;
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, requestor, property,
                            transfer->pieces == options_.oddType ? xcb_atom_t{XCB_ATOM_STRING} : utf8_,
                            oddFormat ? 16 : 8, static_cast<std::uint32_t>(oddFormat ? piece.size() / 2 : piece.size()),
                            piece.data());
        if (transfer->pieces == options_.stealPiece) {
            xcb_delete_property(conn_, requestor, property);
            transfer->stolen = true;
        }
        if (options_.dieAfter > 0 && transfer->pieces >= options_.dieAfter) {
            xcb_flush(conn_);
            std::_Exit(0); // in the middle of the transfer, as a crash would
        }
        if (piece.empty())
            transfers_.erase(transfer);
    }

    xcb_connection_t* conn_;
    Options options_;
    xcb_atom_t targets_ = XCB_NONE;
    xcb_atom_t utf8_ = XCB_NONE;
    xcb_atom_t incr_ = XCB_NONE;
    xcb_atom_t targetsType_ = XCB_NONE;
    std::vector<xcb_atom_t> refused_;
    std::vector<xcb_atom_t> served_;
    std::vector<Due> due_;
    std::vector<Transfer> transfers_;
    int requests_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    Options options = Parse(argc, argv);

    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn))
        return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    const xcb_window_t window = xcb_generate_id(conn);
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = Intern(conn, options.selection);
    Owner owner(conn, std::move(options));
    xcb_set_selection_owner(conn, window, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* current =
        xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, clipboard), nullptr);
    const bool owns = current && current->owner == window;
    std::free(current);
    if (!owns)
        return 1;
    std::puts("ready");
    std::fflush(stdout);

    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn)) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_CLEAR) {
                std::free(event);
                xcb_disconnect(conn);
                return 0;
            }
            if (type == XCB_SELECTION_REQUEST)
                owner.Request(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
            if (type == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (notify->state == XCB_PROPERTY_DELETE)
                    owner.PropertyDeleted(*notify);
            }
            std::free(event); // errors about requestors that are gone included
        }
        if (xcb_connection_has_error(conn))
            return 1;
        const int timeout = owner.Run();
        pollfd p{xcb_get_file_descriptor(conn), POLLIN, 0};
        poll(&p, 1, timeout);
    }
}
