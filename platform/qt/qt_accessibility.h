// Windows' accessible objects as Qt's accessibility sees them (platform/accessibility.h).
// The widget of a window that answers WM_GETOBJECT for OBJID_CLIENT gets a Qt interface
// over that IAccessible; the objects below it (its children by IEnumVARIANT, its focus,
// what a hit test finds) get interfaces of their own, kept with the window's until its
// widget goes. NotifyWinEvent turns the window's win events into Qt's accessibility
// events, which Qt's bridge hands to AT-SPI on X11.
#ifndef PLATFORM_QT_QT_ACCESSIBILITY_H
#define PLATFORM_QT_QT_ACCESSIBILITY_H

class QWidget;

namespace platform::user {

// A window's widget was made (Qt thread): the first one installs the interface factory,
// and an interface that Qt's accessibility made for the widget while it was being
// constructed (before it could be told apart) is given up, so that the factory is asked
// anew.
void accessibility_widget_made(QWidget* widget) noexcept;

}

#endif
