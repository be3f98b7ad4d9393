// The memory stream classes: "memorysclass" over a fixed block (the caller's, or its
// own when the caller gives only a size), "strsclass" over text, and
// "expandablememorysclass" over a block of its own that grows as it is written.
//
// The fixed and the growing stream keep the same four words (block, content size,
// position, access); the growing one adds its capacity and keeps its words apart from
// the fixed stream's, which stay zero in its objects. Reading, peeking, seeking, giving
// a byte back and the attributes are memorysclass's alone: it asks the object for the
// words it works on (kStreamWords), which the growing stream answers with its own, and
// the growing stream passes those methods on. The position always lies within 0 and the
// content size: every seek cuts it there, and a stream is opened at a start position cut
// the same way.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/stream_classes_internal.h"
#include "osmark/files.h"
#include "osmark/format.h"
#include "osmark/memory.h"

#include <algorithm>
#include <cstring>

namespace {

// The words of either stream. A fixed stream's block is owned when access has
// STREAM_ACCESS_OWNED and NULL while closed; a growing stream's block is always owned
// and NULL until the first write.
struct StreamWords {
    uint8_t* buffer;
    int32_t size;     // bytes of content: how far the stream may be read (and a fixed one written)
    int32_t position; // 0 ... size
    uint32_t access;  // STREAM_ACCESS_*
    int32_t capacity; // bytes allocated: the growing stream's only
};

// Private method: answers the address of the StreamWords the object works on.
constexpr uintptr_t kStreamWords = 0x7FFF0401;

constexpr char kMemoryHandlerText[] = "memory stream handler";
constexpr char kStringHandlerText[] = "string stream handler";
constexpr char kExpandableHandlerText[] = "expandable memory stream handler";

// A growing block grows by at least this much, so that writing a byte at a time does
// not copy the content on every write.
constexpr int64_t kMinimumGrowth = 512;
constexpr int64_t kGrowthSlack = 5;

// What a memory stream answers when there is no byte before its position to give
// back, as UnGetc answers when it cannot push one.
constexpr int32_t kNoByteToGiveBack = -1;

// The words that class cl keeps in object.
StreamWords& own_words(Class* cl, Object* object)
{
    return osmark::instance_data<StreamWords>(cl, object);
}

// The words the object's true class works on.
StreamWords& words_of(Object* object)
{
    return *reinterpret_cast<StreamWords*>(DoMethod(object, kStreamWords));
}

uint32_t access_of_mode(int32_t mode)
{
    if ((mode & FileModeUpdate) != 0)
        return STREAM_ACCESS_UPDATE;
    const int32_t direction = mode & (FileModeRead | FileModeWrite | FileModeAppend);
    return direction == FileModeRead ? STREAM_ACCESS_READ : STREAM_ACCESS_WRITE;
}

bool can_read(uint32_t access)
{
    return (access & (STREAM_ACCESS_READ | STREAM_ACCESS_UPDATE)) != 0;
}

bool can_write(uint32_t access)
{
    return (access & (STREAM_ACCESS_WRITE | STREAM_ACCESS_UPDATE)) != 0;
}

uintptr_t seek_memory(StreamWords& data, const StreamSeekMsg* message)
{
    if (data.buffer == nullptr)
        return osmark::stream_failure(IoErrObjectInvalid);
    const int64_t offset = osmark::message_int(message->ssm_Offset);
    int64_t target = data.position;
    switch (osmark::message_int(message->ssm_Mode)) {
    case 0:
        target = offset;
        break;
    case 1:
        target = int64_t{data.position} + offset;
        break;
    case 2:
        target = int64_t{data.size} + offset;
        break;
    default:
        break;
    }
    data.position = static_cast<int32_t>(std::clamp<int64_t>(target, 0, data.size));
    return osmark::stream_result(data.position);
}

// Read (moving the position through the object's own seek) or peek.
enum class Peeking {
    No,
    Yes
};

uintptr_t read_memory(Object* object, const StreamWords& data, const StreamIOMsg* message,
                      Peeking peeking)
{
    if (data.buffer == nullptr)
        return osmark::stream_failure(IoErrObjectInvalid);
    if (message->sio_Buffer == nullptr)
        return osmark::stream_failure(IoErrRequiredArgMissing);
    if (!can_read(data.access))
        return osmark::stream_failure(IoErrWrongType);
    const int32_t length = osmark::message_int(message->sio_Length);
    if (length < 1)
        return 0;
    const int32_t count = std::min(length, data.size - data.position);
    std::memcpy(message->sio_Buffer, data.buffer + data.position, static_cast<size_t>(count));
    if (peeking == Peeking::No)
        osmark::send_seek(object, count, 1);
    return osmark::stream_result(count);
}

// Steps back over the byte before the position, so that the next read gives it again,
// and answers that byte. The byte given is not stored: the block may be the caller's
// read-only text.
uintptr_t give_back_byte(StreamWords& data)
{
    if (data.buffer == nullptr)
        return osmark::stream_failure(IoErrObjectInvalid);
    if (!can_read(data.access))
        return osmark::stream_failure(IoErrWrongType);
    if (data.position < 1)
        return osmark::stream_result(kNoByteToGiveBack);
    --data.position;
    return osmark::stream_result(data.buffer[data.position]);
}

uintptr_t get_memory_attribute(Class* cl, Object* object, GetAttrMsg* message,
                               const StreamWords& data, const char* handler)
{
    uintptr_t value = 0;
    switch (message->gm_AttrID) {
    case STREAMA_Handler:
        value = reinterpret_cast<uintptr_t>(handler);
        break;
    case STREAMA_Buffer:
        value = reinterpret_cast<uintptr_t>(data.buffer);
        break;
    case STREAMA_Position:
        value = osmark::current_position_word(object);
        break;
    case STREAMA_Size:
        value = osmark::stream_result(data.size);
        break;
    case STREAMA_Flags:
        value = data.access;
        break;
    default:
        return DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(message));
    }
    if (message->gm_Storage != nullptr)
        *message->gm_Storage = value;
    return 1;
}

