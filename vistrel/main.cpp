// The viewer program: starts the framework and the viewer's units, shows the main window
// and runs the message loop until the window closes.

#include "forms/main_window.h"
#include "listview/common/common_units.h"
#include "listview/control/listview.h"
#include "units/units_display_manager.h"
#include "units/vector_catalogue.h"

#include "framework/forms.h"
#include "framework/sysutils.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QApplication>

#include <cfenv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The exit status when the viewer has no display to show its window on.
constexpr int kNoDisplay = 1;

const char* variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Qt ends the program with a page of messages when it finds no display; say it in one
// line instead. A platform chosen by hand (offscreen, for instance) is left to Qt.
bool display_available()
{
    return variable("QT_QPA_PLATFORM") != nullptr || variable("DISPLAY") != nullptr ||
           variable("WAYLAND_DISPLAY") != nullptr;
}

// What stops the window from showing, in one line; empty when it can show. Where the
// display or window system the user asked for cannot be opened, Qt runs offscreen (its
// application starts while the libraries load, before main) and the viewer would run
// with no window to show.
std::string display_not_opened()
{
    const QString taken = QGuiApplication::platformName();
    QString wanted = QStringLiteral("offscreen");
    if (const char* named = variable("QT_QPA_PLATFORM")) {
        // A list names the platforms the user accepts, each maybe with options.
        const QStringList accepted = QString::fromUtf8(named).split(u';', Qt::SkipEmptyParts);
        for (const QString& platform : accepted) {
            if (platform.section(u':', 0, 0) == taken)
                return {};
        }
        wanted = accepted.value(0).section(u':', 0, 0);
    } else if (variable("DISPLAY") != nullptr) {
        wanted = QStringLiteral("xcb");
    } else if (variable("WAYLAND_DISPLAY") != nullptr) {
        wanted = QStringLiteral("wayland");
    }
    if (taken == wanted)
        return {};
    if (wanted == QStringLiteral("xcb") && variable("DISPLAY") != nullptr)
        return std::string("Tarvek CAD Viewer cannot open the display ") + variable("DISPLAY") +
               ": no X server answers there.";
    if (wanted == QStringLiteral("wayland") && variable("WAYLAND_DISPLAY") != nullptr)
        return std::string("Tarvek CAD Viewer cannot open the Wayland display ") +
               variable("WAYLAND_DISPLAY") + ".";
    return "Tarvek CAD Viewer cannot start the window system \"" + wanted.toStdString() +
           "\" that QT_QPA_PLATFORM names.";
}

}

int main(int argc, char** argv)
{
    if (!display_available()) {
        std::fputs("Tarvek CAD Viewer needs a graphical display, and neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set.\n",
                   stderr);
        return kNoDisplay;
    }
    // Divisions by zero and overflows in drawing arithmetic give infinities and NaNs,
    // never a trap, for the whole run.
    fedisableexcept(FE_ALL_EXCEPT);

    fw::PrepareQtApplication();
    QApplication application(argc, argv);
    if (const std::string reason = display_not_opened(); !reason.empty()) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        return kNoDisplay;
    }
    // Libraries read and write numbers with '.', whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");

    fw::UnitRegistry units;
    units.Add("units display manager", nullptr, vistrel::FreeUnitsDisplayManager);
    // The catalogue's entries hold bitmaps of the platform: they go with the units, while
    // the platform is still all there.
    units.Add("catalogue", nullptr,
              [] { vistrel::catalogue::VectorManager().GetFiles(QString(), {}); });
    units.Add("forms", fw::InitializeFormsUnit, fw::FinalizeFormsUnit);
    vistrel::listview::RegisterCommonUnits(units);
    units.Add("list view", vistrel::listview::InitializeListviewUnit,
              vistrel::listview::FinalizeListviewUnit);
    units.InitializeAll();

    fw::Application->Initialize();
    fw::Application->SetMainFormOnTaskBar(true);
    vistrel::TfrmMain* main_window = nullptr;
    fw::Application->CreateForm(main_window);
    fw::Application->Run();
    units.FinalizeAll();
    return 0;
}
