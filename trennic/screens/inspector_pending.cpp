// Stand-ins until the inspector is built: a loaded screen has no inspector.

#include "screens/inspector.h"

namespace trennic {

void CreateInspector(QXScreenRec* /*screen*/) noexcept {}

void FreeInspector(QXScreenRec* /*screen*/) noexcept {}

}

extern "C" TRENNIC_API void ShowTreeWarnings(Window* /*window*/, QXScreenRec* /*screen*/) noexcept {}