// The build step of a new memory stream: STREAMA_Position applied as by a set.
void seek_to_position(Object* stream, StreamWords&, TagItem* tags)
{
    osmark::seek_to_position_tags(stream, tags, osmark::PositionTags::Every);
}

int32_t tag_int(Tag tag, const TagItem* tags)
{
    return osmark::message_int(static_cast<intptr_t>(GetTagData(tag, 0, tags)));
}

// ---------------------------------------------------------------------------------
// memorysclass

uintptr_t open_memory(Object* object, StreamWords& data, const StreamOpenMsg* message)
{
    if (data.buffer != nullptr)
        return osmark::stream_failure(IoErrObjectInUse);
    const TagItem* tags = message->sop_AttrList;
    auto* buffer = reinterpret_cast<uint8_t*>(GetTagData(STREAMA_Buffer, 0, tags));
    const int32_t size = std::max(tag_int(STREAMA_BufferSize, tags), 0);
    // Without a block there must be a size to allocate one of: an open that leaves the
    // stream without a block would answer success for a stream that cannot be used.
    if (buffer == nullptr && size == 0)
        return osmark::stream_failure(IoErrRequiredArgMissing);
    char* name = osmark::copy_stream_name(message->sop_Name);
    if (name == nullptr)
        return osmark::stream_failure(IoErrNoMemory);
    uint32_t owned = 0;
    if (buffer == nullptr) {
        // One byte beyond the content, so that the content can always be terminated.
        buffer = static_cast<uint8_t*>(CAllocVec(1, static_cast<uint32_t>(size) + 1));
        if (buffer == nullptr) {
            FreeStr(name);
            return osmark::stream_failure(IoErrNoMemory);
        }
        owned = STREAM_ACCESS_OWNED;
    }
    data.buffer = buffer;
    data.size = size;
    data.position = std::clamp(tag_int(STREAMA_Position, tags), 0, size);
    data.access = access_of_mode(osmark::message_int(message->sop_Mode)) | owned;
    osmark::adopt_stream_name(object, name);
    return 0;
}

void release_memory(StreamWords& data)
{
    if ((data.access & STREAM_ACCESS_OWNED) != 0)
        FreeVec(data.buffer);
    data = StreamWords{};
}

uintptr_t close_memory(StreamWords& data)
{
    if (data.buffer == nullptr)
        return osmark::stream_failure(IoErrObjectInvalid);
    release_memory(data);
    return 0;
}

// Writes within the content's size: a fixed block never grows.
uintptr_t write_memory(StreamWords& data, const StreamIOMsg* message)
{
    if (data.buffer == nullptr)
        return osmark::stream_failure(IoErrObjectInvalid);
    if (message->sio_Buffer == nullptr)
        return osmark::stream_failure(IoErrRequiredArgMissing);
    if (!can_write(data.access))
        return osmark::stream_failure(IoErrWrongType);
    const int32_t length = osmark::message_int(message->sio_Length);
    if (length < 1)
        return 0;
    const int32_t count = std::min(length, data.size - data.position);
    std::memcpy(data.buffer + data.position, message->sio_Buffer, static_cast<size_t>(count));
    data.position += count;
    return osmark::stream_result(count);
}

