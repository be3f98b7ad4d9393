// Threads started through the C runtime (_beginthreadex) and folder change
// notifications, with the waits for several objects that serve both.

#include "platform/change_notifications.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/kernel.h"
#include "platform/sync.h"
#include "platform/threads.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- Threads ---------------------------------------------------------------------------

struct Work {
    // started is stored after seen_id, so once the test sees started true it also sees the id the
    // thread recorded.
    std::atomic<bool> started{false};
    std::atomic<DWORD> seen_id{0};
    HANDLE release = nullptr; // a semaphore the thread waits for before it ends
    // This becomes the thread's exit code, which GetExitCodeThread reads back.
    unsigned result = 0;
};

// The thread body records its own id, marks itself started, blocks on release if there is one, and
// returns result as its exit code.
unsigned do_work(void* argument)
{
    auto& work = *static_cast<Work*>(argument);
    work.seen_id = GetCurrentThreadId();
    work.started = true;
    // With no semaphore the thread runs straight through and ends.
    if (work.release != nullptr)
        WaitForSingleObject(work.release, INFINITE);
    return work.result;
}

// A thread handle that is closed at the end of the test.
struct ThreadHandle {
    HANDLE handle;
    // The destructor only closes the handle and never waits. A null handle from a failed start is
    // skipped.
    ~ThreadHandle()
    {
        if (handle != nullptr)
            CloseHandle(handle);
    }
};

// _beginthreadex returns 0 on failure, so after the cast a failed start shows up as a null HANDLE,
// not INVALID_HANDLE_VALUE. id may be null.
HANDLE start(Work& work, unsigned flags, unsigned* id = nullptr)
{
    return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, do_work, &work, flags, id));
}

TEST(Threads, StartedSuspendedRunOnlyOnceResumedAndEndWithTheirResult)
{
    Work work;
    work.result = 42;
    unsigned id = 0;
    const ThreadHandle thread{start(work, CREATE_SUSPENDED, &id)};
    ASSERT_NE(thread.handle, nullptr);
    EXPECT_NE(id, 0u);
    // One more suspension before it ever ran: it takes two resumes.
    EXPECT_EQ(SuspendThread(thread.handle), 1u);
    // A zero-timeout wait on a thread that never ran times out, because the thread handle is not
    // yet signalled.
    EXPECT_EQ(WaitForSingleObject(thread.handle, 0), WAIT_TIMEOUT);
    EXPECT_EQ(ResumeThread(thread.handle), 2u);
    EXPECT_FALSE(work.started);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread.handle, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // This resume returns 1 and brings the count to 0, so the thread finally runs.
    EXPECT_EQ(ResumeThread(thread.handle), 1u);
    ASSERT_EQ(WaitForSingleObject(thread.handle, INFINITE), WAIT_OBJECT_0);
    // The id the thread saw for itself matches the id _beginthreadex reported.
    EXPECT_EQ(work.seen_id, id);
    ASSERT_TRUE(GetExitCodeThread(thread.handle, &code));
    EXPECT_EQ(code, 42u);
    // Resuming a thread that has already ended returns 0.
    EXPECT_EQ(ResumeThread(thread.handle), 0u);
}

