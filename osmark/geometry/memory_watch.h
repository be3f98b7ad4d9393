// Whether memory failed anywhere in a run of a geometry operation whose steps answer
// without telling of it (a containment test, an intersection, a point buffer that did
// not grow): every failed allocation leaves IoErrNoMemory for the thread, so the watch
// clears the code when the run begins and looks at it when the run ends. An operation
// that answers failure then leaves that code; one that succeeds puts back the code the
// caller had.
#ifndef OSMARK_GEOMETRY_MEMORY_WATCH_H
#define OSMARK_GEOMETRY_MEMORY_WATCH_H

#include "core/runtime/make_error.h"
#include "osmark/errors.h"

namespace osmark::geometry {

class MemoryWatch {
public:
    MemoryWatch() noexcept : m_before(IoErr()) { SetIoErr(IoErrNone); }
    MemoryWatch(const MemoryWatch&) = delete;
    MemoryWatch& operator=(const MemoryWatch&) = delete;

    // true when an allocation failed since the run began.
    bool failed() const noexcept { return IoErr() == IoErrNoMemory; }
    // The run answers failure for lack of memory: the code says so.
    void fail() const noexcept { osmark::set_io_error(IoErrNoMemory); }
    // The run succeeded: the caller's code as it was.
    void succeed() const noexcept { SetIoErr(m_before); }

private:
    IoErrCode m_before;
};

}

#endif
