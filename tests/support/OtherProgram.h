/*
 * Runs a child process with its standard input and output on two pipes and ties its life to the
 * object. The constructor starts it, closes the child's pipe ends on this side and, given a ready
 * text, blocks until the child writes. Release, which the destructor also calls, closes the input,
 * waits for the child and then closes the output. The Windows and POSIX branches follow the same
 * order.
 */
#pragma once
// For the tests that need another program beside them on the clipboard.
// Included after the program's own headers: on Windows it brings in the
// system's, whose macros (AddForm, say) would rename names of ours.

#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tamsel::testing {

// Another program, started with `arguments`; with `ready`, it says so on
// its first line once it is in place. It ends when its input is closed.
class OtherProgram {
public:
    // A failed start does not throw; with a `ready` text it shows as Ready() being false. Without
    // one, Ready() stays false even when the program runs.
    OtherProgram(const char* program, const std::vector<std::string>& arguments, const std::string& ready = "")
    {
#ifdef _WIN32
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE childIn = nullptr;
        HANDLE childOut = nullptr;
        CreatePipe(&childIn, &toChild_, &inherit, 0);
        CreatePipe(&fromChild_, &childOut, &inherit, 0);
        // This side's ends must not be inherited: a child holding the write end of its own input
        // would never see that input close.
        SetHandleInformation(toChild_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(fromChild_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childIn;
        startup.hStdOutput = childOut;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::string command = std::string("\"") + program + "\"";
        for (const std::string& argument : arguments)
            command += " " + argument;
        started_ = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                  &process_) != FALSE;
        CloseHandle(childIn);
        CloseHandle(childOut);
        pid_ = started_ ? process_.dwProcessId : 0;
        if (started_ && !ready.empty()) {
            std::string answer(ready.size(), '\0');
            DWORD read = 0;
            ReadFile(fromChild_, answer.data(), static_cast<DWORD>(answer.size()), &read, nullptr);
            ready_ = answer.substr(0, read) == ready;
        }
#else
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // The copies on 0 and 1 survive execv. The child must close in[1], or it would keep
            // its own input open and not notice Release.
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            std::vector<char*> argv{const_cast<char*>(program)};
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(program, argv.data());
            // _exit skips the exit handlers and stream buffers that the fork copied from the test
            // process.
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
        started_ = pid_ > 0;
        if (started_ && !ready.empty()) {
            std::string answer(ready.size(), '\0');
            const ssize_t n = read(fromChild_, answer.data(), answer.size());
            // A failed read returns -1, which must not reach the conversion to size_t. At end of
            // file, as when execv failed, n is 0 and the program is not ready.
            ready_ = n > 0 && answer.substr(0, static_cast<std::size_t>(n)) == ready;
        }
#endif
    }
    ~OtherProgram() { Release(); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool Ready() const { return ready_; }
    unsigned long Pid() const { return static_cast<unsigned long>(pid_); }

    // Closes its input and waits for it to end (on Windows, at most 10 s).
    void Release()
    {
#ifdef _WIN32
        if (toChild_ != nullptr)
            CloseHandle(std::exchange(toChild_, nullptr));
        if (started_) {
            WaitForSingleObject(process_.hProcess, 10000);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        if (fromChild_ != nullptr)
            CloseHandle(std::exchange(fromChild_, nullptr));
#else
        // Closing the input comes first because it is what makes the child end; waitpid before it
        // would block. The exchange leaves -1 behind, so a second Release closes nothing twice.
        if (toChild_ >= 0)
            close(std::exchange(toChild_, -1));
        if (started_) {
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        // Kept open until the child has ended, so its last output does not hit a closed pipe.
        if (fromChild_ >= 0)
            close(std::exchange(fromChild_, -1));
#endif
        started_ = false;
    }

private:
#ifdef _WIN32
    HANDLE toChild_ = nullptr;
    HANDLE fromChild_ = nullptr;
    PROCESS_INFORMATION process_{};
    DWORD pid_ = 0;
#else
    int toChild_ = -1;
    int fromChild_ = -1;
    pid_t pid_ = 0;
#endif
    bool started_ = false;
    bool ready_ = false;
};

} // namespace tamsel::testing
