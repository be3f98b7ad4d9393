/*
 * Handles item ID lists as raw byte blocks: a chain of items, each starting with a little-endian
 * 16-bit byte count that includes those two bytes, ended by a count below 2, normally a zero. Each
 * block comes from and goes back to the task allocator the manager took when built. The walkers
 * trust the counts; LoadFromStream checks them with IsWellFormedPIDL before handing a block out.
 * IsSubPIDL and ParsePIDL briefly cut the caller's list by writing a zero count and restore it,
 * and StripLastID cuts it for good, so these need a writable block.
 */
#include "listview/common/pidl_manager.h"

#include "listview/common/pidl_list.h"

#include "framework/sysutils.h"
#include "platform/internal/byte_cursor.h"

#include <cstdlib>
#include <cstring>

namespace vistrel::listview {

// ---- The task allocator ----------------------------------------------------------------

namespace {

class PlainAllocator final : public TLqTaskAllocator {
public:
    // malloc(0) may return null, which callers read as failure, so an empty request asks for one
    // byte.
    void* Alloc(size_t bytes) override { return std::malloc(bytes == 0 ? 1 : bytes); }
    void Free(void* block) override { std::free(block); }
};

PlainAllocator g_plain_allocator;
TLqTaskAllocator* g_allocator = &g_plain_allocator;

}

TLqTaskAllocator* TaskAllocator()
{
    return g_allocator;
}

void SetTaskAllocatorForTesting(TLqTaskAllocator* allocator)
{
    // Null restores the default. A manager keeps the allocator it got when built, so a swap only
    // reaches managers made after it.
    g_allocator = allocator != nullptr ? allocator : &g_plain_allocator;
}

// ---- Bytes of a list -----------------------------------------------------------------------

namespace {

uint8_t* bytes_of(PItemIDList list)
{
    return reinterpret_cast<uint8_t*>(list);
}

PItemIDList list_at(uint8_t* bytes)
{
    return reinterpret_cast<PItemIDList>(bytes);
}

// The byte count at the start of an item (read byte by byte: items need not be aligned).
uint16_t count_at(const uint8_t* item)
{
    return platform::load_le_u16(item);
}

void set_count_at(uint8_t* item, uint16_t count)
{
    item[0] = static_cast<uint8_t>(count);
    item[1] = static_cast<uint8_t>(count >> 8);
}

// A count of 1 cannot hold even itself; it would loop for ever, so it ends the list.
bool ends_list(const uint8_t* item)
{
    return count_at(item) < 2;
}

// The bytes of the list without its terminating zero.
size_t items_size(const uint8_t* list)
{
    size_t size = 0;
    while (!ends_list(list + size))
        size += count_at(list + size);
    return size;
}

}

bool IsWellFormedPIDL(const uint8_t* Bytes, size_t Size)
{
    size_t position = 0;
    // Each step needs two bytes for a count; a zero ends it well-formed, a 1 would never advance.
    // With Size 5, 03 00 xx 00 00 reads count 3, then count 0 at 3: true; 04 00 ... moves to 4,
    // where 6 > 5 stops the loop: false.
    while (position + 2 <= Size) {
        const uint16_t count = count_at(Bytes + position);
        if (count == 0)
            return true;
        if (count < 2)
            return false;
        position += count;
    }
    return false;
}

// ---- The manager ----------------------------------------------------------------------------

TLqCommonPIDLManager::TLqCommonPIDLManager() : m_malloc(TaskAllocator())
{
    if (m_malloc == nullptr)
        throw fw::EOutOfMemory(QStringLiteral("Can not allocate the IMalloc memory interface"));
}

TLqCommonPIDLManager::~TLqCommonPIDLManager() = default;

PItemIDList TLqCommonPIDLManager::NextID(PItemIDList IDList) const
{
    // No check for the end: on a terminator with count 0 the same pointer comes back.
    return list_at(bytes_of(IDList) + count_at(bytes_of(IDList)));
}

int TLqCommonPIDLManager::IDCount(PItemIDList IDList) const
{
    // A null list counts as empty here, and as zero bytes in PIDLSize rather than two.
    if (IDList == nullptr)
        return 0;
    int count = 0;
    for (const uint8_t* item = bytes_of(IDList); !ends_list(item); item += count_at(item))
        ++count;
    return count;
}

size_t TLqCommonPIDLManager::PIDLSize(PItemIDList IDList) const
{
    if (IDList == nullptr)
        return 0;
    // Items plus the two terminator bytes: for 03 00 xx 05 00 a b c 00 00 the items take 3 + 5 =
    // 8, so the size is 10.
    return items_size(bytes_of(IDList)) + 2;
}

bool TLqCommonPIDLManager::IsDesktopFolder(PItemIDList IDList) const
{
    return IDList != nullptr && ends_list(bytes_of(IDList));
}

PItemIDList TLqCommonPIDLManager::GetPointerToLastID(PItemIDList IDList) const
{
    if (IDList == nullptr)
        return nullptr;
    uint8_t* last = bytes_of(IDList);
    // An empty list is its own last item, so the terminator itself is returned.
    if (ends_list(last))
        return IDList;
    // Stops at the item whose successor ends the list.
    while (!ends_list(last + count_at(last)))
        last += count_at(last);
    return list_at(last);
}

PItemIDList TLqCommonPIDLManager::CopyPIDL(PItemIDList IDList) const
{
    if (IDList == nullptr)
        return nullptr;
    // The size includes the terminator, so the copy ends properly.
    const size_t size = PIDLSize(IDList);
    auto* copy = static_cast<uint8_t*>(m_malloc->Alloc(size));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, IDList, size);
    return list_at(copy);
}

