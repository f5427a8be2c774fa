// lazy_owner [DELAY]...
// Owns the CLIPBOARD selection and answers its requests late or never: the
// n-th request is answered after the n-th DELAY (milliseconds, or "never");
// requests past the list are answered at once. TARGETS gives TARGETS and
// UTF8_STRING; UTF8_STRING gives the text "reply N" for the N-th request.
// Prints "ready" once it owns the selection, and exits when it loses it.

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the server's reply, creating the atom if the name is new. A failed request gives a
// null reply and so XCB_NONE.
xcb_atom_t Intern(xcb_connection_t* conn, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

// A request waiting for its moment. It holds a copy of the event, since the main loop frees the
// event itself right after queueing.
struct Answer {
    Clock::time_point due;
    xcb_selection_request_event_t request;
    int number;
};

} // namespace

int main(int argc, char** argv)
{
    // An empty entry stands for "never". Arguments "200 never" give {200, empty}, and a third
    // request, past the end, gets a delay of 0.
    std::vector<std::optional<int>> delays;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "never") == 0)
            delays.emplace_back();
        else
            delays.emplace_back(std::atoi(argv[i]));
    }

    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn))
        return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    const xcb_window_t window = xcb_generate_id(conn);
    // The window is never mapped: it is there to own the selection. Selection requests and clears
    // reach an owner without its selecting any event mask.
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = Intern(conn, "CLIPBOARD");
    const xcb_atom_t targets = Intern(conn, "TARGETS");
    const xcb_atom_t utf8 = Intern(conn, "UTF8_STRING");
    xcb_set_selection_owner(conn, window, clipboard, XCB_CURRENT_TIME);
    // Setting the owner has no reply of its own, so the server is asked who owns the selection
    // now. The round trip also means ownership is settled before "ready" is printed.
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, clipboard), nullptr);
    const bool owns = owner && owner->owner == window;
    std::free(owner);
    if (!owns)
        return 1;
    std::puts("ready");
    // Into a pipe, stdout is fully buffered, and a parent waiting for "ready" would not see it
    // without the flush.
    std::fflush(stdout);

    std::vector<Answer> answers;
    int requests = 0;
    for (;;) {
        // Empties the queue before sleeping: events xcb has already read from the socket would not
        // wake poll().
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn)) {
            // The top bit marks events made with SendEvent and is masked off to leave the bare
            // type.
            const int type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_CLEAR) {
                std::free(event);
                xcb_disconnect(conn);
                return 0;
            }
            if (type == XCB_SELECTION_REQUEST) {
                const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
                // The index counts from 0 and the number in the reply from 1. Requests for TARGETS
                // and unanswered ones count too: with "never 50", the second request waits 50 ms
                // and its text is "reply 2".
                const std::size_t n = static_cast<std::size_t>(requests++);
                const std::optional<int> delay = n < delays.size() ? delays[n] : std::optional<int>(0);
                // A "never" request is not queued at all, so its requestor gets silence and not a
                // refusal.
                if (delay)
                    answers.push_back({Clock::now() + std::chrono::milliseconds(*delay), *request, requests});
            }
            std::free(event); // errors about requestors that are gone included
        }
        if (xcb_connection_has_error(conn))
            return 1;

        // Stays -1 when nothing is pending, which lets poll() sleep until the next event.
        int timeout = -1;
        const Clock::time_point now = Clock::now();
        for (auto it = answers.begin(); it != answers.end();) {
            if (it->due > now) {
                // Rounded up: 0.4 ms left, cut to 0, would make poll() return at once and the loop
                // spin until the answer is due.
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(it->due - now).count();
                // Keeps the nearest deadline: 300 ms and 120 ms left give 120.
                timeout = timeout < 0 ? static_cast<int>(left) : std::min(timeout, static_cast<int>(left));
                ++it;
                continue;
            }
            const xcb_selection_request_event_t& request = it->request;
            xcb_atom_t property = request.property;
            if (request.target == targets) {
                const xcb_atom_t offered[] = {targets, utf8};
                xcb_change_property(conn, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM,
                                    32, 2, offered);
            } else if (request.target == utf8) {
                const std::string text = "reply " + std::to_string(it->number);
                xcb_change_property(conn, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8, 8,
                                    static_cast<std::uint32_t>(text.size()), text.data());
            } else {
                // None in the notice tells the requestor that the conversion was refused.
                property = XCB_NONE;
            }
            // Sent after the property is written, because the requestor reads the property as soon
            // as the notice arrives.
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request.time;
            notify.requestor = request.requestor;
            notify.selection = request.selection;
            notify.target = request.target;
            notify.property = property;
            xcb_send_event(conn, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&notify));
            it = answers.erase(it);
        }
        // Requests wait in xcb's output buffer, so without this the answers could sit there while
        // poll() sleeps.
        xcb_flush(conn);

        pollfd p{xcb_get_file_descriptor(conn), POLLIN, 0};
        poll(&p, 1, timeout);
    }
}
