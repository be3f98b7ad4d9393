// "filesclass": a stream over a buffered FileHandle. Each method hands its work to the
// file call of the same meaning, so the handle's buffering, pushed-back bytes and
// error codes are those of every other file.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/stream_classes_internal.h"
#include "osmark/files.h"
#include "osmark/format.h"
#include "osmark/memory.h"

namespace {

struct FileStreamData {
    // Stays null between SM_CLOSE and the next SM_OPEN. Every method but OM_GET fails with
    // IoErrObjectInvalid while it is null.
    FileHandle* handle; // owned while the stream is open, else NULL
};

// STREAMA_Handler answers with a pointer to this static text.
constexpr char kHandlerText[] = "file stream handler";

// A file stream formats without a limit when the caller gives none.
constexpr int32_t kNoLimit = 0x7FFFFFFF;

FileHandle* handle_of(Class* cl, Object* object)
{
    return static_cast<FileStreamData*>(INST_DATA(cl, object))->handle;
}

void set_handle(Class* cl, Object* object, FileHandle* handle)
{
    static_cast<FileStreamData*>(INST_DATA(cl, object))->handle = handle;
}

// Fails with IoErrObjectInUse when the stream is already open. The steps run in this order: copy
// the name, open, set the buffer, seek. Each failing step frees the name and closes an opened
// handle, so nothing is attached until every step has passed.
uintptr_t open_file(Class* cl, Object* object, const StreamOpenMsg* message)
{
    if (handle_of(cl, object) != nullptr)
        return osmark::stream_failure(IoErrObjectInUse);
    // The name is copied first, so that running out of memory leaves the stream closed.
    char* name = osmark::copy_stream_name(message->sop_Name);
    if (name == nullptr)
        return osmark::stream_failure(IoErrNoMemory);
    // Any failure to open is reported as IoErrObjectNotFound.
    FileHandle* handle = Open(message->sop_Name, osmark::message_int(message->sop_Mode));
    if (handle == nullptr) {
        FreeStr(name);
        return osmark::stream_failure(IoErrObjectNotFound);
    }
    const TagItem* tags = message->sop_AttrList;
    auto* buffer = reinterpret_cast<void*>(GetTagData(STREAMA_Buffer, 0, tags));
    const int32_t buffer_size =
        osmark::message_int(static_cast<intptr_t>(GetTagData(STREAMA_BufferSize, 0, tags)));
    // The caller's buffer is an offer: without it the handle keeps a buffer of its own.
    if (buffer != nullptr && buffer_size > 0)
        (void)SetVBuf(handle, buffer, 0, buffer_size);
    // A position of 0 or less leaves the handle where Open put it. A positive position seeks from
    // the start, mode 0.
    const int32_t position =
        osmark::message_int(static_cast<intptr_t>(GetTagData(STREAMA_Position, 0, tags)));
    // A stream that would start anywhere but where it was asked to is not opened.
    if (position > 0 && Seek(handle, position, 0) == -1) {
        Close(handle);
        FreeStr(name);
        return osmark::stream_failure(IoErrSeekError);
    }
    set_handle(cl, object, handle);
    // The copied name passes to the object only here, after the handle is stored.
    osmark::adopt_stream_name(object, name);
    return 0;
}

uintptr_t close_file(Class* cl, Object* object)
{
    FileHandle* handle = handle_of(cl, object);
    // Closing a stream that is not open fails with IoErrObjectInvalid.
    if (handle == nullptr)
        return osmark::stream_failure(IoErrObjectInvalid);
    Close(handle);
    set_handle(cl, object, nullptr);
    return 0;
}

// Serves both SM_READ and SM_WRITE, chosen by MethodID. A length below 1 answers 0 without
// touching the handle. A missing buffer is refused before that check.
uintptr_t transfer(Class* cl, Object* object, const StreamIOMsg* message)
{
    FileHandle* handle = handle_of(cl, object);
    if (handle == nullptr)
        return osmark::stream_failure(IoErrObjectInvalid);
    if (message->sio_Buffer == nullptr)
        return osmark::stream_failure(IoErrRequiredArgMissing);
    const int32_t length = osmark::message_int(message->sio_Length);
    if (length < 1)
        return 0;
    if (message->MethodID == SM_READ)
        return osmark::stream_result(Read(handle, message->sio_Buffer, length));
    return osmark::stream_result(Write(handle, message->sio_Buffer, length));
}

// A handle opened for update counts as readable, as well as one opened for reading.
bool is_readable(const FileHandle* handle)
{
    return (handle->fh_Flags & (FileFlagRead | FileFlagUpdate)) != 0;
}

// Reads and then seeks back by sending messages to the object itself, so any subclass's read and
// seek take part. Example: at position 100, a peek of 10 reads bytes 100 to 109, seeks back to 100
// and answers 10. If the seek back fails, its error is answered instead of the count.
uintptr_t peek_file(Class* cl, Object* object, const StreamIOMsg* message)
{
    FileHandle* handle = handle_of(cl, object);
    if (handle == nullptr)
        return osmark::stream_failure(IoErrObjectInvalid);
    if (message->sio_Buffer == nullptr)
        return osmark::stream_failure(IoErrRequiredArgMissing);
    if (!is_readable(handle))
        return osmark::stream_failure(IoErrWrongType);
    // The position before the read, kept for the seek back. A failure here stops the peek before
    // anything is read.
    const int32_t position = osmark::send_seek(object, 0, 1);
    if (position < 0)
        return osmark::stream_result(position);
    const int32_t count =
        osmark::send_read(object, message->sio_Buffer, osmark::message_int(message->sio_Length));
    const int32_t back = osmark::send_seek(object, position, 0);
    return osmark::stream_result(back < 0 ? back : count);
}

uintptr_t print_to_file(Class* cl, Object* object, const StreamPrintfMsg* message)
{
    FileHandle* handle = handle_of(cl, object);
    if (handle == nullptr)
        return osmark::stream_failure(IoErrObjectInvalid);
    if (message->spm_Format == nullptr)
        return osmark::stream_failure(IoErrRequiredArgMissing);
    const int32_t maximum = osmark::message_int(message->spm_Maximum);
    // A maximum of 0 or less formats with no limit.
    return osmark::stream_result(VFnPrintf(handle, maximum > 0 ? maximum : kNoLimit,
                                           message->spm_Format, message->spm_Arguments));
}

// Answers 1 for each attribute it handles and stores the value only when storage is given. Flags
// read 0 while the stream is closed.
uintptr_t get_file_stream_attribute(Class* cl, Object* object, GetAttrMsg* message)
{
    uintptr_t value = 0;
    switch (message->gm_AttrID) {
    case STREAMA_Handler:
        value = reinterpret_cast<uintptr_t>(kHandlerText);
        break;
    case STREAMA_Position:
        value = osmark::current_position_word(object);
        break;
    case STREAMA_Flags: {
        const FileHandle* handle = handle_of(cl, object);
        value = handle != nullptr ? handle->fh_Flags : 0;
        break;
    }
    default:
        return DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(message));
    }
    if (message->gm_Storage != nullptr)
        *message->gm_Storage = value;
    return 1;
}

