// The platform's component calls that the data object and the drag managers use,
// through one seam: ReleaseStgMedium, CoTaskMemAlloc, CreateDataAdviseHolder and
// CoCreateInstance.
//
// FIXME: the platform declares these calls before it implements them. Until a build
// has them, the references stay unresolved (weak) and each call here does what the
// platform's contract says with the means at hand: a medium is freed by its tymed,
// task memory comes from the C heap, and no advise holder or helper object can be
// made (E_NOTIMPL, REGDB_E_CLASSNOTREG). Once the platform has them, its calls run.
#ifndef VISTREL_LISTVIEW_COMMON_COM_CALLS_H
#define VISTREL_LISTVIEW_COMMON_COM_CALLS_H

#include "platform/com.h"

namespace vistrel::listview {

// Frees the medium by its tymed, or only releases pUnkForRelease; the record is cleared.
void LqReleaseStgMedium(STGMEDIUM* medium);
// Task memory, freed by the receiver's ReleaseStgMedium (or LqTaskMemFree); nullptr
// when it cannot be had.
void* LqTaskMemAlloc(size_t bytes);
void LqTaskMemFree(void* block);
HRESULT LqCreateDataAdviseHolder(IDataAdviseHolder** holder);
HRESULT LqCoCreateInstance(REFCLSID class_id, DWORD context, REFIID iid, void** object);

}

#endif
