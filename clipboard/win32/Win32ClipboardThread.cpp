#include "clipboard/win32/Win32ClipboardThread.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

namespace tamsel::win32 {

namespace {

// Posted: run the queued tasks. Posted: end (an idle thread).
constexpr UINT kWake = WM_APP + 1;
constexpr UINT kStop = WM_APP + 2;
// Sent, so that a thread that waits for an owner's answer handles it there:
// let go of the clipboard, and end once free.
constexpr UINT kLetGo = WM_APP + 3;
constexpr UINT kLetGoMs = 250;

// Given-up threads still waiting; past this many, nothing more is asked.
constexpr int kMaxStranded = 16;
std::atomic<int> stranded{0};

struct Job {
    std::function<void()> task;
    std::exception_ptr error;
    HANDLE done = nullptr;
    ~Job()
    {
        if (done != nullptr)
            CloseHandle(done);
    }
};

LRESULT CALLBACK ThreadWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kLetGo) {
        // Not held by this thread: refused, and nothing changes.
        CloseClipboard();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

const wchar_t* ThreadWindowClass()
{
    static const wchar_t* name = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = ThreadWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"TamselClipboardThread";
        RegisterClassW(&windowClass);
        return windowClass.lpszClassName;
    }();
    return name;
}

} // namespace

struct ClipboardThread::State {
    HWND window = nullptr;
    HANDLE ready = nullptr;
    HANDLE thread = nullptr;
    std::mutex mutex;
    std::deque<std::shared_ptr<Job>> jobs;
    std::atomic<bool> givenUp{false};
    bool ended = false; // under `mutex`, with the counting of stranded threads

    ~State()
    {
        if (ready != nullptr)
            CloseHandle(ready);
        if (thread != nullptr)
            CloseHandle(thread);
    }

    void RunJobs()
    {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            try {
                job->task();
            } catch (...) {
                job->error = std::current_exception();
            }
            SetEvent(job->done);
            if (givenUp)
                return;
        }
    }

    static DWORD WINAPI Main(void* parameter)
    {
        std::shared_ptr<State> state = std::move(*static_cast<std::shared_ptr<State>*>(parameter));
        delete static_cast<std::shared_ptr<State>*>(parameter);
        state->window = CreateWindowExW(0, ThreadWindowClass(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
        SetEvent(state->ready);
        if (state->window == nullptr)
            return 1;
        MSG message;
        while (!state->givenUp && GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (message.hwnd == state->window && message.message == kWake)
                state->RunJobs();
            else if (message.hwnd == state->window && message.message == kStop)
                break;
            else
                DispatchMessageW(&message);
        }
        // Whatever it still holds open (refused when nothing).
        CloseClipboard();
        DestroyWindow(state->window);
        std::lock_guard<std::mutex> lock(state->mutex);
        state->ended = true;
        if (state->givenUp)
            --stranded;
        return 0;
    }
};

ClipboardThread::ClipboardThread(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<ClipboardThread> ClipboardThread::Start()
{
    if (stranded >= kMaxStranded)
        return nullptr;
    auto state = std::make_shared<State>();
    state->ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (state->ready == nullptr)
        return nullptr;
    auto* parameter = new std::shared_ptr<State>(state);
    state->thread = CreateThread(nullptr, 0, &State::Main, parameter, 0, nullptr);
    if (state->thread == nullptr) {
        delete parameter;
        return nullptr;
    }
    // Making a window of its own waits on nobody else.
    WaitForSingleObject(state->ready, INFINITE);
    if (state->window == nullptr) {
        WaitForSingleObject(state->thread, INFINITE);
        return nullptr;
    }
    return std::unique_ptr<ClipboardThread>(new ClipboardThread(std::move(state)));
}

ClipboardThread::~ClipboardThread()
{
    if (givenUp_)
        return;
    // Idle between calls: it ends at once. Should it not, it is given up.
    if (PostMessageW(state_->window, kStop, 0, 0) && WaitForSingleObject(state_->thread, 2000) == WAIT_OBJECT_0)
        return;
    GiveUp();
}

bool ClipboardThread::Run(std::function<void()> task, DWORD limitMs, const std::function<bool()>& answering,
                          DWORD maxMs)
{
    if (givenUp_)
        return false;
    auto job = std::make_shared<Job>();
    job->task = std::move(task);
    job->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (job->done == nullptr) {
        GiveUp();
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->jobs.push_back(job);
    }
    if (!PostMessageW(state_->window, kWake, 0, 0) || !WaitAnswering(job->done, limitMs, answering, maxMs)) {
        GiveUp();
        return false;
    }
    if (job->error)
        std::rethrow_exception(job->error);
    return true;
}

void ClipboardThread::GiveUp()
{
    if (givenUp_)
        return;
    givenUp_ = true;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->ended)
            return;
        ++stranded;
        state_->givenUp = true;
    }
    // Answered where the thread waits, so that it has let go on return; a
    // thread that does not answer even that is left to let go later.
    if (!SendMessageTimeoutW(state_->window, kLetGo, 0, 0, SMTO_NORMAL, kLetGoMs, nullptr))
        SendNotifyMessageW(state_->window, kLetGo, 0, 0);
}

