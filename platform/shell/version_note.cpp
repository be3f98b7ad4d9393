/*
 * Finds the version note in an ELF file through a reader the caller supplies. find_version_note
 * checks the identification bytes and reads the section header table one entry at a time. Each
 * note section that passes the size limits is loaded whole and handed to version_in_notes, which
 * walks its notes in order and decodes four 32-bit words from the description of the matching
 * note. FieldReader decodes fixed-width fields in the file's byte order and returns 0 for a field
 * outside its bytes. A failed read ends the search with no result, while a section whose notes do
 * not parse is passed over.
 */
#include "shell/version_note.h"

#include <array>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// The section type that marks a note section in an ELF section header.
constexpr uint32_t kSectionTypeNote = 7;
constexpr uint32_t kVersionNoteType = 1;
constexpr char kVersionNoteName[] = "Tarvek"; // with its NUL: 7 bytes
// A note section larger than this is not ours; it is not read.
constexpr uint64_t kMaxNoteSection = 1 << 20;
// Caps the section count before the loop, so a forged count cannot make the search read entries
// without end.
constexpr uint64_t kMaxSections = 1 << 16;

// The layout of the file's headers: the offsets that differ between 32 and 64 bits.
struct ElfLayout {
    // From the class byte of the identification: 2 means the 64-bit layout.
    bool is_64;
    // From the data byte of the identification: 2 means most significant byte first.
    bool big_endian;
};

class FieldReader {
public:
    FieldReader(const uint8_t* bytes, size_t size, bool big_endian)
        : m_bytes(bytes), m_size(size), m_big_endian(big_endian)
    {
    }

    // A field of `width` bytes at offset; 0 (and ok() false) when it lies outside.
    uint64_t get(size_t offset, size_t width)
    {
        // Written as a subtraction so that offset + width cannot wrap; an offset exactly at the
        // end with width 0 still passes.
        if (offset > m_size || width > m_size - offset) {
            m_ok = false;
            return 0;
        }
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i) {
            // Bytes are always gathered most significant first: in little-endian order the bytes
            // 01 02 with width 2 are read from the higher offset down and give 0x0201.
            const size_t at = m_big_endian ? offset + i : offset + width - 1 - i;
            value = value << 8 | m_bytes[at];
        }
        return value;
    }
    bool ok() const { return m_ok; }

private:
    const uint8_t* m_bytes;
    size_t m_size;
    bool m_big_endian;
    // Once a read falls outside, this stays false for the rest of the reader's life.
    bool m_ok = true;
};

uint64_t round_up(uint64_t value, uint64_t alignment)
{
    // Example: round_up(19, 4) gives 22 / 4 * 4 = 20, and a value already aligned is kept.
    return (value + alignment - 1) / alignment * alignment;
}

// The notes of one section in order; the version note when one of them is it.
std::optional<VersionNote> version_in_notes(const std::vector<uint8_t>& notes, bool big_endian,
                                            uint64_t alignment)
{
    FieldReader field(notes.data(), notes.size(), big_endian);
    uint64_t at = 0;
    // Each note needs its 12-byte header of name size, description size and type; less than that
    // at the end means no further note.
    while (at <= notes.size() && notes.size() - at >= 12) {
        const uint64_t name_size = field.get(at, 4);
        const uint64_t description_size = field.get(at + 4, 4);
        const uint64_t type = field.get(at + 8, 4);
        // The description and the next note begin at the alignment, counted from the
        // start of the section.
        const uint64_t name_at = at + 12;
        // Example with alignment 4: a note at 0 with a 7-byte name has its name at 12, its
        // description at round_up(19, 4) = 20, and, with a 16-byte description, the next note at
        // 36.
        const uint64_t description_at = round_up(name_at + name_size, alignment);
        const uint64_t next = round_up(description_at + description_size, alignment);
        // Sizes are 32-bit, so these sums cannot wrap; each part must lie inside.
        if (description_at > notes.size() || description_size > notes.size() - description_at)
            return std::nullopt;
        // The name is compared only when its size is the 7 expected bytes, and it must then end
        // before description_at, which the check above keeps inside the section, so memcmp stays
        // inside.
        if (type == kVersionNoteType && name_size == sizeof kVersionNoteName &&
            description_size >= 16 &&
            std::memcmp(notes.data() + name_at, kVersionNoteName, sizeof kVersionNoteName) == 0) {
            VersionNote note;
            // The four words are read in the file's byte order from the first 16 bytes of the
            // description; any bytes after them are not looked at.
            note.file_version_ms = static_cast<uint32_t>(field.get(description_at, 4));
            note.file_version_ls = static_cast<uint32_t>(field.get(description_at + 4, 4));
            note.product_version_ms = static_cast<uint32_t>(field.get(description_at + 8, 4));
            note.product_version_ls = static_cast<uint32_t>(field.get(description_at + 12, 4));
            return note;
        }
        // next can lie past the end; the loop condition then stops the walk.
        at = next;
    }
    return std::nullopt;
}

}