uintptr_t dispatch_memory_stream(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<StreamWords>(cl, object, message, seek_to_position);
    case OM_DISPOSE:
        release_memory(own_words(cl, object));
        return DoSuperMethodA(cl, object, message);
    case OM_SET: {
        const uintptr_t result = DoSuperMethodA(cl, object, message);
        osmark::seek_to_position_tags(object, reinterpret_cast<SetMsg*>(message)->sm_AttrList,
                                      osmark::PositionTags::Every);
        return result;
    }
    case OM_GET:
        return get_memory_attribute(cl, object, reinterpret_cast<GetAttrMsg*>(message),
                                    words_of(object), kMemoryHandlerText);
    case kStreamWords:
        return reinterpret_cast<uintptr_t>(&own_words(cl, object));
    case SM_OPEN:
        return open_memory(object, own_words(cl, object),
                           reinterpret_cast<StreamOpenMsg*>(message));
    case SM_CLOSE:
        return close_memory(own_words(cl, object));
    case SM_READ:
        return read_memory(object, words_of(object), reinterpret_cast<StreamIOMsg*>(message),
                           Peeking::No);
    case SM_PEEK:
        return read_memory(object, words_of(object), reinterpret_cast<StreamIOMsg*>(message),
                           Peeking::Yes);
    case SM_WRITE:
        return write_memory(own_words(cl, object), reinterpret_cast<StreamIOMsg*>(message));
    case SM_SEEK:
        return seek_memory(words_of(object), reinterpret_cast<StreamSeekMsg*>(message));
    case SM_UNGETC:
        return give_back_byte(words_of(object));
    default:
        // Formatting goes through the base class's writes; the rest is not answered.
        return DoSuperMethodA(cl, object, message);
    }
}

// ---------------------------------------------------------------------------------
// strsclass: a memory stream for text. Its data are the memory stream's words.

// After a read or peek of count bytes the caller's buffer is terminated.
uintptr_t read_text(Class* cl, Object* object, Msg* message)
{
    const uintptr_t result = DoSuperMethodA(cl, object, message);
    const auto count = static_cast<int32_t>(result);
    if (count > 0)
        static_cast<char*>(reinterpret_cast<StreamIOMsg*>(message)->sio_Buffer)[count] = '\0';
    return result;
}

// Text is written up to its first NUL.
uintptr_t write_text(Class* cl, Object* object, const StreamIOMsg* message)
{
    if (message->sio_Buffer == nullptr)
        return osmark::stream_failure(IoErrRequiredArgMissing);
    int32_t length = osmark::message_int(message->sio_Length);
    if (length > 0) {
        const void* end = std::memchr(message->sio_Buffer, '\0', static_cast<size_t>(length));
        if (end != nullptr)
            length = static_cast<int32_t>(static_cast<const char*>(end) -
                                          static_cast<const char*>(message->sio_Buffer));
    }
    StreamIOMsg cut = {SM_WRITE, message->sio_Buffer, length};
    return DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(&cut));
}

// Formats straight into the block, within its size (or the caller's maximum when that
// is smaller), from the position on.
uintptr_t print_text(Object* object, const StreamPrintfMsg* message)
{
    const StreamWords& data = own_words(osmark::memory_stream_class(), object);
    if (data.buffer == nullptr)
        return osmark::stream_failure(IoErrObjectInvalid);
    if (message->spm_Format == nullptr)
        return osmark::stream_failure(IoErrRequiredArgMissing);
    // The block may be the caller's read-only text.
    if (!can_write(data.access))
        return osmark::stream_failure(IoErrWrongType);
    const int32_t maximum = osmark::message_int(message->spm_Maximum);
    const int32_t limit = maximum > 0 && maximum <= data.size ? maximum : data.size;
    const int32_t room = limit - data.position;
    const int32_t length = VSnPrintf(reinterpret_cast<char*>(data.buffer + data.position), room,
                                     message->spm_Format, message->spm_Arguments);
    // The position moves over what was stored, not over what did not fit.
    const int32_t stored = std::clamp(length, 0, std::max(room, 0));
    osmark::send_seek(object, stored, 1);
    return osmark::stream_result(length);
}

