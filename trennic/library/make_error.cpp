/*
 * Records the code and its site in ErrorTrace, then returns it.
 */
#include "library/make_error.h"

namespace trennic {

[[nodiscard]] int32_t make_error(int32_t code, platform::SourceSite where) noexcept
{
    ErrorTrace::record(code, where);
    return code;
}

}
