// DOS objects: file handles, ExAll controls, file information blocks and argument
// blocks handed out by AllocDosObjectA and tracked on one list until FreeDosObject or
// unload.

#include "osmark/files.h"

#include "core/files/file_stream_internal.h"
#include "core/runtime/make_error.h"
#include "core/runtime/read_args_internal.h"
#include "core/runtime/startup_steps.h"
#include "osmark/args.h"
#include "osmark/directories.h"
#include "osmark/errors.h"
#include "osmark/exit_list.h"
#include "osmark/library.h"
#include "osmark/lists.h"
#include "osmark/memory.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/kernel.h"
#include "platform/sync.h"

#include <cstring>

namespace {

// One tracked object: for kind 0 the node points at a record of the handle table;
// for the other kinds the object lies right behind the node in the same block.
struct DosObjectNode {
    // The link must stay the first member: the casts between DosObjectNode* and Node* in this file
    // treat a node's address as its list node's address.
    MinNode link;
    uint32_t kind;
    void* object;
};

// Every object handed out by AllocDosObjectA and not yet freed, newest first. g_tracked_ready
// records whether the list header has been set up.
List g_tracked = {};
bool g_tracked_ready = false;

// Sets up the list on first use, so FreeDosObject and AllocDosObjectA work even when called before
// InitialiseDosObjects.
List* tracked()
{
    if (!g_tracked_ready) {
        NewList(&g_tracked);
        g_tracked_ready = true;
    }
    return &g_tracked;
}

// The bytes reserved behind the node for each kind. File handles and unknown kinds give 0;
// AllocDosObjectA rejects an unknown kind on that 0.
size_t object_size(uint32_t kind)
{
    switch (kind) {
    case DosObjectExAllControl:
        return sizeof(ExAllControl);
    case DosObjectFileInfoBlock:
        return sizeof(FileInfoBlock);
    case DosObjectArgBlock:
        return sizeof(ArgBlock);
    default:
        return 0;
    }
}

// Unlinks the node first, then does the cleanup its kind needs. A FileInfoBlock needs none; it
// goes with the block it shares with the node. For an ExAll control, the running search ends
// before its pattern tokens are freed.
void release(DosObjectNode* node)
{
    Remove(reinterpret_cast<Node*>(&node->link));
    if (node->kind == DosObjectFileHandle) {
        Close(static_cast<FileHandle*>(node->object));
    } else if (node->kind == DosObjectExAllControl) {
        auto* control = static_cast<ExAllControl*>(node->object);
        ExAllEnd(control);
        FreeVec(control->eac_Pattern.pp_Tokens);
        control->eac_Pattern.pp_Tokens = nullptr;
    } else if (node->kind == DosObjectArgBlock) {
        osmark::free_arg_parse(static_cast<ArgBlock*>(node->object));
    }
    FreeVec(node);
}

// Runs as a library exit procedure. Each pass takes the head because release removes it, so the
// loop ends once every object is released.
void free_all_dos_objects()
{
    List* list = tracked();
    while (!IsListEmpty(list))
        release(reinterpret_cast<DosObjectNode*>(list->lh_Head));
}

}

namespace osmark {

// Forgets fh's node without calling Close on it, so the handle itself is left as it is. This does
// nothing when no object was ever tracked, and only the first match is removed.
void untrack_file_handle(FileHandle* fh)
{
    if (!g_tracked_ready)
        return;
    // The walk stops at the list's tail sentinel, whose successor is null.
    for (Node* n = g_tracked.lh_Head; n->ln_Succ != nullptr; n = n->ln_Succ) {
        auto* node = reinterpret_cast<DosObjectNode*>(n);
        if (node->kind == DosObjectFileHandle && node->object == fh) {
            Remove(n);
            FreeVec(node);
            return;
        }
    }
}

// Registers the sweep so that objects still tracked at library exit are released with their kind's
// cleanup.
void InitialiseDosObjects()
{
    NewList(tracked());
    AddExitProc(&LibraryExitList, free_all_dos_objects);
}

}