uintptr_t dispatch_string_stream(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_GET: {
        auto* get = reinterpret_cast<GetAttrMsg*>(message);
        if (get->gm_AttrID != STREAMA_Handler)
            return DoSuperMethodA(cl, object, message);
        if (get->gm_Storage != nullptr)
            *get->gm_Storage = reinterpret_cast<uintptr_t>(kStringHandlerText);
        return 1;
    }
    case SM_READ:
    case SM_PEEK:
        return read_text(cl, object, message);
    case SM_WRITE:
        return write_text(cl, object, reinterpret_cast<StreamIOMsg*>(message));
    case SM_PRINTF:
        return print_text(object, reinterpret_cast<StreamPrintfMsg*>(message));
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

// ---------------------------------------------------------------------------------
// expandablememorysclass

uintptr_t open_expandable(Object* object, StreamWords& data, const StreamOpenMsg* message)
{
    if (data.buffer != nullptr)
        return osmark::stream_failure(IoErrObjectInUse);
    char* name = osmark::copy_stream_name(message->sop_Name);
    if (name == nullptr)
        return osmark::stream_failure(IoErrNoMemory);
    data = StreamWords{};
    data.access = access_of_mode(osmark::message_int(message->sop_Mode));
    osmark::adopt_stream_name(object, name);
    return 0;
}

void release_expandable(StreamWords& data)
{
    FreeVec(data.buffer);
    data = StreamWords{};
}

// Makes room for length more bytes at the position; false when memory runs out, the
// stream then being as it was.
bool grow(StreamWords& data, int32_t length)
{
    const int64_t extra = std::max(int64_t{length} + kGrowthSlack, kMinimumGrowth);
    const int64_t capacity = int64_t{data.capacity} + extra;
    if (capacity > INT32_MAX)
        return false;
    auto* block = static_cast<uint8_t*>(AllocVec(static_cast<uint32_t>(capacity)));
    if (block == nullptr)
        return false;
    if (data.size > 0)
        std::memcpy(block, data.buffer, static_cast<size_t>(data.size));
    FreeVec(data.buffer);
    data.buffer = block;
    data.capacity = static_cast<int32_t>(capacity);
    return true;
}

// The first write allocates: a stream that is open but unwritten has no block.
uintptr_t write_expandable(StreamWords& data, const StreamIOMsg* message)
{
    if (message->sio_Buffer == nullptr)
        return osmark::stream_failure(IoErrRequiredArgMissing);
    if (!can_write(data.access))
        return osmark::stream_failure(IoErrWrongType);
    const int32_t length = osmark::message_int(message->sio_Length);
    if (length < 0)
        return 0;
    // The block grows when the room left is not above the length; it keeps a spare
    // byte beyond whatever has been written.
    if (data.capacity - data.position <= length && !grow(data, length))
        return osmark::stream_failure(IoErrNoMemory);
    std::memcpy(data.buffer + data.position, message->sio_Buffer, static_cast<size_t>(length));
    data.position += length;
    data.size = std::max(data.size, data.position);
    return osmark::stream_result(length);
}

uintptr_t dispatch_expandable_stream(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<StreamWords>(cl, object, message, seek_to_position);
    case OM_DISPOSE:
        release_expandable(own_words(cl, object));
        return DoSuperMethodA(cl, object, message);
    case OM_GET: {
        auto* get = reinterpret_cast<GetAttrMsg*>(message);
        if (get->gm_AttrID != STREAMA_Handler)
            return DoSuperMethodA(cl, object, message);
        if (get->gm_Storage != nullptr)
            *get->gm_Storage = reinterpret_cast<uintptr_t>(kExpandableHandlerText);
        return 1;
    }
    case kStreamWords:
        return reinterpret_cast<uintptr_t>(&own_words(cl, object));
    case SM_OPEN:
        return open_expandable(object, own_words(cl, object),
                               reinterpret_cast<StreamOpenMsg*>(message));
    case SM_CLOSE:
        release_expandable(own_words(cl, object));
        return 0;
    case SM_WRITE:
        return write_expandable(own_words(cl, object), reinterpret_cast<StreamIOMsg*>(message));
    default:
        // Reading, peeking, seeking, giving back and setting the position: memorysclass's,
        // on the words answered above.
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

Class* memory_stream_class() noexcept
{
    return osmark::built_in_classes().memory_stream;
}

void SetupMemorySClass() noexcept
{
    osmark::built_in_classes().memory_stream = setup_public_class(
        "memorysclass", "streamclass", sizeof(StreamWords), dispatch_memory_stream);
}

void SetupStrSClass() noexcept
{
    osmark::built_in_classes().string_stream =
        setup_public_class("strsclass", "memorysclass", 0, dispatch_string_stream);
}

void SetupExpandableMemorySClass() noexcept
{
    osmark::built_in_classes().expandable_stream = setup_public_class(
        "expandablememorysclass", "memorysclass", sizeof(StreamWords), dispatch_expandable_stream);
}

}
