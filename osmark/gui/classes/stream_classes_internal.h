// What the stream classes share: their class records, the way a method answers a
// 32-bit result in the dispatcher's word, and the stream name that the base class
// keeps and the subclasses replace when they open.
#ifndef OSMARK_GUI_CLASSES_STREAM_CLASSES_INTERNAL_H
#define OSMARK_GUI_CLASSES_STREAM_CLASSES_INTERNAL_H

#include "core/runtime/make_error.h"
#include "osmark/streams.h"

namespace osmark {

// The class records; NULL until set up (or when a set-up failed).
Class* stream_class() noexcept;
Class* memory_stream_class() noexcept;

// A 32-bit result in the dispatcher's word, sign-extended.
constexpr uintptr_t stream_result(int32_t value) noexcept
{
    return static_cast<uintptr_t>(static_cast<intptr_t>(value));
}

// A failure of a stream method: passes the error funnel (which stores nothing for
// IoErr) and answers the code.
inline uintptr_t
stream_failure(IoErrCode code,
               platform::SourceSite where = platform::SourceSite::current()) noexcept
{
    return stream_result(make_error(code, where));
}

// A number of a message: the low 32 bits of its word.
constexpr int32_t message_int(intptr_t word) noexcept
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uintptr_t>(word)));
}

// The 32-bit result of a method sent to the object itself.
inline int32_t send_seek(Object* object, int32_t offset, int32_t mode) noexcept
{
    StreamSeekMsg message = {SM_SEEK, offset, mode};
    return static_cast<int32_t>(DoMethodA(object, reinterpret_cast<Msg*>(&message)));
}

[[nodiscard]] inline int32_t send_read(Object* object, void* buffer, int32_t length) noexcept
{
    StreamIOMsg message = {SM_READ, buffer, length};
    return static_cast<int32_t>(DoMethodA(object, reinterpret_cast<Msg*>(&message)));
}

// A copy of a stream name (an empty one for NULL) for adopt_stream_name; NULL when
// memory runs out.
char* copy_stream_name(const char* name) noexcept;

// Gives the object the copy as its name, freeing the old one.
void adopt_stream_name(Object* object, char* copy) noexcept;

// The position that STREAMA_Position answers: a seek by 0 from the current position.
inline uintptr_t current_position_word(Object* object) noexcept
{
    return stream_result(send_seek(object, 0, 1));
}

// Applies each STREAMA_Position of tags as a seek from the start (every one, or only
// the first).
enum class PositionTags {
    Every,
    First
};
void seek_to_position_tags(Object* object, const TagItem* tags, PositionTags which) noexcept;

}

#endif