extern "C" {

// File handles come from the handle table and get a node of their own. Other kinds live zeroed
// right behind their node in one CAllocVec block. Only file handles read the tags, and a missing
// tag reads as 0.
OSMARK_API void* AllocDosObjectA(uint32_t kind, const TagItem* tags) noexcept
{
    FileHandle* handle = nullptr;
    if (kind == DosObjectFileHandle) {
        handle = osmark::take_free_file_handle();
    } else if (object_size(kind) == 0) {
        osmark::set_io_error(IoErrWrongType);
        return nullptr;
    }
    auto* node = static_cast<DosObjectNode*>(
        CAllocVec(1, static_cast<uint32_t>(sizeof(DosObjectNode) + object_size(kind))));
    // Either failure gives up. A handle already taken from the table goes back to it, so it is not
    // lost.
    if (node == nullptr || (kind == DosObjectFileHandle && handle == nullptr)) {
        if (handle != nullptr)
            osmark::give_back_file_handle(handle);
        FreeVec(node);
        osmark::set_io_error(IoErrWrongType);
        return nullptr;
    }
    node->kind = kind;
    if (kind == DosObjectFileHandle) {
        // The record is cleared first, so nothing left from its earlier use survives. Its flags
        // and system handle then come from the tags.
        std::memset(handle, 0, sizeof(FileHandle));
        handle->fh_Flags =
            osmark::file_flags_from_mode(static_cast<int32_t>(GetTagData(DosTagFileMode, 0, tags)));
        handle->fh_SystemHandle = GetTagData(DosTagSystemHandle, 0, tags);
        node->object = handle;
    } else {
        // node + 1 is the first byte after the node, in the zeroed part that object_size reserved.
        node->object = node + 1;
    }
    if (kind == DosObjectArgBlock) {
        // Over the program's own arguments until the caller gives another text.
        auto* block = static_cast<ArgBlock*>(node->object);
        block->ab_Source = GetArgStr();
        block->ab_Length =
            block->ab_Source != nullptr ? static_cast<uint32_t>(std::strlen(block->ab_Source)) : 0;
    }
    // AddHead puts new objects first, so the lookup in FreeDosObject finds recent objects soonest.
    AddHead(tracked(), reinterpret_cast<Node*>(&node->link));
    return node->object;
}

// The kind is ignored; the object is found by its pointer alone. A pointer that is not on the
// list, such as one already freed, sets IoErrObjectInvalid and nothing is released.
OSMARK_API void FreeDosObject(uint32_t /*kind*/, void* object) noexcept
{
    if (object == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return;
    }
    List* list = tracked();
    for (Node* n = list->lh_Head; n->ln_Succ != nullptr; n = n->ln_Succ) {
        auto* node = reinterpret_cast<DosObjectNode*>(n);
        if (node->object == object) {
            release(node);
            return;
        }
    }
    osmark::set_io_error(IoErrObjectInvalid);
}

// Returns 0 with both ends set, or -1 with IoErr set. The inheritable mode bit makes both platform
// handles inheritable and sets FileFlagInheritable on both ends.
OSMARK_API int32_t OpenPipe(int32_t mode, FileHandle** read_end, FileHandle** write_end) noexcept
{
    if (read_end == nullptr || write_end == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return -1;
    }
    SECURITY_ATTRIBUTES security = {sizeof(SECURITY_ATTRIBUTES), nullptr,
                                    (mode & FileModeInheritable) ? TRUE : FALSE};
    HANDLE read_handle = nullptr;
    HANDLE write_handle = nullptr;
    if (!CreatePipe(&read_handle, &write_handle, &security, 1024)) {
        osmark::set_io_error_from_win32(GetLastError());
        return -1;
    }
    uint32_t extra = 0;
    if (mode & FileModeInheritable)
        extra |= FileFlagInheritable;
    if (mode & FileModeBit1)
        extra |= FileFlagModeBit1;
    const TagItem read_tags[] = {{DosTagSystemHandle, reinterpret_cast<uintptr_t>(read_handle)},
                                 {TagEnd, 0}};
    auto* reader = static_cast<FileHandle*>(AllocDosObjectA(DosObjectFileHandle, read_tags));
    const TagItem write_tags[] = {{DosTagSystemHandle, reinterpret_cast<uintptr_t>(write_handle)},
                                  {TagEnd, 0}};
    // The write end is only tried once the read end exists, so the failure path below has at most
    // one object to free.
    auto* writer = reader != nullptr
                       ? static_cast<FileHandle*>(AllocDosObjectA(DosObjectFileHandle, write_tags))
                       : nullptr;
    if (reader == nullptr || writer == nullptr) {
        if (reader != nullptr) {
            reader->fh_SystemHandle = 0; // closed below, with its twin
            FreeDosObject(DosObjectFileHandle, reader);
        }
        // On this path neither FileHandle owns the platform handles, so both are closed here
        // directly.
        CloseHandle(read_handle);
        CloseHandle(write_handle);
        osmark::set_io_error(IoErrSystemLimit);
        return -1;
    }
    // These flags replace the ones AllocDosObjectA derived from the missing mode tag.
    reader->fh_Flags = FileFlagPipe | FileFlagRead | extra;
    reader->fh_Name = AllocStr(0, "$piperead");
    writer->fh_Flags = FileFlagPipe | FileFlagWrite | extra;
    writer->fh_Name = AllocStr(0, "$pipewrite");
    osmark::set_os_file_operations(reader);
    osmark::set_os_file_operations(writer);
    *read_end = reader;
    *write_end = writer;
    return 0;
}
}
