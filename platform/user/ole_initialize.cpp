// OLE's start and stop for a thread: a count per thread. Nothing here needs setting up
// (drag and drop and the helper objects work on any thread), so the count only answers
// what callers ask of it.

#include "platform/com.h"

namespace {

thread_local int t_ole_count = 0;

}

extern "C" {

PLATFORM_API HRESULT OleInitialize(void* reserved) noexcept
{
    if (reserved != nullptr)
        return E_INVALIDARG;
    return t_ole_count++ == 0 ? S_OK : S_FALSE;
}

PLATFORM_API void OleUninitialize() noexcept
{
    if (t_ole_count > 0)
        --t_ole_count;
}
}
