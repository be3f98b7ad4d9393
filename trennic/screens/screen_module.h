// The outside screen-file module QZB, bound at run time.
#ifndef TRENNIC_SCREENS_SCREEN_MODULE_H
#define TRENNIC_SCREENS_SCREEN_MODULE_H

#include "trennic/screens.h"

namespace trennic {

// The six entry points of the bound module.
struct ScreenModule {
    QZBAllocFileFunc alloc_file;
    QZBReadFileFunc read_file;
    QZBFreeFileFunc free_file;
    QZBChangeLanguageFunc change_language;
    QZBSetSystemFontFunc set_system_font;
    QZBReadCommonBuffersFunc read_common_buffers;
};

// The bound module, binding it first when it is not: NULL when it cannot be loaded or
// lacks one of the six entry points (it is closed again then, and the next call tries
// again). Once bound it stays until the library's exit list unbinds it.
const ScreenModule* BindScreenModule() noexcept;

// The bound module without trying to bind it; NULL when none is bound.
const ScreenModule* BoundScreenModule() noexcept;

}

#endif
