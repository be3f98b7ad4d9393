// Screens: records, loading through the screen-file module, layout and drawing.

#include "trennic/screens.h"
