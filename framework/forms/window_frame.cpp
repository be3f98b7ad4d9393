// The window manager's frame round a top-level window, as Qt learnt it from the window
// system once the window was shown.

#include "framework/forms.h"

#include "platform/qt.h"
#include "platform/user_windows.h"

#include <QtWidgets/QWidget>

#include <algorithm>

namespace fw {

TRect WindowManagerFrame(HWND window)
{
    // Only a window that has a widget already: asking for one would make it.
    if (window == nullptr || IsWindowVisible(window) == FALSE)
        return TRect{};
    const QWidget* widget = platform::WidgetOf(window);
    if (widget == nullptr || !widget->isWindow() || !widget->isVisible())
        return TRect{};
    const QRect frame = widget->frameGeometry();
    const QRect inner = widget->geometry();
    return TRect{std::max(0, inner.left() - frame.left()), std::max(0, inner.top() - frame.top()),
                 std::max(0, frame.right() - inner.right()),
                 std::max(0, frame.bottom() - inner.bottom())};
}

}
