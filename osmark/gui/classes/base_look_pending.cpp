// The base look of a look number, until it comes with the system look.

#include "gui/classes/frame_images.h"

extern "C" {

OSMARK_API int32_t GetBaseLook(int32_t look) noexcept
{
    if (look < 0)
        return 1;
    if (look == 0)
        return 0;
    if (look < 10)
        return 1;
    return look >= 40 ? 40 : look / 10 * 10;
}

}