PItemIDList TLqCommonPIDLManager::AppendPIDL(PItemIDList DestPIDL, PItemIDList SrcPIDL) const
{
    // Dest's terminator is left out so Src's items follow directly: Dest of 10 bytes and Src of 7
    // give 8 + 7 = 15 bytes.
    const size_t first = DestPIDL != nullptr ? items_size(bytes_of(DestPIDL)) : 0;
    // Without a second part the terminator still has to be there: the result is then a
    // copy of Dest (or of the empty list).
    const size_t second = SrcPIDL != nullptr ? PIDLSize(SrcPIDL) : 2;
    auto* list = static_cast<uint8_t*>(m_malloc->Alloc(first + second));
    if (list == nullptr)
        return nullptr;
    if (first > 0)
        std::memcpy(list, DestPIDL, first);
    if (SrcPIDL != nullptr)
        std::memcpy(list + first, SrcPIDL, second);
    else
        set_count_at(list + first, 0);
    return list_at(list);
}

PItemIDList TLqCommonPIDLManager::CopyLastID(PItemIDList IDList) const
{
    if (IDList == nullptr)
        return nullptr;
    // The last item and the terminator after it make a one-item list; an empty list copies as just
    // the terminator.
    return CopyPIDL(GetPointerToLastID(IDList));
}

PItemIDList TLqCommonPIDLManager::StripLastID(PItemIDList IDList) const
{
    uint16_t count = 0;
    PItemIDList last = nullptr;
    return StripLastID(IDList, count, last);
}

PItemIDList TLqCommonPIDLManager::StripLastID(PItemIDList IDList, uint16_t& LastCB,
                                              PItemIDList& LastID) const
{
    LastCB = 0;
    LastID = nullptr;
    // Null and empty lists are returned as they are, with LastCB 0 and LastID null.
    if (IDList == nullptr || ends_list(bytes_of(IDList)))
        return IDList;
    LastID = GetPointerToLastID(IDList);
    LastCB = count_at(bytes_of(LastID));
    // The list is shortened in place; writing LastCB back at LastID restores it.
    set_count_at(bytes_of(LastID), 0);
    return IDList;
}

bool TLqCommonPIDLManager::EqualPIDL(PItemIDList A, PItemIDList B) const
{
    if (A == nullptr || B == nullptr)
        return false;
    const size_t size = PIDLSize(A);
    // Sizes are compared first so memcmp never reads past the shorter list.
    return size == PIDLSize(B) && std::memcmp(A, B, size) == 0;
}

bool TLqCommonPIDLManager::IsSubPIDL(PItemIDList FullPIDL, PItemIDList SubPIDL) const
{
    if (FullPIDL == nullptr || SubPIDL == nullptr)
        return false;
    const int items = IDCount(SubPIDL);
    // A Sub with more items than Full cannot be its prefix. For Full A B C and Sub A B, Full is
    // cut after B and compared as A B.
    if (IDCount(FullPIDL) < items)
        return false;
    // FullPIDL is cut after as many items as SubPIDL has, compared, and mended.
    uint8_t* cut = bytes_of(FullPIDL);
    for (int i = 0; i < items; ++i)
        cut += count_at(cut);
    const uint16_t saved = count_at(cut);
    set_count_at(cut, 0);
    const bool equal = EqualPIDL(FullPIDL, SubPIDL);
    set_count_at(cut, saved);
    return equal;
}

