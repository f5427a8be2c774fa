// described_owner [--pid] MODE...
// An X program of our own that holds a selection and says who it is: its
// window has WM_CLASS "describedOwner", "DescribedOwner" and the title
// "Described owner", and with --pid also _NET_WM_PID and WM_CLIENT_MACHINE.
// It serves TARGETS, UTF8_STRING (its text) and text/html.
//
//   serve SELECTION      owns SELECTION with the text "owned text" and the
//                        html "<b>owned</b>"; prints "ready"; ends when its
//                        standard input ends or it loses the selection
//   changes N MS         takes CLIPBOARD N times, MS milliseconds apart, the
//                        i-th time with a text of i letters, serving
//                        between; prints "done" and serves until its input ends
//   burst N              takes CLIPBOARD N times within about a second, as
//                        evenly as it can; then prints "done" and serves
//                        until its input ends

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

xcb_connection_t* c = nullptr;
xcb_window_t window = 0;
xcb_atom_t selection = 0;
std::string text = "owned text";
const std::string html = "<b>owned</b>";

xcb_atom_t Atom(const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

void Answer(const xcb_selection_request_event_t& request)
{
    static const xcb_atom_t targets = Atom("TARGETS");
    static const xcb_atom_t utf8 = Atom("UTF8_STRING");
    static const xcb_atom_t textHtml = Atom("text/html");
    static const xcb_atom_t atomType = Atom("ATOM");
    xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    if (request.target == targets) {
        const xcb_atom_t list[] = {targets, utf8, textHtml};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, atomType, 32, 3, list);
    } else if (request.target == utf8) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8, 8,
                            static_cast<std::uint32_t>(text.size()), text.data());
    } else if (request.target == textHtml) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, textHtml, 8,
                            static_cast<std::uint32_t>(html.size()), html.data());
    } else {
        property = XCB_NONE;
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(c);
}

// Handles what came; false once the selection was taken by another.
bool Serve()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        const std::uint8_t type = event->response_type & 0x7f;
        bool lost = false;
        if (type == XCB_SELECTION_REQUEST)
            Answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
        else if (type == XCB_SELECTION_CLEAR)
            lost = true;
        std::free(event);
        if (lost)
            return false;
    }
    return true;
}

void Take()
{
    xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
    xcb_flush(c);
}

// Serves for `ms` milliseconds (or, with -1, until the input ends).
bool ServeFor(int ms, bool stopWhenLost)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (!Serve() && stopWhenLost)
            return false;
        int wait = -1;
        if (ms >= 0) {
            wait = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            if (wait <= 0)
                return true;
        }
        pollfd p[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {0, POLLIN, 0}};
        ::poll(p, ms >= 0 ? 1 : 2, wait);
        if (ms < 0 && (p[1].revents & (POLLIN | POLLHUP)) != 0) {
            char buffer[64];
            if (::read(0, buffer, sizeof buffer) <= 0)
                return true;
        }
        if (xcb_connection_has_error(c))
            return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    int i = 1;
    const bool pid = argc > i && std::strcmp(argv[i], "--pid") == 0;
    if (pid)
        ++i;
    if (argc <= i) {
        std::fputs("usage: described_owner [--pid] serve SELECTION | changes N MS | burst N\n", stderr);
        return 2;
    }
    const std::string mode = argv[i];
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    const char wmClass[] = "describedOwner\0DescribedOwner";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                        wmClass);
    const char title[] = "Described owner";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1,
                        title);
    if (pid) {
        const std::uint32_t self = static_cast<std::uint32_t>(getpid());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &self);
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(std::strlen(host)), host);
    }
    if (mode == "serve" && argc > i + 1) {
        selection = Atom(argv[i + 1]);
        Take();
        std::puts("ready");
        std::fflush(stdout);
        ServeFor(-1, true);
        return 0;
    }
    selection = Atom("CLIPBOARD");
    if (mode == "changes" && argc > i + 2) {
        const int n = std::atoi(argv[i + 1]);
        const int ms = std::atoi(argv[i + 2]);
        for (int k = 1; k <= n; ++k) {
            text.assign(static_cast<std::size_t>(k), 'x');
            Take();
            ServeFor(ms, false);
        }
    } else if (mode == "burst" && argc > i + 1) {
        const int n = std::atoi(argv[i + 1]);
        const auto start = std::chrono::steady_clock::now();
        for (int k = 1; k <= n; ++k) {
            Take();
            Serve();
            // The k-th change at k/n of the second.
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * k / n));
        }

        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    } else {
        return 2;
    }
    std::puts("done");
    std::fflush(stdout);
    ServeFor(-1, false);
    return 0;
}
