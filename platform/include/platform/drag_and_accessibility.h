/*
 * OLE drag and drop and accessibility: the Win32 calls of the list-view control.
 *
 * Provided here: RegisterDragDrop, RevokeDragDrop and DoDragDrop; NotifyWinEvent and
 * LresultFromObject (the accessible objects and their other calls are in
 * platform/accessibility.h). The component interfaces they use are in platform/com.h.
 *
 * Drop targets. A registered window's target hears a drag over the window or over any
 * of its descendants that has no registration of its own, in Win32's order: DragEnter
 * on entering (with the data object and the effects the source allows in *effect),
 * DragOver on every move and on every change of the keys, DragLeave on leaving or when
 * the drag ends without a drop there, and Drop on a release where its last answer was
 * not DROPEFFECT_NONE. Points are screen points; key states are MK_ bits with MK_ALT.
 * The effects a target answers are cut to those the source allows.
 *
 * DoDragDrop runs the drag to its end on the calling thread:
 *  - With a window system (the Qt application's thread on X11, a mouse button held)
 *    the drag is the window system's (XDND): the data object's text (CF_UNICODETEXT,
 *    CF_TEXT), file list (CF_HDROP) and registered formats go to other programs as
 *    text/plain, text/uri-list and the clipboard's MIME types; the drag image that the
 *    drag-and-drop helper keeps with the data object is the dragged picture. A target
 *    of this program gets the data object itself; one of another program's drags gets
 *    a data object of what that program offered (text that is not UTF-8 and lines of a
 *    URI list that name no local file are left out). Other media, and other programs'
 *    drag images, do not travel.
 *  - Without one (tests on the offscreen platform) a modal loop of its own holds the
 *    capture in a hidden window and takes the thread's messages: mouse messages move
 *    the pointer (their client point, on the screen), key messages change the keys
 *    (WM_KEYDOWN of VK_ESCAPE is the Escape of QueryContinueDrag), other messages are
 *    dispatched. It asks the source's QueryContinueDrag at the start and after each
 *    input, and GiveFeedback after each step. The drag is cancelled when the capture
 *    is lost, on WM_QUIT (posted again) and when the queue is empty: without a window
 *    system no more input can come.
 * Returns DRAGDROP_S_DROP with the target's effect in *effect, DRAGDROP_S_CANCEL with
 * DROPEFFECT_NONE (also when the drop found no target that accepted it), the source's
 * own failure from QueryContinueDrag, E_INVALIDARG for a NULL argument, E_UNEXPECTED
 * for a drag started while this thread runs one. The data object and the source are
 * referenced while the drag runs.
 */
#ifndef PLATFORM_DRAG_AND_ACCESSIBILITY_H
#define PLATFORM_DRAG_AND_ACCESSIBILITY_H

#include "platform/api.h"
#include "platform/win_types.h"

PLATFORM_BEGIN_DECLS

typedef LONG HRESULT;
#define S_OK 0
#define S_FALSE 1
#define DRAGDROP_S_DROP 0x00040100
#define DRAGDROP_S_CANCEL 0x00040101
#ifdef __cplusplus
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057u))
#define DRAGDROP_E_NOTREGISTERED (static_cast<HRESULT>(0x80040100u))
#define DRAGDROP_E_ALREADYREGISTERED (static_cast<HRESULT>(0x80040101u))
#define DRAGDROP_E_INVALIDHWND (static_cast<HRESULT>(0x80040102u))
#else
#define E_INVALIDARG ((HRESULT)0x80070057u)
#define DRAGDROP_E_NOTREGISTERED ((HRESULT)0x80040100u)
#define DRAGDROP_E_ALREADYREGISTERED ((HRESULT)0x80040101u)
#define DRAGDROP_E_INVALIDHWND ((HRESULT)0x80040102u)
#endif

#define DROPEFFECT_NONE 0u
#define DROPEFFECT_COPY 1u
#define DROPEFFECT_MOVE 2u
#define DROPEFFECT_LINK 4u
#define DROPEFFECT_SCROLL 0x80000000u

/* The COM interfaces are the caller's; the platform only passes them on. */
typedef struct IDropTarget IDropTarget;
typedef struct IDropSource IDropSource;
typedef struct IDataObject IDataObject;
typedef struct GUID GUID;

/* S_OK, DRAGDROP_E_INVALIDHWND for a window that does not exist, E_INVALIDARG for a
 * NULL target, DRAGDROP_E_ALREADYREGISTERED for a window registered already. The
 * target is referenced (AddRef) until RevokeDragDrop or until the window is destroyed. */
PLATFORM_MUST_CHECK PLATFORM_API HRESULT RegisterDragDrop(HWND window,
                                                          IDropTarget* target) PLATFORM_NOEXCEPT;
/* S_OK (the target is released), or DRAGDROP_E_NOTREGISTERED. */
PLATFORM_API HRESULT RevokeDragDrop(HWND window) PLATFORM_NOEXCEPT;
/* See above. */
PLATFORM_MUST_CHECK PLATFORM_API HRESULT DoDragDrop(IDataObject* data, IDropSource* source,
                                                    DWORD allowed,
                                                    LPDWORD effect) PLATFORM_NOEXCEPT;

#define OBJID_WINDOW 0
#define OBJID_CLIENT (-4)
#define EVENT_OBJECT_FOCUS 0x8005u
#define EVENT_OBJECT_SELECTION 0x8006u
#define EVENT_OBJECT_STATECHANGE 0x800Au
#define EVENT_OBJECT_NAMECHANGE 0x800Cu
#define CHILDID_SELF 0

/* Tells the window's accessibility clients of a change of its object (OBJID_CLIENT):
 * through Qt's accessibility when a client listens (platform/accessibility.h), else
 * nothing. */
PLATFORM_API void NotifyWinEvent(DWORD event, HWND window, LONG object,
                                 LONG child) PLATFORM_NOEXCEPT;
/* A token for ObjectFromLresult (platform/accessibility.h) that holds the object's
 * interface interface_id (an IUnknown*; interface_id NULL: IUnknown) until it is
 * claimed: a positive number, or a negative result (E_INVALIDARG for a NULL object,
 * E_NOINTERFACE when it lacks the interface). */
PLATFORM_API LRESULT LresultFromObject(const GUID* interface_id, WPARAM wparam,
                                       void* object) PLATFORM_NOEXCEPT;

PLATFORM_END_DECLS

#endif
