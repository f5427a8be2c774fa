// clipboard_manager [--also TARGET]... [--keep-nothing]
// A small clipboard manager for the tests: owns CLIPBOARD_MANAGER and, asked
// for SAVE_TARGETS, fetches the targets the requestor names (else all those
// of its TARGETS), plus each --also TARGET, from the CLIPBOARD owner in one
// MULTIPLE request; then takes CLIPBOARD itself, serves what it saved (whole,
// no INCR), and answers the request. Prints "ready" once it runs, and for
// each save one line per target, "saved NAME SIZE" or "refused NAME", then
// "done". Runs until it is killed. With --keep-nothing it answers every
// SAVE_TARGETS with success at once and does nothing else.

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Shared by all the helpers; main sets both before calling any of them.
xcb_connection_t* conn;
xcb_window_t window;

xcb_atom_t Intern(const std::string& name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

// The name in the reply is not NUL-terminated, hence the explicit length. An atom the server does
// not know prints as "?".
std::string Name(xcb_atom_t atom)
{
    xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(conn, xcb_get_atom_name(conn, atom), nullptr);
    std::string name = reply ? std::string(xcb_get_atom_name_name(reply),
                                           static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)))
                             : "?";
    std::free(reply);
    return name;
}

// A property as the server holds it: `format` is the bits per item, and `data` the raw bytes
// whatever the item size.
struct Value {
    xcb_atom_t type = XCB_NONE;
    std::uint8_t format = 8;
    std::string data;
};

Value Take(xcb_window_t w, xcb_atom_t property)
{
    Value value;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        conn, xcb_get_property(conn, 1, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff), nullptr);
    if (reply) {
        value.type = reply->type;
        value.format = reply->format;
        value.data.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                          static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
    return value;
}

// xcb packs format 32 items into 4 bytes each, so 12 bytes give three atoms. A value of another
// format gives none.
std::vector<xcb_atom_t> Atoms(const Value& value)
{
    std::vector<xcb_atom_t> atoms(value.format == 32 ? value.data.size() / 4 : 0);
    if (!atoms.empty())
        std::memcpy(atoms.data(), value.data.data(), atoms.size() * 4);
    return atoms;
}

// Waits (5 s at most) for the answer to a conversion into `window`; other
// events meanwhile are dropped.
bool Converted(xcb_atom_t selection, xcb_atom_t target, xcb_atom_t property)
{
    xcb_convert_selection(conn, window, selection, target, property, XCB_CURRENT_TIME);
    // Without the flush the request could sit in xcb's buffer while poll waits for its answer.
    xcb_flush(conn);
    for (;;) {
        // The queue is tried before poll, since xcb may already have read the event from the
        // socket, and poll would not report it again.
        xcb_generic_event_t* event = xcb_poll_for_event(conn);
        if (event == nullptr) {
            pollfd p{xcb_get_file_descriptor(conn), POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0)
                return false;
            continue;
        }
        // The top bit marks events sent by another client, as selection answers are: 31 arrives as
        // 159, and the mask brings it back to 31.
        const bool answer = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
        const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
        // An answer without a property is the owner's refusal. The result is worked out before the
        // free because `notify` points into the event.
        const bool ok = answer && notify->property != XCB_NONE;
        std::free(event);
        if (answer)
            return ok;
    }
}

// Tells the requestor that its conversion is over. `property` names where the data was put, and
// XCB_NONE means refused; the other fields echo the request so that the requestor can match them.
void Notify(const xcb_selection_request_event_t& request, xcb_atom_t property)
{
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(conn, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
}

} // namespace

