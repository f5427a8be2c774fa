// Who owns a selection, and when that changes.

#include "clipboard/x11/X11SelectionWatch.h"

#include <xcb/res.h>
#include <xcb/xfixes.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

namespace tamsel {

namespace {

// A property of `window` as bytes of type `type` (any type: XCB_NONE); empty
// when it has none. Titles and names are short: 4 KiB is plenty.
std::optional<std::string> Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    // The length is counted in four-byte units, so 1024 of them make the 4 KiB; a longer value is
    // cut there and the caller is not told.
    XcbPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, type == XCB_NONE ? xcb_atom_t{XCB_GET_PROPERTY_TYPE_ANY} : type, 0, 1024),
        nullptr));
    // A property that is not there comes as a reply of type None. One of another type than the one
    // asked for comes with its real type and no bytes, so it gives an empty string here, not
    // nothing.
    if (!reply || reply->type == XCB_NONE)
        return std::nullopt;
    const auto length = static_cast<std::size_t>(std::max(0, xcb_get_property_value_length(reply.get())));
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
}

// The first four bytes of the value, copied because a string's bytes need not be aligned for a
// 32-bit read. The size test also catches a property of another type, which arrives empty.
std::optional<std::uint32_t> Cardinal(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    const std::optional<std::string> value = Property(c, window, property, XCB_ATOM_CARDINAL);
    if (!value || value->size() < 4)
        return std::nullopt;
    std::uint32_t number = 0;
    std::memcpy(&number, value->data(), 4);
    return number;
}

// WM_CLASS is the instance and the class, each ended by a zero byte.
std::string ClassText(const std::string& value)
{
    std::string text = value;
    // The closing zeros go first, or the text would end in a dot: "xterm\0XTerm\0" gives
    // "xterm.XTerm".
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    std::replace(text.begin(), text.end(), '\0', '.');
    return text;
}

// The process's own name, where it runs on this machine: its executable's
// (a program started again through /proc/self/exe has "exe" as its command
// name), else its command name.
std::string ProcessName(std::uint32_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    char path[4096];
    const ssize_t n = readlink((proc + "/exe").c_str(), path, sizeof path - 1);
    // readlink puts no zero at the end, so its count is the length. It fails for a process that is
    // gone or that this user may not inspect; then the command name is tried.
    if (n > 0) {
        std::string exe(path, static_cast<std::size_t>(n));
        // Linux adds this to the link when the executable was removed or replaced while the
        // program runs.
        constexpr std::string_view kDeleted = " (deleted)";
        if (exe.ends_with(kDeleted))
            exe.resize(exe.size() - kDeleted.size());
        // Without a slash the search gives npos, and npos + 1 is 0, so the whole text is kept.
        return exe.substr(exe.find_last_of('/') + 1);
    }
    std::ifstream comm(proc + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

std::string HostName()
{
    // Zeroed, with the last byte withheld from the call, so that a name cut short still ends in a
    // zero.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

} // namespace

std::unique_ptr<X11SelectionWatch> X11SelectionWatch::Make(Selection selection)
{
    std::unique_ptr<X11Connection> connection = X11Connection::Open();
    if (!connection)
        return nullptr;
    return std::unique_ptr<X11SelectionWatch>(new X11SelectionWatch(std::move(connection), selection));
}

xcb_atom_t X11SelectionWatch::Find(std::string_view name, bool make)
{
    return connection_->Intern(name, make);
}

// Each question is a round trip of its own, and the window can vanish between two of them. No
// answer about the owner throws ClipboardBusy; a property that gets no answer just leaves its
// field unset.
OwnerDescription X11SelectionWatch::Describe()
{
    xcb_connection_t* c = connection_->Get();
    OwnerDescription owner;
    XcbPtr<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), nullptr));
    if (!reply)
        throw ClipboardBusy();
    if (reply->owner == XCB_NONE)
        return owner;
    owner.owned = true;
    const xcb_window_t window = reply->owner;
    owner.window = window;

    // None means that the server has never heard the name, so no window can carry the property and
    // its steps are skipped.
    const xcb_atom_t netWmName = Find("_NET_WM_NAME", false);
    const xcb_atom_t netWmPid = Find("_NET_WM_PID", false);
    const xcb_atom_t clientLeader = Find("WM_CLIENT_LEADER", false);
    const xcb_atom_t utf8 = connection_->Atoms().utf8String;
    // A selection's window is seldom the one the desktop shows; where it says
    // nothing of itself, its client leader (the program's main window) may.
    const auto describe = [&](xcb_window_t w) {
        if (std::optional<std::string> cls = Property(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING))
            owner.windowClass = ClassText(*cls);
        std::optional<std::string> title;
        if (netWmName != XCB_NONE)
            title = Property(c, w, netWmName, utf8);
        // WM_NAME may be of several text types, so any type is taken, and its bytes are kept as
        // they come.
        if (!title)
            title = Property(c, w, XCB_ATOM_WM_NAME, XCB_NONE);
        if (title)
            owner.title = *title;
    };
    describe(window);
    std::optional<xcb_window_t> leader;
    if (clientLeader != XCB_NONE)
        if (std::optional<std::string> value = Property(c, window, clientLeader, XCB_ATOM_WINDOW);
            value && value->size() >= 4) {
            xcb_window_t w = XCB_NONE;
            std::memcpy(&w, value->data(), 4);
            // A leader that names the window itself has nothing to add.
            if (w != XCB_NONE && w != window)
                leader = w;
        }
    // The leader is asked only when the window gave neither class nor title, so the two never mix:
    // a class without a title stays as it is.
    if (leader && owner.windowClass.empty() && owner.title.empty()) {
        describe(*leader);
        owner.fromLeader = !owner.windowClass.empty() || !owner.title.empty();
    }

    // _NET_WM_PID counts on this machine only when the window says it runs here.
    std::optional<std::uint32_t> pid;
    // The window comes before its leader, and the first process id found ends the search.
    for (const std::optional<xcb_window_t>& w : {std::optional<xcb_window_t>(window), leader}) {
        if (!w || pid || netWmPid == XCB_NONE)
            continue;
        const std::optional<std::string> machine = Property(c, *w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_NONE);
        // Only a differing name rules a window out; one without WM_CLIENT_MACHINE passes. Names
        // are compared byte for byte, so a short host name and its full form differ.
        if (machine && *machine != HostName())
            continue;
        pid = Cardinal(c, *w, netWmPid);
    }
    // Else the server's own knowledge of the client that made the window,
    // for a client on this machine (X-Resource 1.2).
    if (!pid) {
        const xcb_query_extension_reply_t* res = xcb_get_extension_data(c, &xcb_res_id);
        if (res && res->present) {
            // Any resource of a client stands for that client here, so the selection's window is
            // enough to ask by. A server without this request answers with an error, which gives
            // no reply and leaves the id unset.
            xcb_res_client_id_spec_t asked{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            XcbPtr<xcb_res_query_client_ids_reply_t> ids(
                xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &asked), nullptr));
            if (ids)
                for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem > 0;
                     xcb_res_client_id_value_next(&it))
                    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
                        xcb_res_client_id_value_value_length(it.data) >= 1) {
                        pid = *xcb_res_client_id_value_value(it.data);
                        break;
                    }
        }
    }
    if (pid) {
        owner.pid = *pid;
        owner.process = ProcessName(*pid);
    }
    return owner;
}