TEST(Threads, ARunningThreadCannotBeSuspended)
{
    Work work;
    // The semaphore starts at 0 with a maximum of 1, so the thread blocks in do_work until the
    // release below.
    work.release = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    const ThreadHandle thread{start(work, 0)};
    ASSERT_NE(thread.handle, nullptr);
    // The loop spins until the thread is running, so SuspendThread is aimed at a live thread and
    // not at one that has not started yet.
    while (!work.started)
        std::this_thread::yield();
    // The error is cleared first, so ERROR_NOT_SUPPORTED can only have come from SuspendThread.
    SetLastError(0);
    EXPECT_EQ(SuspendThread(thread.handle), static_cast<DWORD>(-1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread.handle, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // Without this release, do_work never returns and the INFINITE wait below never ends.
    ReleaseSemaphore(work.release, 1, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread.handle, INFINITE), WAIT_OBJECT_0);
    // The semaphore is closed only after the thread has finished waiting on it.
    CloseHandle(work.release);
}

TEST(Threads, BadCallsAreRefused)
{
    // A null start routine returns 0 and sets ERROR_INVALID_PARAMETER.
    EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    DWORD code = 0;
    // A semaphore is not a thread, so both thread calls fail, and ResumeThread reports
    // ERROR_INVALID_HANDLE.
    EXPECT_FALSE(GetExitCodeThread(semaphore, &code));
    EXPECT_EQ(ResumeThread(semaphore), static_cast<DWORD>(-1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(semaphore);
}

TEST(Threads, AWaitForSeveralObjectsNamesTheOneThatEnded)
{
    Work work;
    // never keeps a count of 0 and so stays unsignalled. work has no release, so the thread ends
    // at once, and the wait-any returns WAIT_OBJECT_0 plus the thread's index, 1.
    HANDLE never = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    const ThreadHandle thread{start(work, 0)};
    const HANDLE handles[] = {never, thread.handle};
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    // A handle count of zero fails with WAIT_FAILED.
    EXPECT_EQ(WaitForMultipleObjects(0, handles, FALSE, 0), WAIT_FAILED);
    CloseHandle(never);
}

// ---- Change notifications ----------------------------------------------------------------

class ChangeNotifications : public ::testing::Test {
public:
    // This is public so the row lambdas, which only get a const ChangeNotifications&, can build
    // paths.
    std::string path(const char* relative) const { return m_folder.path(relative); }

protected:
    // Every test starts with existing.txt holding "old" and an empty subfolder, inner.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.ok());
        m_folder.write("existing.txt", "old");
        ASSERT_EQ(mkdir(m_folder.path("inner").c_str(), 0755), 0);
    }
    void TearDown() override
    {
        // Every handle watch() handed out is closed here, including handles a test has already
        // closed itself.
        for (HANDLE handle : m_handles)
            FindCloseChangeNotification(handle);
    }
    // Only successful handles are recorded. On failure INVALID_HANDLE_VALUE goes back to the
    // caller to assert on.
    HANDLE watch(const std::string& path, bool subtree, DWORD filter)
    {
        HANDLE handle = FindFirstChangeNotificationA(path.c_str(), subtree ? TRUE : FALSE, filter);
        if (handle != INVALID_HANDLE_VALUE)
            m_handles.push_back(handle);
        return handle;
    }
    test_support::TempFolder m_folder;

private:
    std::vector<HANDLE> m_handles;
};

TEST_F(ChangeNotifications, EachFilterHearsItsOwnKindOfChange)
{
    struct Row {
        const char* name;
        DWORD filter;
        // The change gets the fixture so it can build paths inside the test's folder.
        std::function<void(const ChangeNotifications&)> change;
        bool heard;
    };
    const auto make_file = [](const ChangeNotifications& test) {
        std::ofstream(test.path("new.txt")) << "x";
    };
    const auto make_folder = [](const ChangeNotifications& test) {
        mkdir(test.path("made").c_str(), 0755);
    };
    const auto write_file = [](const ChangeNotifications& test) {
        std::ofstream(test.path("existing.txt"), std::ios::app) << "more";
    };
    // Reading only touches existing.txt's last access time; the file is not written.
    const auto read_file = [](const ChangeNotifications& test) {
        std::ifstream in(test.path("existing.txt"));
        std::string text;
        in >> text;
    };
    // A mode change is what the attributes filter is expected to report.
    const auto change_mode = [](const ChangeNotifications& test) {
        chmod(test.path("existing.txt").c_str(), 0600);
    };
    // Each row pairs one filter with one change. For example, appending to existing.txt must
    // signal the last write and size filters but not the attributes filter.
    const Row rows[] = {
        {"a file made, file names", FILE_NOTIFY_CHANGE_FILE_NAME, make_file, true},
        {"a file made, folder names", FILE_NOTIFY_CHANGE_DIR_NAME, make_file, false},
        {"a folder made, folder names", FILE_NOTIFY_CHANGE_DIR_NAME, make_folder, true},
        {"a folder made, file names", FILE_NOTIFY_CHANGE_FILE_NAME, make_folder, false},
        {"a file written, last write", FILE_NOTIFY_CHANGE_LAST_WRITE, write_file, true},
        {"a file written, size", FILE_NOTIFY_CHANGE_SIZE, write_file, true},
        {"a file written, attributes", FILE_NOTIFY_CHANGE_ATTRIBUTES, write_file, false},
        {"a mode changed, attributes", FILE_NOTIFY_CHANGE_ATTRIBUTES, change_mode, true},
        {"a file read, last access", FILE_NOTIFY_CHANGE_LAST_ACCESS, read_file, true},
        {"a file read, last write", FILE_NOTIFY_CHANGE_LAST_WRITE, read_file, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HANDLE handle = watch(m_folder.path(), false, row.filter);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        // A new watch starts unsignalled.
        EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_TIMEOUT);
        row.change(*this);
        // The check uses a zero timeout straight after the change, so the signal has to be set by
        // the time the change call returns.
        EXPECT_EQ(WaitForSingleObject(handle, 0), row.heard ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        // The handle is closed here so that the next row's change is heard only by that row's own
        // watch.
        FindCloseChangeNotification(handle);
        // Put the folder back for the next row.
        std::remove(path("new.txt").c_str());
        // Neither return value is checked, because most rows created neither new.txt nor made.
        rmdir(path("made").c_str());
    }
}

TEST_F(ChangeNotifications, StaySignalledUntilReArmedAndHearWhatCameMeanwhile)
{
    HANDLE handle = watch(m_folder.path(), false, FILE_NOTIFY_CHANGE_FILE_NAME);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    m_folder.write("a.txt", "a");
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0);
    // Waiting does not reset the signal; the handle stays signalled until it is re-armed.
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0);
    // Re-arming after the change has been waited for clears the signal.
    ASSERT_TRUE(FindNextChangeNotification(handle));
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_TIMEOUT);
    m_folder.write("b.txt", "b");
    // b.txt is made while the watch is armed, with no wait before the re-arm, and the handle is
    // still signalled afterwards. A change that has not been waited for survives re-arming.
    ASSERT_TRUE(FindNextChangeNotification(handle));
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0);
}

