// The image classes' set-ups until those classes are built: each leaves its class out.
// This file goes when they arrive.

#include "gui/classes/class_setups.h"

namespace osmark {

void SetupScaleIClass() noexcept
{
}

void SetupStateScaleIClass() noexcept
{
}

void SetupImageListClass() noexcept
{
}

}
