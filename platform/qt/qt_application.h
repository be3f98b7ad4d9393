// The Qt GUI application that fonts and painting need.
#ifndef PLATFORM_QT_QT_APPLICATION_H
#define PLATFORM_QT_QT_APPLICATION_H

namespace platform {

// Makes sure that a QGuiApplication exists, creating one when the program has none: on
// the platform QT_QPA_PLATFORM names, else on the display's, and on the offscreen
// platform where there is no display or the one named cannot be opened.
// The process's C locale is left as it was. False when no GUI application can be had:
// the program made a plain QCoreApplication, or Qt could not start.
bool ensure_gui_application() noexcept;

}

#endif
