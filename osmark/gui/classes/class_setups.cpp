// Start-up of the object system: the registries, the clean-up at unload and the
// built-in classes, set up superclasses first.

#include "gui/classes/class_setups.h"

#include "gui/classes/built_in_classes.h"
#include "gui/classes/classes_internal.h"
#include "gui/gui_thread.h"
#include "osmark/exit_list.h"
#include "osmark/gui_services.h"
#include "osmark/library.h"

namespace {

using Setup = void (*)() noexcept;

// One row per built-in class, in an order where every superclass comes before its
// subclasses. A class that cannot be made is left out; the rows after it go on (a
// subclass of a missing class then finds no superclass and is left out as well).
constexpr Setup kSetups[] = {
    osmark::SetupRootClass,              // "rootclass"
    osmark::SetupICClass,                // "icclass"
    osmark::SetupModelClass,             // "modelclass"
    osmark::SetupNotifyClass,            // "notifyclass"
    osmark::SetupTimerClass,             // "timerclass"
    osmark::SetupFileNotifyClass,        // "filenotifyclass"
    osmark::SetupImageClass,             // "imageclass"
    osmark::SetupSysIClass,              // "sysiclass"
    osmark::SetupFrameIClass,            // "frameiclass"
    osmark::SetupFillRectClass,          // "fillrectclass"
    osmark::SetupScaleIClass,            // "scaleiclass"
    osmark::SetupTextIClass,             // "texticlass"
    osmark::SetupLabelIClass,            // "labeliclass"
    osmark::SetupFrTextIClass,           // "frtexticlass"
    osmark::SetupImageListClass,         // "imagelistclass"
    osmark::SetupButtonIClass,           // "buttoniclass"
    osmark::SetupStateScaleIClass,       // "statescaleiclass"
    osmark::SetupGadgetClass,            // "gadgetclass"
    osmark::SetupButtonGClass,           // "buttongclass"
    osmark::SetupFrButtonClass,          // "frbuttonclass"
    osmark::SetupStrGClass,              // "strgclass"
    osmark::SetupGroupGClass,            // "groupgclass"
    osmark::SetupDragGClass,             // "draggclass"
    osmark::SetupPropGClass,             // "propgclass"
    osmark::SetupScrollGClass,           // "scrollgclass"
    osmark::SetupLabelButtonGClass,      // "labelbuttongclass"
    osmark::SetupCycleGClass,            // "cyclegclass"
    osmark::SetupSliderGClass,           // "slidergclass"
    osmark::SetupCheckGClass,            // "checkgclass"
    osmark::SetupListGClass,             // "listgclass"
    osmark::SetupTreeGClass,             // "treegclass"
    osmark::SetupMXGClass,               // "mxgclass"
    osmark::SetupPopupGClass,            // "popupgclass"
    osmark::SetupPopupListGClass,        // "popuplistgclass"
    osmark::SetupStreamClass,            // "streamclass"
    osmark::SetupFileSClass,             // "filesclass"
    osmark::SetupMemorySClass,           // "memorysclass"
    osmark::SetupStrSClass,              // "strsclass"
    osmark::SetupExpandableMemorySClass, // "expandablememorysclass"
    osmark::SetupThreadClass,            // "threadclass"
};
static_assert(sizeof kSetups / sizeof kSetups[0] == 40, "one row per built-in class");

}

namespace osmark {

BuiltInClasses& built_in_classes() noexcept
{
    constinit static BuiltInClasses classes{};
    return classes;
}

Class* setup_public_class(const char* name, const char* super_name, uint32_t instance_size,
                          ClassDispatcher dispatcher) noexcept
{
    Class* cl = MakeClass(name, super_name, nullptr, instance_size);
    if (cl == nullptr)
        return nullptr;
    cl->cl_Dispatcher = dispatcher;
    // A class that cannot be public under its name is of no use to anybody who looks
    // for it by that name: it goes, rather than stay as a class that cannot be found.
    if (AddClass(cl) == 0) {
        FreeClass(cl);
        return nullptr;
    }
    return cl;
}

}

extern "C" {

OSMARK_API void InitialiseClasses(void) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    // Set up already: a second run would blank the rootclass record and, with every
    // name taken, leave each built-in class's word NULL under its live objects.
    if (osmark::class_registries_made())
        return;
    osmark::reset_class_path();
    if (!osmark::create_class_registries())
        return;
    AddExitProc(&LibraryExitList, ExpungeClasses);
    for (const Setup setup : kSetups)
        setup();
    osmark::SetupEditGClass();
}
}
