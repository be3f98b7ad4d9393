/* Trennic: the native-geometry library. Includes every public header. */
#ifndef TRENNIC_TRENNIC_H
#define TRENNIC_TRENNIC_H

#include "trennic/api.h"
#include "trennic/elements.h"
#include "trennic/geometry.h"
#include "trennic/library.h"
#include "trennic/machines.h"
#include "trennic/nesting.h"
#include "trennic/screen_inspector.h"
#include "trennic/screens.h"
#include "trennic/tag_names.h"

#endif
