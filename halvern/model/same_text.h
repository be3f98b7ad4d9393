// Equality of two short C strings, compared in place: for the few bytes of a layer,
// line type or entity name, the call of the library's strcmp costs more than the loop.
#ifndef HALVERN_MODEL_SAME_TEXT_H
#define HALVERN_MODEL_SAME_TEXT_H

namespace halvern {

inline bool same_text(const char* a, const char* b) noexcept
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

}

#endif
