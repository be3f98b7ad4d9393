// "streamclass": the base of the stream classes. It keeps the stream's name and a
// word for the caller, and writes formatted text through the write method of the
// object's own class, one character at a time, so that every subclass that can write
// can also format. The other stream methods are its subclasses' to answer.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/stream_classes_internal.h"
#include "osmark/format.h"
#include "osmark/memory.h"

namespace {

struct StreamData {
    char* name; // an owned copy (AllocStr), NULL until one is given
    uintptr_t user_data;
};

constexpr char kHandlerText[] = "streamclass base stream handler";

StreamData* stream_data(Class* cl, Object* object)
{
    return static_cast<StreamData*>(INST_DATA(cl, object));
}

uintptr_t dispose_stream(Class* cl, Object* object)
{
    StreamData* data = stream_data(cl, object);
    FreeStr(data->name);
    data->name = nullptr;
    Msg dispose = {OM_DISPOSE};
    return DoSuperMethodA(cl, object, &dispose);
}

// False when a name could not be copied; the name then keeps its old copy.
bool apply_attributes(Class* cl, Object* object, const TagItem* tags)
{
    bool named = true;
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* item = NextTagItem(&cursor)) {
        switch (item->ti_Tag) {
        case STREAMA_UserData:
            stream_data(cl, object)->user_data = item->ti_Data;
            break;
        case STREAMA_Name:
            if (char* copy = osmark::copy_stream_name(reinterpret_cast<const char*>(item->ti_Data)))
                osmark::adopt_stream_name(object, copy);
            else
                named = false;
            break;
        default:
            break;
        }
    }
    return named;
}

uintptr_t new_stream(Class* cl, Object* object, Msg* message)
{
    return osmark::new_instance<StreamData>(
        cl, object, message, [cl](Object* stream, StreamData&, TagItem* tags) {
            // A stream is not made without the name it was asked for.
            return apply_attributes(cl, stream, tags) ? osmark::Parts::Made
                                                      : osmark::Parts::Missing;
        });
}

uintptr_t get_stream_attribute(Class* cl, Object* object, GetAttrMsg* message)
{
    uintptr_t value = 0;
    switch (message->gm_AttrID) {
    case STREAMA_UserData:
        value = stream_data(cl, object)->user_data;
        break;
    case STREAMA_Name:
        value = reinterpret_cast<uintptr_t>(stream_data(cl, object)->name);
        break;
    case STREAMA_Handler:
        value = reinterpret_cast<uintptr_t>(kHandlerText);
        break;
    default:
        return DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(message));
    }
    if (message->gm_Storage != nullptr)
        *message->gm_Storage = value;
    return 1;
}

// What the formatter hands over, character by character.
struct FormattedWrite {
    Object* stream;
    int64_t maximum; // below 1: no limit
    int64_t counted;
};

void write_formatted_character(char character, void* data)
{
    // The formatter's closing NUL, and any NUL that a conversion produces, is neither
    // written nor counted.
    if (character == '\0')
        return;
    auto& sink = *static_cast<FormattedWrite*>(data);
    const bool within_maximum = sink.maximum < 1 || sink.counted < sink.maximum;
    ++sink.counted;
    if (!within_maximum)
        return;
    // The write's own result is not looked at: the answer is the formatted length.
    StreamIOMsg write = {SM_WRITE, &character, 1};
    DoMethodA(sink.stream, reinterpret_cast<Msg*>(&write));
}

uintptr_t print_formatted(Object* object, const StreamPrintfMsg* message)
{
    if (message->spm_Format == nullptr)
        return osmark::stream_failure(IoErrRequiredArgMissing);
    FormattedWrite sink = {object, osmark::message_int(message->spm_Maximum), 0};
    return osmark::stream_result(
        RawDoFmtA(write_formatted_character, &sink, message->spm_Format, message->spm_Arguments));
}

uintptr_t dispatch_stream(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return new_stream(cl, object, message);
    case OM_DISPOSE:
        return dispose_stream(cl, object);
    case OM_SET: {
        const uintptr_t result = DoSuperMethodA(cl, object, message);
        apply_attributes(cl, object, reinterpret_cast<SetMsg*>(message)->sm_AttrList);
        return result;
    }
    case OM_GET:
        return get_stream_attribute(cl, object, reinterpret_cast<GetAttrMsg*>(message));
    case SM_PRINTF:
        return print_formatted(object, reinterpret_cast<StreamPrintfMsg*>(message));
    case SM_OPEN:
    case SM_CLOSE:
    case SM_READ:
    case SM_WRITE:
    case SM_PEEK:
    case SM_SEEK:
    case SM_RESERVED:
    case SM_UNGETC:
    case SM_FLUSH:
        return osmark::stream_failure(IoErrNotImplemented);
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

Class* stream_class() noexcept
{
    return osmark::built_in_classes().stream;
}

char* copy_stream_name(const char* name) noexcept
{
    return AllocStr(0, name);
}

void adopt_stream_name(Object* object, char* copy) noexcept
{
    StreamData* data = stream_data(osmark::built_in_classes().stream, object);
    FreeStr(data->name);
    data->name = copy;
}

void seek_to_position_tags(Object* object, const TagItem* tags, PositionTags which) noexcept
{
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* item = NextTagItem(&cursor)) {
        if (item->ti_Tag != STREAMA_Position)
            continue;
        send_seek(object, message_int(static_cast<intptr_t>(item->ti_Data)), 0);
        if (which == PositionTags::First)
            return;
    }
}

void SetupStreamClass() noexcept
{
    osmark::built_in_classes().stream =
        setup_public_class("streamclass", "rootclass", sizeof(StreamData), dispatch_stream);
}

}
