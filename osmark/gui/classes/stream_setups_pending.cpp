// The stream classes' set-ups until those classes are built: each leaves its class
// out. This file goes when they arrive.

#include "gui/classes/class_setups.h"

namespace osmark {

void SetupStreamClass() noexcept
{
}

void SetupFileSClass() noexcept
{
}

void SetupMemorySClass() noexcept
{
}

void SetupStrSClass() noexcept
{
}

void SetupExpandableMemorySClass() noexcept
{
}

}
