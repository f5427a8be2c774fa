// stalling_reader TARGET PIECES
// Asks the CLIPBOARD owner for TARGET and, when the answer comes by INCR,
// takes PIECES pieces of it, then prints "stalled" and stops taking any
// (without ending) until it is killed: a reader that hangs in the middle of
// a transfer. An answer that comes whole, or a refusal, prints "whole" or
// "refused" and ends.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

xcb_atom_t Intern(xcb_connection_t* conn, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

xcb_generic_event_t* Wait(xcb_connection_t* conn, int type)
{
    for (;;) {
        xcb_generic_event_t* event = xcb_wait_for_event(conn);
        if (event == nullptr)
            std::exit(1);
        if ((event->response_type & 0x7f) == type)
            return event;
        std::free(event);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: stalling_reader TARGET PIECES\n");
        return 2;
    }
    const long pieces = std::atol(argv[2]);
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn))
        return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    const xcb_window_t window = xcb_generate_id(conn);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t property = Intern(conn, "STALLING_READER");
    const xcb_atom_t incr = Intern(conn, "INCR");
    xcb_convert_selection(conn, window, Intern(conn, "CLIPBOARD"), Intern(conn, argv[1]), property,
                          XCB_CURRENT_TIME);
    xcb_flush(conn);

    auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(Wait(conn, XCB_SELECTION_NOTIFY));
    const bool refused = notify->property == XCB_NONE;
    std::free(notify);
    if (refused) {
        std::puts("refused");
        return 0;
    }
    xcb_get_property_reply_t* value =
        xcb_get_property_reply(conn, xcb_get_property(conn, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
                               nullptr);
    const bool isIncr = value && value->type == incr;
    std::free(value);
    if (!isIncr) {
        std::puts("whole");
        return 0;
    }
    // The delete above asked for the first piece; each piece taken asks for
    // the next.
    xcb_flush(conn);
    for (long taken = 0; taken < pieces;) {
        auto* change = reinterpret_cast<xcb_property_notify_event_t*>(Wait(conn, XCB_PROPERTY_NOTIFY));
        const bool fresh = change->atom == property && change->state == XCB_PROPERTY_NEW_VALUE;
        std::free(change);
        if (!fresh)
            continue;
        std::free(xcb_get_property_reply(
            conn, xcb_get_property(conn, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff), nullptr));
        xcb_flush(conn);
        ++taken;
    }
    std::puts("stalled");
    std::fflush(stdout);
    for (;;)
        pause();
}