int ClipboardThread::Stranded()
{
    return stranded;
}

namespace {

// How often whoever a wait depends on is asked whether it still answers.
constexpr ULONGLONG kProbeMs = 100;

// Input the user gives to stop a wait: an Esc that comes before any other
// key (taken from the queue), or a close asked of a window of this thread (a
// window manager's close button arrives as a posted SC_CLOSE, the system's
// caption as a click on it): left queued as a WM_CLOSE, so that the window
// closes once the command is over, and any later wait of it is given up too.
// Everything else stays.
bool CancelAsked()
{
    MSG message;
    if (PeekMessageW(&message, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE | PM_NOYIELD) &&
        message.wParam == VK_ESCAPE) {
        PeekMessageW(&message, message.hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE | PM_NOYIELD);
        return true;
    }
    if (PeekMessageW(&message, nullptr, WM_CLOSE, WM_CLOSE, PM_NOREMOVE | PM_NOYIELD))
        return true;
    const auto closeInstead = [&message](UINT kind) {
        PeekMessageW(&message, message.hwnd, kind, kind, PM_REMOVE | PM_NOYIELD);
        PostMessageW(message.hwnd, WM_CLOSE, 0, 0);
        return true;
    };
    if (PeekMessageW(&message, nullptr, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_NOREMOVE | PM_NOYIELD) &&
        (message.wParam & 0xFFF0) == SC_CLOSE)
        return closeInstead(WM_SYSCOMMAND);
    if (PeekMessageW(&message, nullptr, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_NOREMOVE | PM_NOYIELD) &&
        message.wParam == HTCLOSE)
        return closeInstead(WM_NCLBUTTONDOWN);
    return false;
}

// Paints what needs it; true when there was anything.
bool Paint()
{
    bool painted = false;
    MSG message;
    // Bounded: a window that does not validate itself would come back.
    for (int i = 0; i < 64 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT | PM_NOYIELD); ++i) {
        DispatchMessageW(&message);
        painted = true;
    }
    return painted;
}

} // namespace

bool WaitAnswering(HANDLE event, DWORD limitMs, const std::function<bool()>& answering, DWORD maxMs)
{
    // Silence: time in which the wait had no sign that it is being answered;
    // the time since the last probe counts as silence until it is asked.
    ULONGLONG probed = GetTickCount64();
    ULONGLONG silence = 0;
    const ULONGLONG end = answering && maxMs > 0 ? probed + maxMs : ~0ULL;
    // Input that is queued and not ours wakes the wait only once per turn.
    constexpr DWORD kWake = QS_SENDMESSAGE | QS_PAINT | QS_KEY | QS_MOUSEBUTTON | QS_POSTMESSAGE;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (answering && now >= probed + kProbeMs) {
            const bool answered = answering();
            const ULONGLONG after = GetTickCount64();
            if (!answered)
                silence += after - probed;
            probed = after;
            continue;
        }
        const ULONGLONG silenceEnd = probed + (silence < limitMs ? limitMs - silence : 0);
        ULONGLONG wake = std::min(silenceEnd, end);
        if (answering)
            wake = std::min(wake, probed + kProbeMs);
        const bool over = now >= std::min(silenceEnd, end);
        const DWORD left = over ? 0 : static_cast<DWORD>(wake > now ? wake - now : 0);
        const DWORD woken = MsgWaitForMultipleObjectsEx(1, &event, left, kWake, 0);
        if (woken == WAIT_OBJECT_0)
            return true;
        if (woken != WAIT_OBJECT_0 + 1) {
            if (over || WaitForSingleObject(event, 0) == WAIT_OBJECT_0)
                return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
            continue;
        }
        // Messages sent to this thread (the clipboard's notices to the
        // program's window among them) are answered; nothing posted is taken
        // but what paints and what cancels.
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        if (CancelAsked() || over)
            return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
        if (!Paint()) {
            // Queued input that is not ours would wake the wait at once
            // again: the event alone for a moment.
            if (WaitForSingleObject(event, 20) == WAIT_OBJECT_0)
                return true;
        }
    }
}

} // namespace tamsel::win32
