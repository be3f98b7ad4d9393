// The set-ups of the built-in classes, one per class, run by InitialiseClasses in the
// order of its table (superclasses first). Each makes its class with
// setup_public_class, keeps the pointer in a global of its own and does whatever else
// its class needs at start-up; a class that cannot be made is left out.
//
// A new built-in class is its source file (its instance record with its defaults, a
// build step for new_instance of class_instance.h, and a dispatcher that answers the
// methods it changes and passes every other to its superclass), its set-up declared
// here and a row in the table of class_setups.cpp, and its attributes in a public
// header.
#ifndef OSMARK_GUI_CLASSES_CLASS_SETUPS_H
#define OSMARK_GUI_CLASSES_CLASS_SETUPS_H

#include "osmark/classes.h"
#include "osmark/exit_list.h"

namespace osmark {

// Makes a class of instance_size bytes on the public class super_name, gives it the
// dispatcher and makes it public. The class, public or not (a failed AddClass leaves
// it private but usable); NULL when it cannot be made.
Class* setup_public_class(const char* name, const char* super_name, uint32_t instance_size,
                          ClassDispatcher dispatcher) noexcept;

// "rootclass": the one static class record.
Class* root_class() noexcept;

// Registers a clean-up of a class set-up that needs its classes still in place (it
// disposes of objects of a public class or reads a public class's record).
// ExpungeClasses runs these first, last registered first, and only once: at unload, or
// earlier when the program expunges the classes itself.
void add_class_clean_up(ExitProc procedure) noexcept;

void SetupRootClass() noexcept;
void SetupICClass() noexcept;
void SetupModelClass() noexcept;
void SetupNotifyClass() noexcept;
void SetupTimerClass() noexcept;
void SetupFileNotifyClass() noexcept;
void SetupImageClass() noexcept;
void SetupSysIClass() noexcept;
void SetupFrameIClass() noexcept;
void SetupFillRectClass() noexcept;
void SetupScaleIClass() noexcept;
void SetupTextIClass() noexcept;
void SetupLabelIClass() noexcept;
void SetupFrTextIClass() noexcept;
void SetupImageListClass() noexcept;
void SetupButtonIClass() noexcept;
void SetupStateScaleIClass() noexcept;
void SetupGadgetClass() noexcept;
void SetupButtonGClass() noexcept;
void SetupFrButtonClass() noexcept;
void SetupStrGClass() noexcept;
void SetupGroupGClass() noexcept;
void SetupDragGClass() noexcept;
void SetupPropGClass() noexcept;
void SetupScrollGClass() noexcept;
void SetupLabelButtonGClass() noexcept;
void SetupCycleGClass() noexcept;
void SetupSliderGClass() noexcept;
void SetupCheckGClass() noexcept;
void SetupListGClass() noexcept;
void SetupTreeGClass() noexcept;
void SetupMXGClass() noexcept;
void SetupPopupGClass() noexcept;
void SetupPopupListGClass() noexcept;
void SetupStreamClass() noexcept;
void SetupFileSClass() noexcept;
void SetupMemorySClass() noexcept;
void SetupStrSClass() noexcept;
void SetupExpandableMemorySClass() noexcept;
void SetupThreadClass() noexcept;
// "editgclass", private, on "listgclass": run after the built-in classes.
void SetupEditGClass() noexcept;

}

#endif
