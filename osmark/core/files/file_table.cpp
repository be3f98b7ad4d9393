// The file-handle table, opening and closing, the standard streams, the null device
// and the operating-system operations.
//
// Twenty records are static; the first three are the standard streams. When all
// twenty are busy a table of MaxFileHandles slots is made whose first twenty slots
// point at the static records; the others get records on first use. Memory-backed
// handles built by callers and the null device are not in the table.

#include "osmark/files.h"

#include "core/files/file_stream_internal.h"
#include "core/runtime/make_error.h"
#include "core/runtime/startup_steps.h"
#include "osmark/assigns.h"
#include "osmark/errors.h"
#include "osmark/library.h"
#include "osmark/memory.h"
#include "osmark/paths.h"
#include "osmark/strings.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/kernel.h"
#include "platform/sync.h"

#include <cstring>
#include <mutex>

namespace {

// Keeps a table of file records that Open and DupFile claim and Close gives back, along with one
// shared null device and the current input, output and error streams. A record is claimed under
// g_table_lock by setting its bit in g_claimed. The twenty static records are tried first, then
// the extended table once it is made, and release clears the bit again. Records opened on the
// system get the Win32-backed read, write, seek and close callbacks, while the null device gets
// its own. InitialiseFiles registers close_all_files as an exit procedure and fills records 0 to 2
// with the process's standard handles.
constexpr uint32_t kStaticRecords = 20;
// open_nil_device treats the null device as closed when none of these flags is set.
constexpr uint32_t kInUseFlags = FileFlagRead | FileFlagWrite | FileFlagUpdate;

FileHandle g_static_records[kStaticRecords] = {};
FileHandle** g_extended_table = nullptr; // MaxFileHandles slots once made
// It lives outside the table, so table_index gives -1 for it and Close never touches a claim bit
// on its behalf.
FileHandle g_nil_device = {};
char g_nil_name[] = "NIL:";

// Records are claimed under the lock, from the moment one is handed out until Close gives
// it back, so that threads that open files at the same time never get one record. The
// flags of a claimed record belong to its owner, who changes them without the lock: the
// search never reads them.
static_assert(MaxFileHandles <= 64, "one bit per record");
std::mutex g_table_lock;
uint64_t g_claimed = 0; // bit i: record i of the table

// These are what Input, Output and ErrOutput return. The Select functions replace them, and
// set_up_standard_streams points them back at records 0 to 2; they may point at any handle, not
// only table records.
FileHandle* g_current_input = nullptr;
FileHandle* g_current_output = nullptr;
FileHandle* g_current_error = nullptr;

HANDLE as_handle(uintptr_t system_handle)
{
    return reinterpret_cast<HANDLE>(system_handle);
}

uintptr_t as_word(HANDLE handle)
{
    return reinterpret_cast<uintptr_t>(handle);
}

// --- Operating-system operations -------------------------------------------------

[[nodiscard]] int32_t read_os_file(uintptr_t system_handle, void* buffer, int32_t count,
                                   int32_t* done)
{
    // Returns 1 with done set to the bytes moved, which may be fewer than count, or 0 with done 0
    // after storing the translated Win32 error.
    DWORD moved = 0;
    if (!ReadFile(as_handle(system_handle), buffer, static_cast<DWORD>(count), &moved, nullptr)) {
        osmark::set_io_error_from_win32(GetLastError());
        *done = 0;
        return 0;
    }
    *done = static_cast<int32_t>(moved);
    return 1;
}

[[nodiscard]] int32_t write_os_file(uintptr_t system_handle, const void* buffer, int32_t count,
                                    int32_t* done)
{
    // Same convention as read_os_file: 1 with the bytes written in done, or 0 with the error
    // stored.
    DWORD moved = 0;
    if (!WriteFile(as_handle(system_handle), buffer, static_cast<DWORD>(count), &moved, nullptr)) {
        osmark::set_io_error_from_win32(GetLastError());
        *done = 0;
        return 0;
    }
    *done = static_cast<int32_t>(moved);
    return 1;
}

int32_t seek_os_file(uintptr_t system_handle, int32_t position, int32_t mode)
{
    // mode indexes this table, so 0 seeks from the start, 1 from the current position and 2 from
    // the end.
    static constexpr DWORD kOrigins[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    if (mode < 0 || mode > 2) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return -1;
    }
    // SetFilePointer's failure value can also be a real low 32-bit position, so the last error is
    // cleared first and only a non-success error afterwards counts as failure.
    SetLastError(ERROR_SUCCESS);
    const DWORD result =
        SetFilePointer(as_handle(system_handle), position, nullptr, kOrigins[mode]);
    if (result == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) {
        osmark::set_io_error_from_win32(GetLastError());
        return -1;
    }
    return static_cast<int32_t>(result);
}

int32_t close_os_file(uintptr_t system_handle)
{
    // Returns 1 on success, 0 with the error stored, the shape Close expects from fh_Close.
    if (!CloseHandle(as_handle(system_handle))) {
        osmark::set_io_error_from_win32(GetLastError());
        return 0;
    }
    return 1;
}

// --- The null device ----------------------------------------------------------------

[[nodiscard]] int32_t read_nil_file(uintptr_t, void*, int32_t, int32_t* done)
{
    *done = 0;
    // Reading always succeeds and moves no bytes.
    return 1;
}

[[nodiscard]] int32_t write_nil_file(uintptr_t, const void*, int32_t count, int32_t* done)
{
    *done = count;
    return 1;
}

int32_t seek_nil_file(uintptr_t, int32_t, int32_t)
{
    // The null device has no position, so every seek fails with IoErrSeekError.
    osmark::set_io_error(IoErrSeekError);
    return -1;
}

int32_t close_nil_file(uintptr_t)
{
    return 1;
}

FileHandle* open_nil_device()
{
    // The record is rebuilt only on first use or after Close has cleared its flags. While it is
    // open, every open of NIL: gets this same pointer back.
    if ((g_nil_device.fh_Flags & kInUseFlags) == 0) {
        g_nil_device = {};
        g_nil_device.fh_Name = g_nil_name;
        // FileFlagNameNotOwned keeps Close from passing the static g_nil_name to FreeStr.
        g_nil_device.fh_Flags = FileFlagUpdate | FileFlagUnbuffered | FileFlagNameNotOwned;
        g_nil_device.fh_Read = read_nil_file;
        g_nil_device.fh_Write = write_nil_file;
        g_nil_device.fh_Seek = seek_nil_file;
        g_nil_device.fh_Close = close_nil_file;
    }
    return &g_nil_device;
}

// --- The table ------------------------------------------------------------------------

void set_os_operations(FileHandle* fh)
{
    fh->fh_Read = read_os_file;
    fh->fh_Write = write_os_file;
    fh->fh_Seek = seek_os_file;
    fh->fh_Close = close_os_file;
    // Clearing fh_Unget keeps a handler left from the record's previous use from staying attached.
    fh->fh_Unget = nullptr;
}

void clear_state(FileHandle* fh)
{
    // Resets what a record carries between uses but leaves the callbacks; flags of 0 is also the
    // state Close leaves behind.
    fh->fh_Count = 0;
    fh->fh_Position = nullptr;
    fh->fh_Buffer = nullptr;
    fh->fh_BufferSize = 0;
    fh->fh_Flags = 0;
    fh->fh_SystemHandle = 0;
    fh->fh_Name = nullptr;
}

// The table is made once, the first time all static records are taken, and kept until
// close_all_files. Its first twenty slots alias the static records, so one index space covers both
// and g_claimed bit i maps to slot i. Failure leaves it unmade so a later call can retry.
[[nodiscard]] bool extend_file_table()
{
    if (g_extended_table != nullptr)
        return true;
    auto** table = static_cast<FileHandle**>(CAllocVec(MaxFileHandles, sizeof(FileHandle*)));
    if (table == nullptr)
        return false;
    for (uint32_t i = 0; i < kStaticRecords; ++i)
        table[i] = &g_static_records[i];
    g_extended_table = table;
    return true;
}

bool is_claimed(uint32_t index)
{
    // index is below MaxFileHandles, which the static_assert keeps within the 64 bits of
    // g_claimed.
    return (g_claimed & (uint64_t{1} << index)) != 0;
}

// The record at index of the table, claimed for the caller: true when it was free.
// Called with the lock held.
[[nodiscard]] bool claim(uint32_t index, FileHandle* record)
{
    // Both tests must pass. The claim bit covers the time between handing a record out and filling
    // it, and the busy test covers a record that is already open.
    if (is_claimed(index) || osmark::is_busy(record))
        return false;
    g_claimed |= uint64_t{1} << index;
    return true;
}

// The index of a record of the table, -1 for any other handle (memory-backed handles,
// the null device). Called with the lock held.
int32_t table_index(const FileHandle* fh)
{
    // Static records are found by address range, for example &g_static_records[3] gives 3.
    // Extended records are separate allocations and need the linear scan.
    if (fh >= g_static_records && fh < g_static_records + kStaticRecords)
        return static_cast<int32_t>(fh - g_static_records);
    if (g_extended_table != nullptr) {
        for (uint32_t i = kStaticRecords; i < MaxFileHandles; ++i) {
            if (g_extended_table[i] == fh)
                return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// A free record of the table, claimed for the caller until release_file_handle.
FileHandle* free_file_handle()
{
    const std::lock_guard<std::mutex> lock(g_table_lock);
    // Static records come first, so the extended table is only made when all twenty are claimed or
    // busy.
    for (uint32_t i = 0; i < kStaticRecords; ++i) {
        if (claim(i, &g_static_records[i]))
            return &g_static_records[i];
    }
    if (!extend_file_table())
        return nullptr;
    for (uint32_t i = kStaticRecords; i < MaxFileHandles; ++i) {
        FileHandle*& slot = g_extended_table[i];
        // A slot gets its record the first time the scan reaches it, and the record is kept for
        // reuse after Close.
        if (slot == nullptr)
            slot = static_cast<FileHandle*>(CAllocVec(1, sizeof(FileHandle)));
        // An allocation failure ends the search even if later slots might be free.
        if (slot == nullptr)
            return nullptr;
        if (claim(i, slot))
            return slot;
    }
    // Every slot up to MaxFileHandles is claimed or busy.
    return nullptr;
}

void release_file_handle(const FileHandle* fh)
{
    const std::lock_guard<std::mutex> lock(g_table_lock);
    const int32_t index = table_index(fh);
    // A handle outside the table gives -1 here, so g_claimed stays as it was.
    if (index >= 0)
        g_claimed &= ~(uint64_t{1} << index);
}

// Opens the system handle that mode asks for; INVALID_HANDLE_VALUE with the error
// code stored when it fails.
HANDLE open_system_file(const char* path, int32_t mode)
{
    // The inheritable bit of mode decides whether child processes can inherit the handle.
    SECURITY_ATTRIBUTES security = {sizeof(SECURITY_ATTRIBUTES), nullptr,
                                    (mode & FileModeInheritable) ? TRUE : FALSE};
    const bool update = (mode & FileModeUpdate) != 0;
    DWORD access = 0;
    DWORD share = 0;
    DWORD disposition = 0;
    // mode & 14 is compared with the three access kinds; any other value fails with
    // IoErrRequiredArgMissing before anything is opened.
    switch (mode & 14) {
    case FileModeRead:
        // Read opens an existing file and lets others read it. With update it also writes, and it
        // creates the file when missing.
        access = update ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
        share = FILE_SHARE_READ;
        disposition = update ? OPEN_ALWAYS : OPEN_EXISTING;
        break;
    // Write always creates or truncates the file and shares it with nobody.
    case FileModeWrite:
        access = update ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
        disposition = CREATE_ALWAYS;
        break;
    // Append needs an existing file unless update is set.
    case FileModeAppend:
        access = update ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
        disposition = update ? OPEN_ALWAYS : OPEN_EXISTING;
        break;
    default:
        osmark::set_io_error(IoErrRequiredArgMissing);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle =
        CreateFileA(path, access, share, &security, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        osmark::set_io_error_from_win32(GetLastError());
        return INVALID_HANDLE_VALUE;
    }
    // The pointer is placed at the end once, at opening; later writes go wherever seeks leave it.
    if ((mode & 14) == FileModeAppend)
        SetFilePointer(handle, 0, nullptr, FILE_END);
    return handle;
}

// Named pipes: "\\.\pipe\<name>", a byte stream in the given direction.
HANDLE open_named_pipe(const char* path, int32_t mode)
{
    // Read gives an inbound pipe and write or append an outbound one, and the update bit below
    // turns either into duplex.
    DWORD direction = 0;
    switch (mode & 14) {
    case FileModeRead:
        direction = PIPE_ACCESS_INBOUND;
        break;
    case FileModeWrite:
    case FileModeAppend:
        direction = PIPE_ACCESS_OUTBOUND;
        break;
    default:
        osmark::set_io_error(IoErrRequiredArgMissing);
        return INVALID_HANDLE_VALUE;
    }
    if (mode & FileModeUpdate)
        direction = PIPE_ACCESS_DUPLEX;
    // The name goes under the local pipe prefix; if it doesn't fit in 1024 bytes, opening fails
    // with IoErrLineTooLong.
    char pipe_name[1024] = "\\\\.\\pipe\\";
    if (!AddPart(pipe_name, path, sizeof pipe_name)) {
        osmark::set_io_error(IoErrLineTooLong);
        return INVALID_HANDLE_VALUE;
    }
    SECURITY_ATTRIBUTES security = {sizeof(SECURITY_ATTRIBUTES), nullptr,
                                    (mode & FileModeInheritable) ? TRUE : FALSE};
    // This creates the server end: byte mode, blocking calls, unlimited instances, 1024-byte
    // buffers and a 2000 ms default timeout.
    HANDLE handle = CreateNamedPipeA(pipe_name, direction, PIPE_TYPE_BYTE | PIPE_WAIT,
                                     PIPE_UNLIMITED_INSTANCES, 1024, 1024, 2000, &security);
    if (handle == INVALID_HANDLE_VALUE)
        osmark::set_io_error_from_win32(GetLastError());
    return handle;
}

// Runs as an exit procedure. Extended records are closed before they are freed, and the table is
// freed last, because Close looks records up in it to clear their claim bits.
void close_all_files()
{
    for (FileHandle& record : g_static_records)
        Close(&record);
    if (g_extended_table != nullptr) {
        for (uint32_t i = kStaticRecords; i < MaxFileHandles; ++i) {
            if (g_extended_table[i] != nullptr) {
                Close(g_extended_table[i]);
                FreeVec(g_extended_table[i]);
            }
        }
        FreeVec(g_extended_table);
        g_extended_table = nullptr;
    }
    if (osmark::is_busy(&g_nil_device))
        Close(&g_nil_device);
    // The current streams pointed at records that were just cleared, so they are reset to null.
    g_current_input = g_current_output = g_current_error = nullptr;
}

void set_up_standard_stream(uint32_t index, DWORD which, const char* name, uint32_t flags)
{
    // An open record is closed first, which also drops its claim bit. The bit is then set again
    // directly, so free_file_handle never hands this index out.
    FileHandle* record = &g_static_records[index];
    if (osmark::is_busy(record))
        Close(record);
    {
        const std::lock_guard<std::mutex> lock(g_table_lock);
        g_claimed |= uint64_t{1} << index;
    }
    *record = {};
    record->fh_SystemHandle = as_word(GetStdHandle(which));
    // The name is allocated and FileFlagNameNotOwned is not set, so Close will free it.
    record->fh_Name = AllocStr(0, name);
    record->fh_Flags = flags;
    set_os_operations(record);
}

void set_up_standard_streams()
{
    set_up_standard_stream(0, STD_INPUT_HANDLE, "STDIN:", FileFlagModeBit1 | FileFlagRead);
    set_up_standard_stream(1, STD_OUTPUT_HANDLE, "STDOUT:", FileFlagModeBit1 | FileFlagWrite);
    // Of the three streams, only standard error is marked unbuffered.
    set_up_standard_stream(2, STD_ERROR_HANDLE,
                           "STDERR:", FileFlagModeBit1 | FileFlagWrite | FileFlagUnbuffered);
    g_current_input = &g_static_records[0];
    g_current_output = &g_static_records[1];
    g_current_error = &g_static_records[2];
}

}

namespace osmark {

uint32_t file_flags_from_mode(int32_t mode)
{
    // Update takes precedence. Otherwise read gives FileFlagRead and every other access kind,
    // append included, gives FileFlagWrite, so append plus the named-pipe bit yields FileFlagWrite
    // | FileFlagPipe.
    uint32_t flags = 0;
    if (mode & FileModeUpdate)
        flags = FileFlagUpdate;
    else if ((mode & 14) == FileModeRead)
        flags = FileFlagRead;
    else
        flags = FileFlagWrite;
    if (mode & FileModeBit1)
        flags |= FileFlagModeBit1;
    if (mode & FileModeInheritable)
        flags |= FileFlagInheritable;
    if (mode & FileModeNamedPipe)
        flags |= FileFlagPipe;
    return flags;
}

bool is_console_output(const FileHandle* fh)
{
    // FILE_TYPE_CHAR covers consoles and other character devices alike.
    return GetFileType(as_handle(fh->fh_SystemHandle)) == FILE_TYPE_CHAR;
}

void InitialiseFiles()
{
    // Until this runs, Input, Output and ErrOutput return null.
    AddExitProc(&LibraryExitList, close_all_files);
    set_up_standard_streams();
}

FileHandle* take_free_file_handle()
{
    // A record taken here stays claimed until it is handed to give_back_file_handle or, once it is
    // open, to Close.
    return free_file_handle();
}

void give_back_file_handle(FileHandle* fh)
{
    release_file_handle(fh);
}

void set_os_file_operations(FileHandle* fh)
{
    set_os_operations(fh);
}

}

extern "C" {

// The device names are matched against name before any record is claimed. STDOUT:, STDIN: and
// STDERR: give a duplicate of the current stream, ignoring mode, and NIL: gives the shared null
// device. Any other name claims a table record and opens a pipe or file on the expanded path.
OSMARK_API FileHandle* Open(const char* name, int32_t mode) noexcept
{
    if (name == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return nullptr;
    }
    // The expanded path is made even for device names, and it is freed at the end unless a new
    // record takes it over.
    char* path = AllocExpandedPath(name);
    if (path == nullptr)
        return nullptr;
    FileHandle* result = nullptr;
    if (StriCmp(name, "STDOUT:") == 0) {
        result = DupFile(g_current_output, 0);
    } else if (StriCmp(name, "STDIN:") == 0) {
        result = DupFile(g_current_input, 0);
    } else if (StriCmp(name, "STDERR:") == 0) {
        result = DupFile(g_current_error, 0);
    } else if (StriCmp(name, "NIL:") == 0) {
        result = open_nil_device();
    } else if (FileHandle* fh = free_file_handle(); fh == nullptr) {
        // Having no free record is reported as out of memory.
        osmark::set_io_error(IoErrNoMemory);
    } else {
        HANDLE system =
            (mode & FileModeNamedPipe) ? open_named_pipe(path, mode) : open_system_file(path, mode);
        if (system != INVALID_HANDLE_VALUE) {
            clear_state(fh);
            fh->fh_Flags = osmark::file_flags_from_mode(mode);
            fh->fh_SystemHandle = as_word(system);
            fh->fh_Name = path;
            path = nullptr; // the handle owns it now
            set_os_operations(fh);
            result = fh;
        } else {
            // Opening failed after a record was claimed, so the claim is given back; the system
            // error is already stored.
            release_file_handle(fh);
        }
    }
    // path is null here when a record took it over.
    FreeExpandedPath(path);
    return result;
}

// Flushing, closing the system handle and releasing the buffer happen only for a busy record that
// is not memory-backed. The result is fh_Close's when a system handle is present, else Flush's,
// and it is forced to 0 when FileFlagError is set. Memory-backed handles are freed, so fh must not
// be used after Close.
OSMARK_API int32_t Close(FileHandle* fh) noexcept
{
    if (fh == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    osmark::untrack_file_handle(fh);
    const bool memory_stream = osmark::is_memory_stream(fh);
    int32_t result = 0;
    // Only a busy record is given back: closing a closed one twice must not free a
    // record that another thread has claimed since.
    const bool was_busy = osmark::is_busy(fh);
    if (was_busy && !(fh->fh_Flags & FileFlagMemory)) {
        result = Flush(fh);
        const uintptr_t invalid = as_word(INVALID_HANDLE_VALUE);
        // Zero and INVALID_HANDLE_VALUE both mean there is no system handle, as on the null
        // device.
        if (fh->fh_SystemHandle != 0 && fh->fh_SystemHandle != invalid && fh->fh_Close != nullptr)
            result = fh->fh_Close(fh->fh_SystemHandle) != 0 ? 1 : 0;
        // A write that failed earlier lost bytes: closing must not report success.
        if (fh->fh_Flags & FileFlagError)
            result = 0;
        osmark::release_buffer(fh);
    }
    if (!(fh->fh_Flags & FileFlagNameNotOwned))
        FreeStr(fh->fh_Name);
    clear_state(fh);
    // This uses the flag read before clear_state, which has since zeroed the flags.
    if (was_busy)
        release_file_handle(fh);
    if (memory_stream)
        FreeVec(fh);
    return result;
}

// Claims a new record and duplicates the system handle with the same access; only the inheritable
// bit of mode is used. If duplication fails, the claim is given back. The copy gets its own copy
// of the name and the OS callbacks.
OSMARK_API FileHandle* DupFile(FileHandle* fh, int32_t mode) noexcept
{
    if (fh == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return nullptr;
    }
    FileHandle* copy = free_file_handle();
    if (copy == nullptr) {
        osmark::set_io_error(IoErrNoMemory);
        return nullptr;
    }
    HANDLE duplicate = nullptr;
    HANDLE process = GetCurrentProcess();
    if (!DuplicateHandle(process, as_handle(fh->fh_SystemHandle), process, &duplicate, 0,
                         (mode & FileModeInheritable) ? TRUE : FALSE, DUPLICATE_SAME_ACCESS)) {
        osmark::set_io_error_from_win32(GetLastError());
        release_file_handle(copy);
        return nullptr;
    }
    char* name = fh->fh_Name != nullptr ? AllocStr(0, fh->fh_Name) : nullptr;
    clear_state(copy);
    // The copy starts without a buffer: flags that describe the original's buffer or
    // its read state do not carry over.
    copy->fh_Flags =
        fh->fh_Flags & ~uint32_t{FileFlagError | FileFlagOwnBuffer | FileFlagEndOfFile |
                                 FileFlagNameNotOwned | FileFlagMemory};
    if (mode & FileModeInheritable)
        copy->fh_Flags |= FileFlagInheritable;
    copy->fh_SystemHandle = as_word(duplicate);
    copy->fh_Name = name;
    set_os_operations(copy);
    return copy;
}

// Closes records 0 to 2 if they are open, rebuilds them from the process's standard handles and
// makes them current, then returns the error stream that was current before.
OSMARK_API FileHandle* OpenConsole(void) noexcept
{
    // A process here always has its standard handles; they become the current streams.
    FileHandle* previous_error = g_current_error;
    set_up_standard_streams();
    return previous_error;
}

OSMARK_API FileHandle* Input(void) noexcept
{
    // Null until InitialiseFiles or OpenConsole runs, and again after close_all_files.
    return g_current_input;
}

OSMARK_API FileHandle* Output(void) noexcept
{
    return g_current_output;
}

OSMARK_API FileHandle* ErrOutput(void) noexcept
{
    return g_current_error;
}

// A null fh leaves the current stream unchanged. The previous one is returned either way, so a
// caller can restore it.
OSMARK_API FileHandle* SelectInput(FileHandle* fh) noexcept
{
    FileHandle* previous = g_current_input;
    if (fh != nullptr)
        g_current_input = fh;
    return previous;
}

// Same contract as SelectInput, for output.
OSMARK_API FileHandle* SelectOutput(FileHandle* fh) noexcept
{
    FileHandle* previous = g_current_output;
    if (fh != nullptr)
        g_current_output = fh;
    return previous;
}

// Same contract as SelectInput, for error output.
OSMARK_API FileHandle* SelectErrOutput(FileHandle* fh) noexcept
{
    FileHandle* previous = g_current_error;
    if (fh != nullptr)
        g_current_error = fh;
    return previous;
}
}
