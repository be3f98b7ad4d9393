/*
 * Keeps a list of item ID lists that it owns, each copied in or loaded through its own manager,
 * which also frees them. CopyAdd and CloneList add copies, Clear frees the entries unless sharing
 * is on, and FindPIDL matches by bytes. A saved list is a little-endian 32-bit count followed by
 * each list in the manager's own stream form.
 */
#include "listview/common/pidl_list.h"

#include "framework/sysutils.h"
#include "platform/internal/byte_cursor.h"

#include <array>

namespace vistrel::listview {

TLqCommonPIDLList::TLqCommonPIDLList() : m_local_pidl_mgr(std::make_unique<TLqCommonPIDLManager>())
{
}

TLqCommonPIDLList::~TLqCommonPIDLList()
{
    m_destroying = true;
    // The base destructor no longer reaches this class's Clear.
    Clear();
}

void TLqCommonPIDLList::Clear()
{
    // With sharing on, entries are dropped from the list without being freed.
    if (!m_share_pidls) {
        for (int i = 0; i < Count(); ++i)
            m_local_pidl_mgr->FreePIDL(Items(i));
    }
    fw::TList::Clear();
}

int TLqCommonPIDLList::CopyAdd(PItemIDList IDList)
{
    return Add(m_local_pidl_mgr->CopyPIDL(IDList));
}

void TLqCommonPIDLList::CloneList(TLqCommonPIDLList* PIDLList)
{
    // Cloning itself would free its own entries in Clear before copying them, so that case is
    // refused.
    if (PIDLList == nullptr || PIDLList == this)
        return;
    Clear();
    for (int i = 0; i < PIDLList->Count(); ++i)
        CopyAdd(PIDLList->Items(i));
}

int TLqCommonPIDLList::FindPIDL(PItemIDList TestPIDL) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_local_pidl_mgr->EqualPIDL(Items(i), TestPIDL))
            return i;
    }
    // -1 when no entry has the same bytes; otherwise the first match's index.
    return -1;
}

bool TLqCommonPIDLList::LoadFromStream(fw::TStream* Stream)
{
    try {
        std::array<uint8_t, 4> header{};
        Stream->ReadBuffer(header.data(), 4);
        const int32_t count = platform::load_le_i32(header.data());
        if (count < 0)
            return false;
        // Every list takes at least its 4-byte size in the stream.
        const int64_t size = Stream->Size();
        const int64_t position = Stream->Position();
        // Each list takes at least 4 bytes, so a count needing more than is left cannot be real:
        // count 100 with 200 bytes left needs 400 and fails before any allocation. The 64-bit
        // product cannot overflow, and an unknown (negative) size or position skips the check.
        if (size >= 0 && position >= 0 && int64_t{count} * 4 > size - position)
            return false;
        // Loaded entries are appended to what the list already holds; a stored size of zero or
        // less gives a null entry.
        for (int32_t i = 0; i < count; ++i) {
            const PItemIDList list = m_local_pidl_mgr->LoadFromStream(Stream);
            try {
                Add(list);
            } catch (...) {
                m_local_pidl_mgr->FreePIDL(list);
                throw;
            }
        }
        return true;
    } catch (const std::exception&) {
        // Entries read before the failure stay in the list.
        return false;
    }
}

bool TLqCommonPIDLList::SaveToStream(fw::TStream* Stream)
{
    try {
        // The count goes out byte by byte, lowest first, to match the little-endian read.
        const auto count = static_cast<uint32_t>(Count());
        const std::array<uint8_t, 4> header{
            static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
            static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
        Stream->WriteBuffer(header.data(), 4);
        for (int i = 0; i < Count(); ++i)
            m_local_pidl_mgr->SaveToStream(Stream, Items(i));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}