uintptr_t dispatch_file_stream(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<FileStreamData>(
            cl, object, message, [](Object* stream, FileStreamData&, TagItem* tags) {
                // The stream is seeked to the creation tags' position after the instance data is
                // made.
                osmark::seek_to_position_tags(stream, tags, osmark::PositionTags::First);
            });
    case OM_DISPOSE:
        // An open handle is closed on dispose, so the file is not left open.
        if (FileHandle* handle = handle_of(cl, object); handle != nullptr) {
            Close(handle);
            set_handle(cl, object, nullptr);
        }
        return DoSuperMethodA(cl, object, message);
    case OM_SET: {
        // The superclass handles the tags first, then this class seeks by them. The superclass's
        // answer is returned.
        const uintptr_t result = DoSuperMethodA(cl, object, message);
        osmark::seek_to_position_tags(object, reinterpret_cast<SetMsg*>(message)->sm_AttrList,
                                      osmark::PositionTags::First);
        return result;
    }
    case OM_GET:
        return get_file_stream_attribute(cl, object, reinterpret_cast<GetAttrMsg*>(message));
    case SM_OPEN:
        return open_file(cl, object, reinterpret_cast<StreamOpenMsg*>(message));
    case SM_CLOSE:
        return close_file(cl, object);
    case SM_READ:
    case SM_WRITE:
        return transfer(cl, object, reinterpret_cast<StreamIOMsg*>(message));
    case SM_PEEK:
        return peek_file(cl, object, reinterpret_cast<StreamIOMsg*>(message));
    case SM_SEEK: {
        FileHandle* handle = handle_of(cl, object);
        if (handle == nullptr)
            return osmark::stream_failure(IoErrObjectInvalid);
        const auto* seek = reinterpret_cast<StreamSeekMsg*>(message);
        // The offset and mode pass straight to Seek, whose result or error becomes the answer.
        return osmark::stream_result(Seek(handle, osmark::message_int(seek->ssm_Offset),
                                          osmark::message_int(seek->ssm_Mode)));
    }
    case SM_PRINTF:
        return print_to_file(cl, object, reinterpret_cast<StreamPrintfMsg*>(message));
    case SM_UNGETC: {
        FileHandle* handle = handle_of(cl, object);
        if (handle == nullptr)
            return osmark::stream_failure(IoErrObjectInvalid);
        const auto* unget = reinterpret_cast<StreamUnGetcMsg*>(message);
        // The byte is pushed back into the handle's buffer, so the next read returns it first.
        return osmark::stream_result(UnGetc(handle, osmark::message_int(unget->sum_Byte)));
    }
    case SM_FLUSH: {
        FileHandle* handle = handle_of(cl, object);
        if (handle == nullptr)
            return osmark::stream_failure(IoErrObjectInvalid);
        const auto* flush = reinterpret_cast<StreamFlushMsg*>(message);
        // With STREAM_FLUSH_DISCARD set, Purge drops the buffered data instead of Flush writing it
        // out.
        return osmark::stream_result(
            (flush->sfm_Flags & STREAM_FLUSH_DISCARD) != 0 ? Purge(handle) : Flush(handle));
    }
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

void SetupFileSClass() noexcept
{
    // Storing the Class lets other code reach this class through built_in_classes().
    osmark::built_in_classes().file_stream = setup_public_class(
        "filesclass", "streamclass", sizeof(FileStreamData), dispatch_file_stream);
}

}
