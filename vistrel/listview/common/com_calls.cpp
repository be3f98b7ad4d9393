/*
 * Wraps five platform component calls so that each works whether or not the platform defines it.
 * When the function is present its call runs. Otherwise a fallback frees media by their tymed,
 * takes memory from the C heap, or returns an error code.
 */
#include "listview/common/com_calls.h"

#include <cstdlib>

// Unresolved until the platform implements them (see the header).
#pragma weak ReleaseStgMedium
#pragma weak CoTaskMemAlloc
#pragma weak CoTaskMemFree
#pragma weak CreateDataAdviseHolder
#pragma weak CoCreateInstance

namespace vistrel::listview {

void LqReleaseStgMedium(STGMEDIUM* medium)
{
    if (medium == nullptr)
        return;
    // A weak symbol that nothing defines has a null address, so each wrapper tests the function
    // before calling it.
    if (ReleaseStgMedium != nullptr) {
        ReleaseStgMedium(medium);
        return;
    }
    // A medium with pUnkForRelease belongs to that object: only its reference is dropped and the
    // data is left alone.
    if (medium->pUnkForRelease != nullptr) {
        medium->pUnkForRelease->Release();
    } else {
        switch (medium->tymed) {
        case TYMED_HGLOBAL:
            GlobalFree(medium->hGlobal);
            break;
        case TYMED_FILE:
            LqTaskMemFree(medium->lpszFileName);
            break;
        case TYMED_ISTREAM:
            if (medium->pstm != nullptr)
                medium->pstm->Release();
            break;
        case TYMED_ISTORAGE:
            if (medium->pstg != nullptr)
                medium->pstg->Release();
            break;
        case TYMED_GDI:
            DeleteObject(medium->hBitmap);
            break;
        default:
            break;
        }
    }
    *medium = STGMEDIUM{};
}

void* LqTaskMemAlloc(size_t bytes)
{
    if (CoTaskMemAlloc != nullptr)
        return CoTaskMemAlloc(bytes);
    // An empty request gets one byte, because malloc(0) may return nullptr, which callers would
    // take as a failure.
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void LqTaskMemFree(void* block)
{
    if (CoTaskMemFree != nullptr) {
        CoTaskMemFree(block);
        return;
    }
    std::free(block);
}

HRESULT LqCreateDataAdviseHolder(IDataAdviseHolder** holder)
{
    // The out pointer is cleared before anything can fail, so callers never see a stale value;
    // LqCoCreateInstance does the same.
    if (holder == nullptr)
        return E_INVALIDARG;
    *holder = nullptr;
    if (CreateDataAdviseHolder != nullptr)
        return CreateDataAdviseHolder(holder);
    return E_NOTIMPL;
}

HRESULT LqCoCreateInstance(REFCLSID class_id, DWORD context, REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (CoCreateInstance != nullptr)
        return CoCreateInstance(class_id, nullptr, context, iid, object);
    return REGDB_E_CLASSNOTREG;
}

}
