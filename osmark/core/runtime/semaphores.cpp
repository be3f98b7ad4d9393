// Semaphores of one holder at a time, and section semaphores that their owner may
// take repeatedly.
//
// A section semaphore's nest count and owner are written only by the thread that
// holds its system semaphore; other threads read the owner to learn that they are not
// it. Both words are accessed atomically, so those reads are well defined.

#include "osmark/locks.h"

#include "core/runtime/make_error.h"
#include "osmark/errors.h"
#include "platform/handles.h"
#include "platform/kernel.h"
#include "platform/sync.h"

#include <atomic>

namespace {

// Turns the thread's last system error into the library's I/O error code, so it must run right
// after the failing system call, before another call can overwrite that error.
void set_system_error()
{
    osmark::set_io_error_from_win32(GetLastError());
}

// Gives atomic access to the plain owner field. The section functions read and write it through
// this, apart from the plain stores in InitialiseSectionSemaphore and DeleteSectionSemaphore.
std::atomic_ref<uint32_t> owner_of(SectionSemaphore* section)
{
    return std::atomic_ref<uint32_t>(section->ss_Owner);
}

std::atomic_ref<int32_t> nest_count_of(SectionSemaphore* section)
{
    return std::atomic_ref<int32_t>(section->ss_NestCount);
}

// Each thread stores only its own id, so a thread that reads its own id with a positive nest count
// wrote both words itself while holding the lock. A count of 0 means nobody holds the lock,
// whatever the owner word says.
bool is_owner(SectionSemaphore* section, DWORD thread)
{
    return nest_count_of(section).load(std::memory_order_relaxed) > 0 &&
           owner_of(section).load(std::memory_order_relaxed) == thread;
}

// Runs only after the system semaphore has been taken, so the caller is the only writer. The count
// starts at 1 for this outermost hold.
void become_owner(SectionSemaphore* section, DWORD thread)
{
    owner_of(section).store(thread, std::memory_order_relaxed);
    nest_count_of(section).store(1, std::memory_order_relaxed);
}

}

extern "C" {

// A binary semaphore: its initial and maximum count are both 1, so it starts free and at most one
// holder has it. Returns 1 on success, or 0 with the error code set.
OSMARK_API int32_t AllocSemaphore(Semaphore* semaphore) noexcept
{
    if (semaphore == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    semaphore->sem_Semaphore = CreateSemaphoreA(nullptr, 1, 1, semaphore->sem_Name);
    if (semaphore->sem_Semaphore == nullptr) {
        set_system_error();
        return 0;
    }
    return 1;
}

// The handle is set to null, so freeing the same semaphore again closes nothing.
OSMARK_API void FreeSemaphore(Semaphore* semaphore) noexcept
{
    if (semaphore == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return;
    }
    if (semaphore->sem_Semaphore != nullptr)
        CloseHandle(semaphore->sem_Semaphore);
    semaphore->sem_Semaphore = nullptr;
}

// Waits with no time limit and returns the wait result as it stands (WAIT_OBJECT_0 once taken). A
// null argument also returns WAIT_FAILED.
OSMARK_API uint32_t ObtainSemaphore(Semaphore* semaphore) noexcept
{
    if (semaphore == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return WAIT_FAILED;
    }
    const DWORD result = WaitForSingleObject(semaphore->sem_Semaphore, INFINITE);
    if (result == WAIT_FAILED)
        set_system_error();
    return result;
}

// A zero timeout: 1 only when the semaphore could be taken at once; any other wait result gives 0.
OSMARK_API int32_t AttemptSemaphore(Semaphore* semaphore) noexcept
{
    if (semaphore == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    return WaitForSingleObject(semaphore->sem_Semaphore, 0) == WAIT_OBJECT_0 ? 1 : 0;
}

// With a maximum count of 1, releasing a semaphore that is not held fails, and that failure sets
// the error code.
OSMARK_API void DropSemaphore(Semaphore* semaphore) noexcept
{
    if (semaphore == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return;
    }
    if (!ReleaseSemaphore(semaphore->sem_Semaphore, 1, nullptr))
        set_system_error();
}

// Starts unowned with a count of 0. The unnamed binary semaphore is taken only by the outermost
// hold of each owner.
OSMARK_API void InitialiseSectionSemaphore(SectionSemaphore* section) noexcept
{
    if (section == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return;
    }
    section->ss_NestCount = 0;
    section->ss_Owner = 0;
    section->ss_Semaphore = CreateSemaphoreA(nullptr, 1, 1, nullptr);
    if (section->ss_Semaphore == nullptr)
        set_system_error();
}

OSMARK_API void DeleteSectionSemaphore(SectionSemaphore* section) noexcept
{
    if (section == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return;
    }
    if (section->ss_Semaphore != nullptr)
        CloseHandle(section->ss_Semaphore);
    section->ss_Semaphore = nullptr;
    section->ss_NestCount = 0;
    section->ss_Owner = 0;
}

OSMARK_API void ObtainSectionSemaphore(SectionSemaphore* section) noexcept
{
    if (section == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return;
    }
    const DWORD thread = GetCurrentThreadId();
    // A nested take by the owner only raises the count and never waits. Waiting here would block
    // the thread on a lock it already holds.
    if (is_owner(section, thread)) {
        nest_count_of(section).fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // A wait that fails (no system semaphore) must not make the caller an owner of a
    // lock that it does not hold.
    if (WaitForSingleObject(section->ss_Semaphore, INFINITE) != WAIT_OBJECT_0) {
        set_system_error();
        return;
    }
    become_owner(section, thread);
}

OSMARK_API int32_t AttemptSectionSemaphore(SectionSemaphore* section) noexcept
{
    if (section == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    const DWORD thread = GetCurrentThreadId();
    // A nested attempt by the owner always succeeds, because it holds the lock already.
    if (is_owner(section, thread)) {
        nest_count_of(section).fetch_add(1, std::memory_order_relaxed);
        return 1;
    }
    if (WaitForSingleObject(section->ss_Semaphore, 0) != WAIT_OBJECT_0)
        return 0;
    become_owner(section, thread);
    return 1;
}

OSMARK_API void DropSectionSemaphore(SectionSemaphore* section) noexcept
{
    if (section == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return;
    }
    // Calls from a thread that does not own the section are ignored.
    if (!is_owner(section, GetCurrentThreadId()))
        return;
    // fetch_sub returns the count before the decrement: with 3 it leaves 2 and returns; only a
    // count of 1 goes on to release the lock.
    if (nest_count_of(section).fetch_sub(1, std::memory_order_relaxed) > 1)
        return;
    // Cleared before the release: the next owner writes both words after taking it.
    owner_of(section).store(0, std::memory_order_relaxed);
    ReleaseSemaphore(section->ss_Semaphore, 1, nullptr);
}
}