bool TLqCommonPIDLManager::BindToParent(PItemIDList /*AbsolutePIDL*/,
                                        fw::TInterfacePtr<IShellFolder>& Folder) const
{
    // Binding is not done here: the folder is cleared and the call fails.
    Folder.reset();
    return false;
}

void TLqCommonPIDLManager::ParsePIDL(PItemIDList AbsolutePIDL, TLqCommonPIDLList* PIDLList,
                                     bool AllAbsolutePIDLs) const
{
    if (PIDLList == nullptr || AbsolutePIDL == nullptr)
        return;
    uint8_t* const start = bytes_of(AbsolutePIDL);
    // For A B C, AllAbsolutePIDLs adds A, A B and A B C; otherwise A, B and C on their own.
    for (uint8_t* item = start; !ends_list(item);) {
        uint8_t* const next = item + count_at(item);
        // Cut right after this item for the copy, and mend at once.
        const uint16_t saved = count_at(next);
        set_count_at(next, 0);
        PIDLList->CopyAdd(list_at(AllAbsolutePIDLs ? start : item));
        set_count_at(next, saved);
        item = next;
    }
}

void TLqCommonPIDLManager::FreePIDL(PItemIDList IDList) const
{
    m_malloc->Free(IDList);
}

void TLqCommonPIDLManager::FreeAndNilPIDL(PItemIDList& IDList) const
{
    // The reference is cleared before the block goes, so it never holds a freed pointer.
    const PItemIDList doomed = IDList;
    IDList = nullptr;
    FreePIDL(doomed);
}

void TLqCommonPIDLManager::FreeOLEStr(char16_t* Str) const
{
    m_malloc->Free(Str);
}

char16_t* TLqCommonPIDLManager::AllocStrGlobal(const QString& Text) const
{
    // One more unit than the text for the terminating zero, which utf16() supplies.
    const size_t units = static_cast<size_t>(Text.size()) + 1;
    auto* copy = static_cast<char16_t*>(m_malloc->Alloc(units * sizeof(char16_t)));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, Text.utf16(), units * sizeof(char16_t));
    return copy;
}

PItemIDList TLqCommonPIDLManager::StringToPIDL(const std::string& PIDLStr) const
{
    if (PIDLStr.empty())
        return nullptr;
    // The bytes are taken as they are, without a check or an added terminator, so the string must
    // carry its own ending.
    auto* list = static_cast<uint8_t*>(m_malloc->Alloc(PIDLStr.size()));
    if (list == nullptr)
        return nullptr;
    std::memcpy(list, PIDLStr.data(), PIDLStr.size());
    return list_at(list);
}

void TLqCommonPIDLManager::SaveToStream(fw::TStream* Stream, PItemIDList IDList) const
{
    // A null list writes size 0 and no bytes, which LoadFromStream reads back as null.
    const auto size = static_cast<int32_t>(PIDLSize(IDList));
    uint8_t header[4] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                         static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
    Stream->WriteBuffer(header, 4);
    if (size > 0)
        Stream->WriteBuffer(IDList, size);
}

PItemIDList TLqCommonPIDLManager::LoadFromStream(fw::TStream* Stream) const
{
    if (Stream == nullptr)
        return nullptr;
    uint8_t header[4] = {};
    Stream->ReadBuffer(header, 4);
    const int32_t size = platform::load_le_i32(header);
    if (size <= 0)
        return nullptr;
    const int64_t stream_size = Stream->Size();
    const int64_t position = Stream->Position();
    // The size is checked against the bytes left before allocating, so a huge stored size fails
    // without a huge block.
    if (stream_size >= 0 && position >= 0 && size > stream_size - position)
        throw fw::EReadError(QStringLiteral("Stream read error"));
    auto* list = static_cast<uint8_t*>(m_malloc->Alloc(static_cast<size_t>(size)));
    if (list == nullptr)
        throw fw::EOutOfMemory(QStringLiteral("Out of memory"));
    try {
        Stream->ReadBuffer(list, size);
    } catch (...) {
        // The block is not yet returned, so a failed read frees it here.
        m_malloc->Free(list);
        throw;
    }
    // Every walk over the list trusts its counts: they must end within the block.
    if (!IsWellFormedPIDL(list, static_cast<size_t>(size))) {
        m_malloc->Free(list);
        throw fw::EReadError(QStringLiteral("Stream read error"));
    }
    return list_at(list);
}

}
