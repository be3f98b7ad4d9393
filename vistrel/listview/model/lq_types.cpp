/*
 * Rectangle intersection and union by per-edge maximum and minimum; an empty input to the union is
 * dropped, and an empty intersection becomes a default rectangle.
 */
#include "listview/model/lq_types.h"

#include <algorithm>

using namespace fw;

namespace vistrel::listview {

TRect LqIntersect(const TRect& a, const TRect& b)
{
    // {0,0,10,10} and {5,5,20,20} give {5,5,10,10}.
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
    if (r.IsEmpty())
        return TRect{};
    return r;
}

TRect LqUnion(const TRect& a, const TRect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                 std::max(a.Bottom, b.Bottom)};
}

}
