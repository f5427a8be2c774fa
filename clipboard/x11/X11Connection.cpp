// One xcb connection with the clipboard's atoms.

#include "clipboard/x11/X11Connection.h"

#include <algorithm>

#include <cstring>
#include <string>

namespace tamsel {

// Connects to the server the environment names, finds the screen, fetches the atoms and works out
// the request size; every early return destroys `c`, whose destructor disconnects.
std::unique_ptr<X11Connection> X11Connection::Open()
{
    std::unique_ptr<X11Connection> c(new X11Connection);
    int screenNumber = 0;
    c->conn_ = xcb_connect(nullptr, &screenNumber);
    // xcb_connect reports failure through this check rather than by a null pointer, and even a
    // failed connection has to be disconnected.
    if (xcb_connection_has_error(c->conn_))
        return nullptr;
    // Asks about big requests without waiting, so the length read at the end of Open is likely to
    // be there already.
    xcb_prefetch_maximum_request_length(c->conn_);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c->conn_));
    // `rem` counts the screens left, so a screen number past the list ends at 0 and is refused
    // below.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return nullptr;
    c->root_ = screens.data->root;

    struct Name {
        const char* name;
        xcb_atom_t X11Atoms::*atom;
    };
    static constexpr Name names[] = {
        {"CLIPBOARD", &X11Atoms::clipboard},
        {"TARGETS", &X11Atoms::targets},
        {"TIMESTAMP", &X11Atoms::timestamp},
        {"MULTIPLE", &X11Atoms::multiple},
        {"ATOM_PAIR", &X11Atoms::atomPair},
        {"INCR", &X11Atoms::incr},
        {"UTF8_STRING", &X11Atoms::utf8String},
        {"TEXT", &X11Atoms::text},
        {"text/plain", &X11Atoms::textPlain},
        {"text/plain;charset=utf-8", &X11Atoms::textPlainUtf8},
        {"text/html", &X11Atoms::textHtml},
        {"CLIPBOARD_MANAGER", &X11Atoms::clipboardManager},
        {"SAVE_TARGETS", &X11Atoms::saveTargets},
        {"TAMSEL_SELECTION", &X11Atoms::property},
    };
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    // Every request goes out before a reply is awaited, so the atoms together cost about one round
    // trip.
    for (std::size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_intern_atom(c->conn_, 0, static_cast<std::uint16_t>(std::strlen(names[i].name)),
                                     names[i].name);
    bool ok = true;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        XcbPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c->conn_, cookies[i], nullptr));
        if (reply)
            c->atoms_.*names[i].atom = reply->atom;
        else
            ok = false;
    }
    if (!ok)
        return nullptr;

    // In 4-byte units; a ChangeProperty request spends 24 bytes on itself,
    // 28 as a big request. A little more is kept back for safety.
    const std::size_t units = xcb_get_maximum_request_length(c->conn_);
    const std::size_t bytes = units * 4;
    // For example, 65,535 units are 262,140 bytes and leave 262,076. xcb gives 0 units for a
    // broken connection, which the floor turns into 1024.
    c->maxPropertyBytes_ = bytes > 1024 ? (bytes - 64) & ~std::size_t{3} : 1024;
    return c;
}

X11Connection::~X11Connection()
{
    if (conn_)
        xcb_disconnect(conn_);
}

xcb_atom_t X11Connection::Intern(std::string_view name, bool make)
{
    XcbPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        conn_,
        xcb_intern_atom(conn_, make ? 0 : 1, static_cast<std::uint16_t>(std::min<std::size_t>(name.size(), UINT16_MAX)),
                        name.data()),
        nullptr));
    // A failed request also gives XCB_NONE, just like a name never made.
    return reply ? reply->atom : XCB_NONE;
}

std::string X11Connection::AtomName(xcb_atom_t atom)
{
    xcb_generic_error_t* error = nullptr;
    XcbPtr<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(conn_, xcb_get_atom_name(conn_, atom), &error));
    std::free(error);
    if (!reply)
        return {};
    // The name in the reply has no terminating zero, so its length must be passed.
    return {xcb_get_atom_name_name(reply.get()),
            static_cast<std::size_t>(std::max(0, xcb_get_atom_name_name_length(reply.get())))};
}

xcb_window_t X11Connection::MakeWindow(std::uint32_t eventMask)
{
    const xcb_window_t window = xcb_generate_id(conn_);
    // The request is only queued, so the caller must flush; a size of 0 would be refused, hence 1
    // by 1.
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
    return window;
}

void X11Connection::Sync()
{
    // The server answers in order, and this request changes nothing; ServerTime in the owner
    // relies on it to bring in its property event.
    std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

} // namespace tamsel
