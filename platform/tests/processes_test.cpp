// Child processes, waits for them and for several objects at once, ending the process.

#include "platform/files.h"
#include "platform/handles.h"
#include "platform/kernel.h"
#include "platform/process_support.h"
#include "platform/processes.h"
#include "platform/sync.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"
#include "platform/user_windows.h"
#include "test_support/child_process.h"
#include "test_support/hang_bound.h"
#include "kernel/command_line_split.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace processes_tests {

namespace {

// Asks once with no buffer for the length, then builds into a string of that length; length + 1
// counts the terminating zero that std::string keeps past its end.
std::string build_line(const std::vector<std::string>& arguments)
{
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    const size_t length = platform_build_command_line(pointers.data(), pointers.size(), nullptr, 0);
    std::string line(length, '\0');
    platform_build_command_line(pointers.data(), pointers.size(), line.data(), length + 1);
    return line;
}

// A pipe whose ends close with the owner.
struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    // A failed CreatePipe is a test failure and leaves both ends null.
    Pipe() { EXPECT_TRUE(CreatePipe(&read, &write, nullptr, 0)); }
    ~Pipe()
    {
        close_read();
        close_write();
    }
    void close_read()
    {
        if (read != nullptr)
            CloseHandle(read);
        // Set to null so that the destructor and a later close do nothing twice.
        read = nullptr;
    }
    void close_write()
    {
        if (write != nullptr)
            CloseHandle(write);
        write = nullptr;
    }
    // Everything up to the end, once the write end is closed.
    std::string drain()
    {
        // This process's write end must go first: while any writer is open, ReadFile would wait
        // instead of seeing the end.
        close_write();
        std::string text;
        char chunk[256];
        DWORD done = 0;
        // Reads until ReadFile fails or returns zero bytes, the end of the pipe.
        while (ReadFile(read, chunk, sizeof chunk, &done, nullptr) && done > 0)
            text.append(chunk, done);
        return text;
    }
};

struct Child {
    PROCESS_INFORMATION info{};
    bool started = false;

    ~Child()
    {
        // Handles are closed only when the process was made, since info is otherwise all zero.
        if (started) {
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
        }
    }
    DWORD finish()
    {
        // Waits without a limit, then reads the code the process ended with.
        EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
        return code;
    }
};

// Starts a command line with the given standard input and output (NULL: the null
// device), environment and folder.
bool start(Child& child, std::string line, HANDLE input, HANDLE output, void* environment = nullptr,
           const char* folder = nullptr, DWORD flags = 0)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // Standard input and output come from the arguments; standard error is left null.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = nullptr;
    // Handles are inherited (TRUE), so the pipe ends given reach the child; line is a copy, giving
    // CreateProcessA the writable buffer it takes.
    child.started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, flags, environment,
                                   folder, &startup, &child.info) != FALSE;
    return child.started;
}