TEST_F(ChangeNotifications, ASubtreeWatchHearsFoldersBelowThoseMadeLaterToo)
{
    HANDLE flat = watch(m_folder.path(), false, FILE_NOTIFY_CHANGE_FILE_NAME);
    HANDLE deep = watch(m_folder.path(), true, FILE_NOTIFY_CHANGE_FILE_NAME);
    ASSERT_NE(deep, INVALID_HANDLE_VALUE);
    m_folder.write("inner/a.txt", "a");
    // A watch that does not cover the subtree ignores a file made one level down.
    EXPECT_EQ(WaitForSingleObject(flat, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(deep, 0), WAIT_OBJECT_0);
    // A folder made after the watch began is watched as well.
    ASSERT_EQ(mkdir(path("inner/later").c_str(), 0755), 0);
    // Re-arming after the mkdir means the next signal can only come from b.txt, whether or not
    // making the folder signalled.
    ASSERT_TRUE(FindNextChangeNotification(deep));
    EXPECT_EQ(WaitForSingleObject(deep, 0), WAIT_TIMEOUT);
    m_folder.write("inner/later/b.txt", "b");
    EXPECT_EQ(WaitForSingleObject(deep, 0), WAIT_OBJECT_0);
}

TEST_F(ChangeNotifications, AWaitForSeveralNamesTheFolderThatChanged)
{
    HANDLE outer = watch(m_folder.path(), false, FILE_NOTIFY_CHANGE_FILE_NAME);
    HANDLE inner = watch(path("inner"), false, FILE_NOTIFY_CHANGE_FILE_NAME);
    const HANDLE handles[] = {outer, inner};
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_TIMEOUT);
    m_folder.write("inner/a.txt", "a");
    // outer does not cover inner's contents, so only index 1 is signalled.
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
}

TEST_F(ChangeNotifications, BadFoldersAndFiltersAreRefused)
{
    struct Row {
        const char* name;
        std::string path;
        DWORD filter;
        DWORD error;
    };
    // A zero filter, a missing folder, a path below a missing folder, and a file instead of a
    // folder each give their own error.
    const Row rows[] = {
        {"no filter", m_folder.path(), 0, ERROR_INVALID_PARAMETER},
        {"a missing folder", path("missing"), FILE_NOTIFY_CHANGE_FILE_NAME, ERROR_FILE_NOT_FOUND},
        {"below a missing folder", path("missing/below"), FILE_NOTIFY_CHANGE_FILE_NAME,
         ERROR_PATH_NOT_FOUND},
        {"a file", path("existing.txt"), FILE_NOTIFY_CHANGE_FILE_NAME, ERROR_DIRECTORY},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FindFirstChangeNotificationA(row.path.c_str(), FALSE, row.filter),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), row.error);
    }
    // A null path is refused. No error code is checked for it.
    EXPECT_EQ(FindFirstChangeNotificationA(nullptr, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME),
              INVALID_HANDLE_VALUE);
    HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    EXPECT_FALSE(FindNextChangeNotification(semaphore));
    EXPECT_FALSE(FindCloseChangeNotification(semaphore));
    // The two change calls failed, but the semaphore is still open, so CloseHandle succeeds.
    EXPECT_TRUE(CloseHandle(semaphore));
}

}