int main(int argc, char** argv)
{
    conn = xcb_connect(nullptr, nullptr);
    // xcb_connect does not return null on failure, so the error has to be asked for.
    if (xcb_connection_has_error(conn))
        return 1;
    std::vector<std::string> also;
    bool keepNothing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep-nothing") == 0)
            keepNothing = true;
        else if (std::strcmp(argv[i], "--also") == 0 && i + 1 < argc)
            also.push_back(argv[++i]);
    }

    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    window = xcb_generate_id(conn);
    // Never mapped; it exists to own the selections and to receive properties.
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t manager = Intern("CLIPBOARD_MANAGER");
    const xcb_atom_t clipboard = Intern("CLIPBOARD");
    const xcb_atom_t saveTargets = Intern("SAVE_TARGETS");
    const xcb_atom_t targets = Intern("TARGETS");
    const xcb_atom_t multiple = Intern("MULTIPLE");
    const xcb_atom_t atomPair = Intern("ATOM_PAIR");
    const xcb_atom_t null = Intern("NULL");
    const xcb_atom_t pairsProperty = Intern("MANAGER_MULTIPLE");
    const xcb_atom_t targetsProperty = Intern("MANAGER_TARGETS");
    xcb_set_selection_owner(conn, window, manager, XCB_CURRENT_TIME);
    // The reply is not looked at. The round trip makes sure the server has handled the ownership
    // before "ready" goes out, so whoever waits for that line finds a manager in place.
    std::free(xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, manager), nullptr));
    std::puts("ready");
    // Output to a pipe is buffered in blocks, so without the flush the line would not reach the
    // reader.
    std::fflush(stdout);

    std::map<xcb_atom_t, Value> saved;
    while (xcb_generic_event_t* event = xcb_wait_for_event(conn)) {
        const int type = event->response_type & 0x7f;
        // Another client has taken CLIPBOARD, so the saved values are out of date.
        if (type == XCB_SELECTION_CLEAR &&
            reinterpret_cast<xcb_selection_clear_event_t*>(event)->selection == clipboard)
            saved.clear();
        if (type != XCB_SELECTION_REQUEST) {
            std::free(event);
            continue;
        }
        // Copied out because the event is freed before the request is handled.
        const xcb_selection_request_event_t request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
        std::free(event);

        // Claims success by naming a property, without touching CLIPBOARD or the saved values.
        if (request.selection == manager && request.target == saveTargets && keepNothing) {
            if (request.property != XCB_NONE)
                xcb_change_property(conn, XCB_PROP_MODE_REPLACE, request.requestor, request.property, null, 32, 0,
                                    nullptr);
            Notify(request, request.property == XCB_NONE ? request.target : request.property);
            xcb_flush(conn);
            std::puts("done");
            std::fflush(stdout);
            continue;
        }
        if (request.selection == manager && request.target == saveTargets) {
            std::vector<xcb_atom_t> wanted;
            // Taking the list also deletes the requestor's property, which is later rewritten as
            // an empty NULL value to report the result.
            if (request.property != XCB_NONE)
                wanted = Atoms(Take(request.requestor, request.property));
            if (wanted.empty() && Converted(clipboard, targets, targetsProperty))
                wanted = Atoms(Take(window, targetsProperty));
            for (const std::string& name : also)
                wanted.push_back(Intern(name));
            std::vector<xcb_atom_t> pairs;
            for (std::size_t i = 0; i < wanted.size(); ++i) {
                pairs.push_back(wanted[i]);
                // Each target gets a property of its own: wanted A and B become A, MANAGER_SAVE_0,
                // B, MANAGER_SAVE_1. A target that --also repeats is fetched twice, and the later
                // value stays in the map.
                pairs.push_back(Intern("MANAGER_SAVE_" + std::to_string(i)));
            }
            xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, pairsProperty, atomPair, 32,
                                static_cast<std::uint32_t>(pairs.size()), pairs.data());
            // Cleared before fetching so that a target refused this time does not keep its value
            // from an earlier save.
            saved.clear();
            if (Converted(clipboard, multiple, pairsProperty)) {
                // The list is read back because the owner marks its failures there: a pair whose
                // second atom is now XCB_NONE was refused.
                const std::vector<xcb_atom_t> answered = Atoms(Take(window, pairsProperty));
                for (std::size_t i = 0; i + 1 < answered.size(); i += 2) {
                    if (answered[i + 1] == XCB_NONE) {
                        std::printf("refused %s\n", Name(answered[i]).c_str());
                        continue;
                    }
                    Value value = Take(window, answered[i + 1]);
                    std::printf("saved %s %zu\n", Name(answered[i]).c_str(), value.data.size());
                    saved[answered[i]] = std::move(value);
                }
            }
            // Must follow the fetching, because from here on conversions of CLIPBOARD come to this
            // process. It must also precede the answer: the requestor may exit on hearing it, and
            // the clipboard should have its new owner by then.
            xcb_set_selection_owner(conn, window, clipboard, XCB_CURRENT_TIME);
            if (request.property != XCB_NONE)
                xcb_change_property(conn, XCB_PROP_MODE_REPLACE, request.requestor, request.property, null, 32, 0,
                                    nullptr);
            // Nothing saved is reported as a refusal.
            Notify(request, saved.empty() ? XCB_NONE : request.property);
            xcb_flush(conn);
            std::puts("done");
            std::fflush(stdout);
            continue;
        }

        // A request that names no property gets its data in one named after the target, the
        // convention for old clients.
        xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
        if (request.selection == clipboard && request.target == targets) {
            std::vector<xcb_atom_t> list = {targets};
            for (const auto& [target, value] : saved)
                list.push_back(target);
            xcb_change_property(conn, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                static_cast<std::uint32_t>(list.size()), list.data());
        } else if (auto it = saved.find(request.target); request.selection == clipboard && it != saved.end()) {
            // The server wants the number of items, not bytes: 12 bytes of format 32 are 12 / (32
            // / 8) = 3.
            const Value& value = it->second;
            xcb_change_property(conn, XCB_PROP_MODE_REPLACE, request.requestor, property, value.type, value.format,
                                static_cast<std::uint32_t>(value.data.size() / (value.format / 8)),
                                value.data.data());
        } else {
            // Covers targets that were not saved, and requests to the manager selection other than
            // SAVE_TARGETS.
            property = XCB_NONE;
        }
        // Sent after the property is written, so the data is there when the requestor looks for
        // it.
        Notify(request, property);
        xcb_flush(conn);
    }
    return 0;
}