std::string shell_line(const std::string& script, const std::vector<std::string>& arguments = {})
{
    // The "sh" after the script becomes $0, so the arguments start at $1 and "$@" holds exactly
    // them.
    std::vector<std::string> words = {"/bin/sh", "-c", script, "sh"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return build_line(words);
}

TEST(CommandLineSplit, GivesBackWhatBuildingQuoted)
{
    struct Row {
        const char* line;
        std::vector<std::string> arguments;
    };
    // Rows cover blanks and tabs between words, quoted programs, empty arguments, backslash runs
    // before quotes and doubled quotes.
    const Row rows[] = {
        {"prog a  b\tc", {"prog", "a", "b", "c"}},
        {"  prog  ", {"prog"}},
        {"\"/opt/my tools/prog\" -v", {"/opt/my tools/prog", "-v"}},
        {"\"C:\\dir\\\" x", {"C:\\dir\\", "x"}}, // the program keeps its backslashes
        {"p \"a b\" \"\"", {"p", "a b", ""}},
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},   // 2n + 1 backslashes: n and a quote
        {"p a\\\\\"b c\"", {"p", "a\\b c"}}, // 2n backslashes: n and a quoted part
        {"p a\\b\\\\", {"p", "a\\b\\\\"}},   // no quote follows: plain
        {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},
        {"p \"open", {"p", "open"}},
        {"\"unclosed program", {"unclosed program"}},
        {"", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(platform::split_command_line(row.line), row.arguments);
    }
    // Building then splitting must give back arguments with blanks, empties, quotes, trailing
    // backslashes, tabs and leading backslash pairs unchanged.
    const std::vector<std::string> odd = {"/p q/r", "",          "a\"b",   "c\\",
                                          "d\\\"",  "tab\there", "\\\\srv"};
    EXPECT_EQ(platform::split_command_line(build_line(odd)), odd);
}

// The program is split without escapes (to the next blank, or between double quotes),
// so it is built by that rule too: a program that holds a double quote and must be
// quoted cannot keep the quote, which is left out; every other comes back whole.
TEST(CommandLineSplit, GivesBackTheProgramAsBuilt)
{
    struct Row {
        std::string program;
        std::string line;
        std::string split;
    };
    const Row rows[] = {
        {"/opt/prog", "/opt/prog x", "/opt/prog"},
        {"C:\\my dir\\", "\"C:\\my dir\\\" x", "C:\\my dir\\"},
        {"a\\\"b", "a\\\"b x", "a\\\"b"},
        {"a\"b", "a\"b x", "a\"b"},
        {"", "\"\" x", ""},
        {"say \"hi\" prog", "\"say hi prog\" x", "say hi prog"},
        {"\"lead", "\"lead\" x", "lead"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.program);
        // The line is built from the program and "x", then split, so both directions are checked
        // against the row.
        const std::string line = build_line({row.program, "x"});
        EXPECT_EQ(line, row.line);
        EXPECT_EQ(platform::split_command_line(line), (std::vector<std::string>{row.split, "x"}));
    }
}

TEST(CreateProcess, ArgumentsOutputAndExitCode)
{
    Pipe output;
    Child child;
    const std::vector<std::string> arguments = {"a b", "", "say \"hi\"", "back\\slash\\", "x"};
    // printf brackets each argument, so an argument split or joined on the way shows in the
    // output, and exit 3 gives the code.
    ASSERT_TRUE(
        start(child, shell_line("printf '[%s]' \"$@\"; exit 3", arguments), nullptr, output.write));
    EXPECT_NE(child.info.dwProcessId, 0u);
    // drain returns once the child's copy of the write end closes, at its exit at the latest.
    EXPECT_EQ(output.drain(), "[a b][][say \"hi\"][back\\slash\\][x]");
    EXPECT_EQ(child.finish(), 3u);
    // Once the process has ended, its main thread's handle is signalled too.
    EXPECT_EQ(WaitForSingleObject(child.info.hThread, 0), WAIT_OBJECT_0)
        << "the main thread has ended too";
}

TEST(CreateProcess, EnvironmentBlockAndFolder)
{
    const test_support::TempFolder folder;
    // Each entry is a zero-ended name=value string; the literal's own terminator is the extra zero
    // that ends the block.
    char environment[] = "TV_ONE=first\0TV_TWO=sec ond\0";
    Pipe output;
    Child child;
    ASSERT_TRUE(start(child, shell_line("printf '%s|%s|%s' \"$TV_ONE\" \"$TV_TWO\" \"$(pwd)\""),
                      nullptr, output.write, environment, folder.path().c_str()));
    // pwd printing the folder shows that the folder argument became the child's current directory.
    EXPECT_EQ(output.drain(), "first|sec ond|" + folder.path());
    EXPECT_EQ(child.finish(), 0u);
}

TEST(CreateProcess, WideNamesLinesAndFoldersArriveAsUtf8)
{
    const test_support::TempFolder folder;
    const std::string named = folder.path("Zeichnungen f\xC3\xBCr A");
    ASSERT_EQ(mkdir(named.c_str(), 0700), 0);
    const std::string base = folder.path();
    // The wide folder is the narrow base widened char by char plus a name, and names the same
    // directory as named.
    const std::u16string wide_folder =
        std::u16string(base.begin(), base.end()) + u"/Zeichnungen f\u00FCr A";
    // sh is $0 of the inner script, the quoted word after it is $1; the escaped quotes sit inside
    // the -c script.
    std::u16string line =
        u"sh -c \"printf '%s|%s' \\\"$1\\\" \\\"$(pwd)\\\"\" sh \"Gr\u00FC\u00DFe\"";
    Pipe output;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output.write;
    Child child;
    ASSERT_TRUE(CreateProcessW(u"/bin/sh", line.data(), nullptr, nullptr, FALSE,
                               NORMAL_PRIORITY_CLASS, nullptr, wide_folder.c_str(), &startup,
                               &child.info));
    // Set by hand, as start is not used, so that Child closes the handles.
    child.started = true;
    // The argument's UTF-8 bytes and the narrow path of the folder must come out, showing both the
    // line and the folder were converted.
    EXPECT_EQ(output.drain(), "Gr\xC3\xBC\xC3\x9F"
                              "e|" +
                                  named);
    EXPECT_EQ(child.finish(), 0u);
    // Neither a program name nor a line is refused with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(CreateProcessW(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                &startup, &child.info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CreateProcess, StandardHandlesOfTheCallerByDefault)
{
    Pipe output;
    const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
    // The caller's standard output is swapped for the pipe and put back right after
    // CreateProcessA, before any ASSERT could return and leave it swapped.
    ASSERT_TRUE(SetStdHandle(STD_OUTPUT_HANDLE, output.write));
    STARTUPINFOA startup{};
    // Without STARTF_USESTDHANDLES the child takes the caller's standard handles.
    startup.cb = sizeof startup;
    Child child;
    std::string line = shell_line("echo through");
    child.started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &child.info) != FALSE;
    SetStdHandle(STD_OUTPUT_HANDLE, saved);
    ASSERT_TRUE(child.started);
    EXPECT_EQ(output.drain(), "through\n");
    EXPECT_EQ(child.finish(), 0u);
}

TEST(CreateProcess, RunningChildIsStillActiveUntilItEnds)
{
    Pipe input;
    Child child;
    ASSERT_TRUE(start(child, shell_line("read line; exit 7"), input.read, nullptr));
    // The child holds its own read end; this one is not needed here.
    input.close_read();
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(child.info.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // A zero timeout only polls, so both waits must report WAIT_TIMEOUT while the child still
    // reads.
    EXPECT_EQ(WaitForSingleObject(child.info.hProcess, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(child.info.hThread, 0), WAIT_TIMEOUT);
    input.close_write(); // the child's read ends
    EXPECT_EQ(child.finish(), 7u);
    EXPECT_EQ(WaitForSingleObject(child.info.hProcess, 0), WAIT_OBJECT_0) << "stays signalled";
}

TEST(CreateProcess, ProgramByNameAlongPathAndByDrivePath)
{
    // A bare name is looked for along the path; the drive-letter path with backslashes must find
    // sh too.
    for (const char* program : {"sh", "C:\\bin\\sh"}) {
        SCOPED_TRACE(program);
        Pipe output;
        Child child;
        ASSERT_TRUE(start(child, build_line({program, "-c", "echo found"}), nullptr, output.write));
        EXPECT_EQ(output.drain(), "found\n");
        EXPECT_EQ(child.finish(), 0u);
    }
}

TEST(CreateProcess, ARelativeProgramIsFoundFromTheCallersFolderWhereverTheChildStarts)
{
    const test_support::TempFolder folder;
    // The script prints its own path ($0) and its current directory.
    const std::string script = "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$(pwd)\"\n";
    chmod(folder.write("tools/run.sh", script).c_str(), 0755);
    // The same name under the folder the child starts in, which must not be run.
    chmod(folder.write("start/tools/run.sh", "#!/bin/sh\nprintf wrong\n").c_str(), 0755);
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    // The caller's directory becomes folder so that tools\run.sh is relative to it; it is put back
    // before started is checked, so a failure cannot leave it changed.
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    Pipe output;
    Child child;
    const bool started = start(child, build_line({"tools\\run.sh"}), nullptr, output.write, nullptr,
                               folder.path("start").c_str());
    ASSERT_EQ(chdir(saved), 0);
    ASSERT_TRUE(started);
    // $0 is the copy under the caller's folder, while pwd is the start folder given to the child.
    EXPECT_EQ(output.drain(), folder.path("tools/run.sh") + "|" + folder.path("start"));
    EXPECT_EQ(child.finish(), 0u);
}

TEST(CreateProcess, RefusalsLeaveTheirErrors)
{
    const test_support::TempFolder folder;
    const std::string plain = folder.write("plain", "#!/bin/sh\nexit 0\n");
    // Present but without execute bits, so it gives ERROR_ACCESS_DENIED rather than not found.
    chmod(plain.c_str(), 0644);
    struct Row {
        std::string line;
        const char* folder;
        DWORD error;
    };
    const std::string locked = folder.path("locked");
    // Mode 0600 lacks the search bit, so the child cannot enter it.
    mkdir(locked.c_str(), 0600);
    // Rows: a missing path, an unknown name, a file that cannot run, a missing folder, a file
    // given as folder, and a line of blanks only.
    std::vector<Row> rows = {
        {build_line({folder.path("missing")}), nullptr, ERROR_FILE_NOT_FOUND},
        {build_line({"tarvek-no-such-program"}), nullptr, ERROR_FILE_NOT_FOUND},
        {build_line({plain}), nullptr, ERROR_ACCESS_DENIED},
        {build_line({"/bin/sh", "-c", "exit 0"}), "/no/such/folder", ERROR_DIRECTORY},
        {build_line({"/bin/sh", "-c", "exit 0"}), plain.c_str(), ERROR_DIRECTORY},
        {"   ", nullptr, ERROR_INVALID_PARAMETER},
    };
    // A folder the child could not enter (the superuser enters any).
    if (geteuid() != 0)
        rows.push_back({build_line({"/bin/sh", "-c", "exit 0"}), locked.c_str(), ERROR_DIRECTORY});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        Child child;
        // Cleared first, so the error checked is the one this call leaves.
        SetLastError(0);
        EXPECT_FALSE(start(child, row.line, nullptr, nullptr, nullptr, row.folder));
        EXPECT_EQ(GetLastError(), row.error);
    }
    PROCESS_INFORMATION info{};
    // A null STARTUPINFO is refused with ERROR_INVALID_PARAMETER.
    char line[] = "sh";
    EXPECT_FALSE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                nullptr, &info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CreateProcess, DetachedChildHasASessionOfItsOwn)
{
    // Field 6 of /proc/<pid>/stat is the session; the name in field 2 holds no ')'.
    const auto session_of = [](const std::string& stat) {
        // rfind(')') + 2 skips the ") " after the name, so the fields read are state, parent,
        // process group and session.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string state;
        long parent = 0;
        long group = 0;
        long session = 0;
        fields >> state >> parent >> group >> session;
        return session;
    };
    // Without flags the child shares this process's session; a detached child leads a new session
    // whose id is its process id.
    for (const DWORD flags : {0u, DETACHED_PROCESS}) {
        Pipe output;
        Child child;
        ASSERT_TRUE(start(child, build_line({"/bin/cat", "/proc/self/stat"}), nullptr, output.write,
                          nullptr, nullptr, flags));
        const long session = session_of(output.drain());
        // The exit code is not checked here; the wait only collects the child.
        child.finish();
        if (flags == 0)
            EXPECT_EQ(session, getsid(0));
        else
            EXPECT_EQ(session, static_cast<long>(child.info.dwProcessId));
    }
}

TEST(CreateProcess, AChildWhoseHandlesWentEarlyIsCollected)
{
    Pipe input;
    Child child;
    ASSERT_TRUE(start(child, shell_line("read line"), input.read, nullptr));
    input.close_read();
    const pid_t pid = static_cast<pid_t>(child.info.dwProcessId);
    // Both handles go while the child still runs; started is cleared so Child does not close them
    // again, and nothing is left to wait on it.
    CloseHandle(child.info.hProcess);
    CloseHandle(child.info.hThread);
    child.started = false;
    input.close_write();
    // Gone from the system once collected: a zombie would still answer kill 0. The child
    // ends when a busy machine lets it; only a hang keeps it past the bound.
    const auto give_up = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(test_support::kHangMilliseconds);
    // Polls every millisecond until the process is gone or the hang bound passes.
    while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_NE(kill(pid, 0), 0);
}

TEST(GetExitCodeProcess, TheCallerRunsAndOtherHandlesAreRefused)
{
    DWORD code = 0;
    // The current process pseudo-handle reads as STILL_ACTIVE.
    EXPECT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    const HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    // A semaphore is not a process, so it is refused with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(GetExitCodeProcess(semaphore, &code));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(semaphore);
}

TEST(ExitProcess, EndsWithTheCode)
{
    // ExitProcess ends the child before return 0, so the status seen must be 5.
    EXPECT_EQ(test_support::run_in_child([] {
                  ExitProcess(5);
                  return 0;
              }),
              5);
}

class MsgWait : public ::testing::Test {
protected:
    // The semaphore starts at zero with a maximum of one, and the child waits for a line, so
    // neither handle is signalled until a test acts.
    void SetUp() override
    {
        m_semaphore = CreateSemaphoreA(nullptr, 0, 1, nullptr);
        ASSERT_TRUE(start(m_child, shell_line("read line; exit 4"), m_input.read, nullptr));
        m_input.close_read();
    }
    void TearDown() override
    {
        // Closing the write end ends the child's read, so the child ends after each test.
        m_input.close_write();
        CloseHandle(m_semaphore);
    }

    HANDLE m_semaphore = nullptr;
    Pipe m_input;
    Child m_child;
};

TEST_F(MsgWait, TimesOutWhileNothingIsSignalled)
{
    const HANDLE handles[] = {m_semaphore, m_child.info.hProcess};
    // A poll, a 20 ms wait, and a wait on no handles each time out when nothing is signalled.
    EXPECT_EQ(MsgWaitForMultipleObjects(2, handles, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_EQ(MsgWaitForMultipleObjects(2, handles, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
}

TEST_F(MsgWait, WakesForTheObjectThatIsSignalled)
{
    const HANDLE handles[] = {m_semaphore, m_child.info.hProcess};
    // The release may come before or during the wait; either way the semaphore, index 0, must be
    // the one reported.
    std::thread releaser([&] { ReleaseSemaphore(m_semaphore, 1, nullptr); });
    EXPECT_EQ(MsgWaitForMultipleObjects(2, handles, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    releaser.join();
    EXPECT_EQ(WaitForSingleObject(m_semaphore, 0), WAIT_TIMEOUT) << "the wait took the count";

    // Closing the write end lets the child exit with 4, which signals the process at index 1.
    std::thread ender([&] { m_input.close_write(); });
    EXPECT_EQ(MsgWaitForMultipleObjects(2, handles, FALSE, INFINITE, QS_ALLINPUT),
              WAIT_OBJECT_0 + 1);
    ender.join();
    EXPECT_EQ(m_child.finish(), 4u);
}

TEST_F(MsgWait, SeesASemaphoreThatAnotherProcessReleases)
{
    // The process id in the name keeps runs that happen at once from sharing a semaphore.
    const std::string name = "processes_test.elsewhere." + std::to_string(getpid());
    const HANDLE named = CreateSemaphoreA(nullptr, 0, 1, name.c_str());
    ASSERT_NE(named, nullptr);
    const HANDLE handles[] = {m_child.info.hProcess, named};
    // Started before the wait, from this thread: see start_in_child. It releases after a
    // pause, mostly while the wait is under way.
    const pid_t releaser = test_support::start_in_child([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const HANDLE mine = CreateSemaphoreA(nullptr, 0, 1, name.c_str());
        // Creating with the same name opens the existing semaphore; the exit code is zero only
        // when the release worked.
        return mine != nullptr && ReleaseSemaphore(mine, 1, nullptr) ? 0 : 1;
    });
    ASSERT_GE(releaser, 0);
    // A wake mask of zero takes no input, so only the objects can end the wait; the hang bound
    // keeps a failure from blocking for good.
    EXPECT_EQ(MsgWaitForMultipleObjects(2, handles, FALSE, test_support::kHangMilliseconds, 0),
              WAIT_OBJECT_0 + 1);
    EXPECT_EQ(test_support::finish_child(releaser), 0);
    CloseHandle(named);
}

// A timer of the waiting thread that falls due while it waits is input that nobody posts:
// a wait whose mask takes timers wakes for it, as GetMessageW does (it slept on for good),
// and one whose mask does not runs out. This program never takes the test clock over, so
// the timers fall due in real time.
TEST_F(MsgWait, WakesForATimerThatFallsDueWhileItWaits)
{
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    // DefWindowProcW suffices, as the window only owns a timer.
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.lpszClassName = u"TimerWaitWindow";
    ASSERT_NE(RegisterClassExW(&window_class), 0);
    HWND window = CreateWindowExW(0, u"TimerWaitWindow", u"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    struct Row {
        const char* what;
        HWND timer_window;
        DWORD wake_mask;
        DWORD milliseconds;
        DWORD answer;
    };
    const Row rows[] = {
        {"a thread timer, timers asked for", nullptr, QS_TIMER, INFINITE, WAIT_OBJECT_0},
        {"a thread timer, all input", nullptr, QS_ALLINPUT, INFINITE, WAIT_OBJECT_0},
        {"a window's timer, all input", window, QS_ALLINPUT, INFINITE, WAIT_OBJECT_0},
        {"timers not asked for", nullptr, QS_ALLINPUT & ~QS_TIMER, 50, WAIT_TIMEOUT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MSG message{};
        // Empties the queue so that messages left from earlier rows cannot wake this wait.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
        }
        // A 10 ms timer with id 1; the returned value is what KillTimer is given.
        const UINT_PTR timer = SetTimer(row.timer_window, 1, 10, nullptr);
        ASSERT_NE(timer, 0u);
        if (row.milliseconds == INFINITE) {
            // Without a limit (one would end it as input all the same, at the limit), in a
            // child that its watchdog ends past the hang bound.
            EXPECT_EQ(test_support::run_in_child([&row] {
                          // alarm counts whole seconds, so the bound is given in seconds.
                          alarm(test_support::kHangMilliseconds / 1000);
                          return MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE,
                                                           row.wake_mask) == row.answer
                                     ? 0
                                     : 1;
                      }),
                      0);
        } else {
            // The 10 ms timer falls due within the 50 ms, yet with QS_TIMER masked out the wait
            // must time out.
            EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, row.milliseconds, row.wake_mask),
                      row.answer);
        }
        EXPECT_TRUE(KillTimer(row.timer_window, timer));
    }
    DestroyWindow(window);
    UnregisterClassW(u"TimerWaitWindow", nullptr);
}

TEST_F(MsgWait, RefusesBadRequests)
{
    // One handle more than MAXIMUM_WAIT_OBJECTS, for the first row.
    HANDLE handles[MAXIMUM_WAIT_OBJECTS + 1] = {};
    for (HANDLE& handle : handles)
        handle = m_semaphore;
    struct Row {
        DWORD count;
        const HANDLE* handles;
        BOOL wait_all;
        DWORD error;
    };
    const HANDLE closed[] = {reinterpret_cast<HANDLE>(0x7ffffff0)};
    // Rows: too many handles, a count with no array, waiting for all, and a handle that is not
    // open.
    const Row rows[] = {
        {MAXIMUM_WAIT_OBJECTS + 1, handles, FALSE, ERROR_INVALID_PARAMETER},
        {1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
        {2, handles, TRUE, ERROR_NOT_SUPPORTED},
        {1, closed, FALSE, ERROR_INVALID_HANDLE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error);
        EXPECT_EQ(MsgWaitForMultipleObjects(row.count, row.handles, row.wait_all, 0, QS_ALLINPUT),
                  WAIT_FAILED);
        // Each refusal returns WAIT_FAILED and leaves its own error.
        EXPECT_EQ(GetLastError(), row.error);
    }
}

}

}
