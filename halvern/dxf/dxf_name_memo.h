// The table indexes of names as a file spells them, for the reader of a drawing whose
// entities name a layer each.
//
// Most entities of a drawing name another layer than the one before, so the last hit
// rarely serves; the names index (table_name_index.h) then hashes the decoded name a
// byte at a time and compares it with the entry it finds through two pointers. This
// memo holds a short name's bytes beside its index, in one cache line, and answers
// from the raw value itself, before the name is decoded.
//
// It only ever holds answers the table gave for the same bytes, and it is right only
// while those stay the table's answers: while the entries of the table are neither
// removed nor renamed (a read only adds them, and names are unique) and the file's
// strings decode the same way (clear() when the header declares an encoding). It
// notes no failure (index 0 for a name): a later look-up may find room.
//
// The slots are one cleared block of Osmark's heap, where a read's other medium blocks
// lie (its file buffer, its item pointer arrays): in a fresh process they share pages
// that the read touched already instead of taking eight fresh ones of the C library,
// and an empty slot is all zero bytes, so pages that the heap hands out cleared are not
// written to make them empty.
#ifndef HALVERN_MODEL_DXF_NAME_MEMO_H
#define HALVERN_MODEL_DXF_NAME_MEMO_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>

#include "osmark/memory.h"

namespace halvern {

class DXFNameMemo {
public:
    // Names of more bytes than this are looked up in the table each time.
    static constexpr size_t kLongest = 59;

    // The index noted for raw in table, 0 when there is none.
    int32_t find(const void* table, std::string_view raw) const noexcept
    {
        if (m_slots == nullptr || table != m_table)
            return 0;
        const size_t length = raw.size();
        if (length > kLongest)
            return 0;
        const size_t first = slot_of(raw.data(), length);
        for (size_t probe = 0; probe < kProbes; ++probe) {
            const Slot& slot = m_slots[(first + probe) & (kSlots - 1)];
            if (slot.index == 0)
                return 0;
            if (slot.length == length && holds(slot, raw.data(), length))
                return slot.index;
        }
        return 0;
    }

    // Notes that raw is at index (above 0) of table; a memo of another table forgets
    // that one's names first. Without memory for the slots, or room near the name's
    // own slot, nothing is noted.
    void note(const void* table, std::string_view raw, int32_t index) noexcept
    {
        const size_t length = raw.size();
        if (index <= 0 || length > kLongest)
            return;
        if (table != m_table)
            clear();
        if (m_slots == nullptr) {
            m_slots.reset(static_cast<Slot*>(CAllocVec(kSlots, sizeof(Slot))));
            if (m_slots == nullptr)
                return;
        }
        m_table = table;
        const size_t first = slot_of(raw.data(), length);
        for (size_t probe = 0; probe < kProbes; ++probe) {
            Slot& slot = m_slots[(first + probe) & (kSlots - 1)];
            if (slot.index != 0) {
                if (slot.length == length && holds(slot, raw.data(), length))
                    return;
                continue;
            }
            slot.length = static_cast<uint8_t>(length);
            std::memcpy(slot.name, raw.data(), length);
            slot.index = index;
            return;
        }
    }

    void clear() noexcept
    {
        m_slots.reset();
        m_table = nullptr;
    }

private:
    // Slots of names by hash value, a name in the first free one from its own on: a
    // drawing of a few hundred layers finds each in a probe or two. Names that find no
    // free one near their own are looked up in the table each time.
    static constexpr size_t kSlots = 512;
    static constexpr size_t kProbes = 8;

    // Index 0 marks an empty slot (no name is noted at 0). One cache line each where
    // the block starts on one, as the heap's blocks of this size do.
    struct Slot {
        int32_t index;
        uint8_t length;
        char name[kLongest];
    };
    static_assert(sizeof(Slot) == 64);
    static_assert(std::is_trivial_v<Slot>, "slots are made empty by clearing their bytes");

    // Whether slot holds the length bytes at raw, compared a word at a time in place: a
    // call to the C library's memcmp cost more than the few words of a layer's name.
    // The words at the end overlap those before; a slot's name can be read whole, raw
    // only up to its length.
    static bool holds(const Slot& slot, const char* raw, size_t length) noexcept
    {
        const char* name = slot.name;
        if (length >= 8) {
            for (size_t at = 0; at + 8 < length; at += 8) {
                if (load64(name + at) != load64(raw + at))
                    return false;
            }
            return load64(name + length - 8) == load64(raw + length - 8);
        }
        if (length >= 4)
            return load32(name) == load32(raw) &&
                   load32(name + length - 4) == load32(raw + length - 4);
        for (size_t at = 0; at < length; ++at) {
            if (name[at] != raw[at])
                return false;
        }
        return true;
    }
    static uint64_t load64(const char* bytes) noexcept
    {
        uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    }
    static uint32_t load32(const char* bytes) noexcept
    {
        uint32_t word;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    }

    struct FreeSlots {
        void operator()(Slot* slots) const noexcept { FreeVec(slots); }
    };

    // From the length and the first and last eight bytes (all of a shorter name), which
    // tell apart names that differ in a prefix or in a number at their end.
    static size_t slot_of(const char* raw, size_t length) noexcept
    {
        uint64_t head = 0;
        uint64_t tail = 0;
        if (length >= 8) {
            std::memcpy(&head, raw, 8);
            std::memcpy(&tail, raw + length - 8, 8);
        } else {
            for (size_t i = 0; i < length; ++i)
                head = head << 8 | static_cast<unsigned char>(raw[i]);
        }
        uint64_t hash = (head * 0x9E3779B97F4A7C15u) ^ (tail * 0xC2B2AE3D27D4EB4Fu) ^ length;
        hash ^= hash >> 29;
        hash *= 0xBF58476D1CE4E5B9u;
        return static_cast<size_t>(hash >> 55) & (kSlots - 1);
    }

    std::unique_ptr<Slot[], FreeSlots> m_slots;
    const void* m_table = nullptr;
};

}

#endif
