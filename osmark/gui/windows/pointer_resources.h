// The library's cursor resources (ids 101 to 107, 109, 112 to 116), drawn in code.
#ifndef OSMARK_GUI_WINDOWS_POINTER_RESOURCES_H
#define OSMARK_GUI_WINDOWS_POINTER_RESOURCES_H

namespace osmark {

// Registers them with the platform under the library's module (Instance), where
// LoadCursorW finds them.
void register_pointer_resources() noexcept;

}

#endif
