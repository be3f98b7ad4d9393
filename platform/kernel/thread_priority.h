// Thread priorities as SetThreadPriority keeps them: one slot per thread. A thread that
// CreateThread made shares the slot with its thread object, so that its handle and its
// own pseudo handle set and read the same value; every other thread has a slot of its
// own.
#ifndef PLATFORM_KERNEL_THREAD_PRIORITY_H
#define PLATFORM_KERNEL_THREAD_PRIORITY_H

#include "platform/win_types.h"

#include <atomic>

namespace platform {

// The calling thread's slot.
std::atomic<int>& current_thread_priority() noexcept;

// Sets or reads the slot of the thread behind a handle of CreateThread; false with
// ERROR_INVALID_HANDLE for a handle that is no thread.
bool set_thread_priority_of(HANDLE thread, int priority) noexcept;
bool get_thread_priority_of(HANDLE thread, int& priority) noexcept;

}

#endif
