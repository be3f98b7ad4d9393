// The set-ups of the built-in classes that are not built yet: each leaves its class
// out. A class's set-up moves to the class's own source when the class is built.

#include "gui/classes/class_setups.h"

namespace osmark {

void SetupTreeGClass() noexcept
{
}

}