bool X11SelectionWatch::Watch()
{
    // A second call must not run the rest, which would set the count back to 0 under a caller that
    // still holds an older one.
    if (watching_)
        return true;
    xcb_connection_t* c = connection_->Get();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!extension || !extension->present)
        return false;
    // XFixes wants the client to state its version before any other request of the extension.
    XcbPtr<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 1, 0), nullptr));
    if (!version || version->major_version < 1)
        return false;
    // A selection is also lost without a new owner, when the owner's window is destroyed or its
    // client closes, so all three are asked for and each counts as one change.
    xcb_xfixes_select_selection_input(c, connection_->Root(), selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // The server hands out an extension's event numbers at run time, so the type is its first
    // event plus the offset.
    ownerEvent_ = static_cast<std::uint8_t>(extension->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    connection_->Sync(); // selected before anything that follows is done
    watching_ = true;
    changes_ = 0;
    return true;
}

void X11SelectionWatch::Take(const xcb_generic_event_t& event)
{
    // The top bit marks an event sent by a client; it is masked off so that the type compares.
    if ((event.response_type & 0x7f) != ownerEvent_)
        return;
    const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
    if (notify.selection == selection_)
        ++changes_;
}

// The count returned is meant to be the next call's `seen`, so that a change between two calls is
// not missed: after 3, one change makes this return 4, and a wait with 4 then sleeps until the
// fifth.
std::uint64_t X11SelectionWatch::Wait(std::uint64_t seen, std::chrono::milliseconds timeout)
{
    xcb_connection_t* c = connection_->Get();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        // The queue is emptied before each sleep: xcb may already have read events off the
        // descriptor, and poll would not wake for those.
        while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(c)})
            Take(*event);
        // Without Watch() no change can be counted, so it returns at once instead of sleeping.
        if (changes_ > seen || !watching_ || connection_->Broken())
            return changes_;
        int ms = -1;
        if (timeout.count() >= 0) {
            // Rounded up, so that 0.4 ms left is a sleep of 1 ms and not an early return.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return changes_;
            // poll takes an int; a longer wait is slept in parts, as the loop works out the rest
            // each time.
            ms = static_cast<int>(std::min<long long>(left, INT_MAX));
        }
        // The result is not needed: an event, a signal or the time running out all lead back to
        // the checks above.
        pollfd p{connection_->Fd(), POLLIN, 0};
        ::poll(&p, 1, ms);
    }
}

} // namespace tamsel