std::optional<VersionNote> find_version_note(const ReadAt& read, uint64_t file_size)
{
    std::array<uint8_t, 64> header{};
    // 52 bytes is the smallest 32-bit header and 64 the 64-bit one; a file shorter than 64 bytes
    // has only 52 read, and the rest of the array stays zero.
    if (file_size < 52 || !read(0, header.data(), file_size < header.size() ? 52 : header.size()))
        return std::nullopt;
    if (header[0] != 0x7F || header[1] != 'E' || header[2] != 'L' || header[3] != 'F')
        return std::nullopt;
    // Only the two known classes and the two known byte orders are accepted.
    if ((header[4] != 1 && header[4] != 2) || (header[5] != 1 && header[5] != 2))
        return std::nullopt;
    const ElfLayout layout{header[4] == 2, header[5] == 2};
    if (layout.is_64 && file_size < 64)
        return std::nullopt;
    FieldReader field(header.data(), header.size(), layout.big_endian);
    // The offset of the section header table sits at 0x28 in the 64-bit header and at 0x20 in the
    // 32-bit one.
    const uint64_t section_table = layout.is_64 ? field.get(0x28, 8) : field.get(0x20, 4);
    const uint64_t entry_size = field.get(layout.is_64 ? 0x3A : 0x2E, 2);
    uint64_t section_count = field.get(layout.is_64 ? 0x3C : 0x30, 2);
    // The standard section header sizes; larger entries are accepted, and only their leading
    // fields are read.
    const uint64_t min_entry_size = layout.is_64 ? 0x40 : 0x28;
    if (section_table == 0 || entry_size < min_entry_size || section_table > file_size)
        return std::nullopt;

    std::vector<uint8_t> entry(entry_size);
    auto read_entry = [&](uint64_t index) {
        // index is below a count of at most 65536 and entry_size is at most 0xFFFF, so the product
        // cannot wrap.
        const uint64_t offset = section_table + index * entry_size;
        return offset <= file_size && entry_size <= file_size - offset &&
               read(offset, entry.data(), entry.size());
    };
    // Beyond 0xFF00 sections the count is kept in the first entry's size field.
    if (section_count == 0) {
        if (!read_entry(0))
            return std::nullopt;
        FieldReader first(entry.data(), entry.size(), layout.big_endian);
        // The first entry's size field holds the real count when the header's count is 0.
        section_count = layout.is_64 ? first.get(0x20, 8) : first.get(0x14, 4);
    }
    // Rejects tables running past the file: a 4096-byte file with the table at 4000 and 64-byte
    // entries allows at most 1 section.
    if (section_count > kMaxSections || section_count > (file_size - section_table) / entry_size)
        return std::nullopt;

    for (uint64_t index = 0; index < section_count; ++index) {
        if (!read_entry(index))
            return std::nullopt;
        FieldReader section(entry.data(), entry.size(), layout.big_endian);
        // The section type sits at offset 4 in both layouts; every section that is not a note is
        // skipped.
        if (section.get(4, 4) != kSectionTypeNote)
            continue;
        const uint64_t offset = layout.is_64 ? section.get(0x18, 8) : section.get(0x10, 4);
        const uint64_t size = layout.is_64 ? section.get(0x20, 8) : section.get(0x14, 4);
        // An alignment of 8 in the section header gives 8-byte steps between notes; any other
        // value, 0 included, gives 4.
        const uint64_t alignment =
            (layout.is_64 ? section.get(0x30, 8) : section.get(0x20, 4)) == 8 ? 8 : 4;
        // Empty sections, sections over the limit and sections reaching past the end of the file
        // are skipped, not treated as failures.
        if (size == 0 || size > kMaxNoteSection || offset > file_size || size > file_size - offset)
            continue;
        std::vector<uint8_t> notes(size);
        // A failed read of a section that passed the checks ends the whole search.
        if (!read(offset, notes.data(), notes.size()))
            return std::nullopt;
        if (const std::optional<VersionNote> note =
                version_in_notes(notes, layout.big_endian, alignment))
            return note;
    }
    return std::nullopt;
}

}
