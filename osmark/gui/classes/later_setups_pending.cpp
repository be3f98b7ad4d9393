// The set-ups of the built-in classes that are not built yet: each leaves its class
// out. A class's set-up moves to the class's own source when the class is built.

#include "gui/classes/class_setups.h"

namespace osmark {

void SetupStrGClass() noexcept
{
}

void SetupDragGClass() noexcept
{
}

void SetupPropGClass() noexcept
{
}

void SetupScrollGClass() noexcept
{
}

void SetupCycleGClass() noexcept
{
}

void SetupSliderGClass() noexcept
{
}

void SetupListGClass() noexcept
{
}

void SetupTreeGClass() noexcept
{
}

void SetupPopupGClass() noexcept
{
}

void SetupPopupListGClass() noexcept
{
}

}
