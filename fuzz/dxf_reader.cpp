// Fuzz target of the DXF drawing reader (its memory entry point), with the items it
// made walked afterwards so that block references and placements are exercised too.
//
// The reader answers 0, -1 when memory ran out (what was read stays) or -25 when
// nothing of the input is DXF (an image, an empty file, junk): then the drawing is as
// it was. Whatever it answers, the drawing it leaves holds together: counts within
// their arrays, every entry and item there, ids handed out by the drawing, and block
// references that name a BLOCK item or none.
//
// External references in an input name files relative to the current directory: the
// target runs in an empty folder of its own, so they find nothing (or each other's
// names), and requesters answer at once instead of writing to standard error.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "halvern/halvern.h"
#include "osmark/directories.h"
#include "osmark/errors.h"
#include "osmark/testing.h"

#include "fuzz_check.h"

namespace {

// Arrayed INSERTs may place a block a billion times; the walk stops long before.
constexpr uint64_t kMostVisits = 100000;

int32_t visit(ItemRec*, ItemRec* item, void* user)
{
    uint64_t& visits = *static_cast<uint64_t*>(user);
    FuzzCheck(item->it_Header.ih_ItemType >= DXFItemBlock &&
              item->it_Header.ih_ItemType <= DXFItemComposite);
    return ++visits < kMostVisits ? DXFStepContinue : DXFStepStop;
}

bool is_empty(const DXFDrawingRec& drawing)
{
    return drawing.dxf_LineTypeTable.lt_N == 0 && drawing.dxf_LayerTable.lt_N == 0 &&
           drawing.dxf_BlockIdentifierBuffer.bib_N == 0 && drawing.dxf_ItemBuffer.ib_N == 0 &&
           drawing.dxf_BlockItemBuffer.ib_N == 0 && drawing.dxf_LastID == 0;
}

// Count and array of a table: the entries there, each with its name.
template <typename Entry>
void check_table(int32_t count, int32_t max, Entry* const* entries)
{
    FuzzCheck(count >= 0 && count <= max && (count == 0 || entries != nullptr));
    for (int32_t i = 0; i < count; ++i)
        FuzzCheck(entries[i] != nullptr && entries[i]->ld_Name != nullptr);
}

bool is_block_at(const DXFDrawingRec& drawing, int32_t index)
{
    const ItemBufferRec& blocks = drawing.dxf_BlockItemBuffer;
    return index >= 0 && index < blocks.ib_N &&
           blocks.ib_Items[index]->it_Header.ih_ItemType == DXFItemBlock;
}

void check_items(const DXFDrawingRec& drawing, const ItemBufferRec& buffer)
{
    FuzzCheck(buffer.ib_N >= 0 && buffer.ib_N <= buffer.ib_Max &&
              (buffer.ib_N == 0 || buffer.ib_Items != nullptr));
    for (int32_t i = 0; i < buffer.ib_N; ++i) {
        const ItemRec* item = buffer.ib_Items[i];
        FuzzCheck(item != nullptr);
        const ItemHeaderRec& header = item->it_Header;
        FuzzCheck(header.ih_ItemType >= DXFItemBlock && header.ih_ItemType <= DXFItemComposite);
        FuzzCheck(header.ih_ID != 0 && header.ih_ID <= drawing.dxf_LastID);
        FuzzCheck(header.ih_NumComments >= 0 &&
                  (header.ih_NumComments == 0 || header.ih_Comments != nullptr));
        if (header.ih_ItemType == DXFItemInsert)
            FuzzCheck(item->it_Insert.in_BlockIndex == -1 ||
                      is_block_at(drawing, item->it_Insert.in_BlockIndex));
    }
}

void check_drawing(const DXFDrawingRec& drawing)
{
    check_table(drawing.dxf_LineTypeTable.lt_N, drawing.dxf_LineTypeTable.lt_Max,
                drawing.dxf_LineTypeTable.lt_LineTypes);
    check_table(drawing.dxf_LayerTable.lt_N, drawing.dxf_LayerTable.lt_Max,
                drawing.dxf_LayerTable.lt_Layers);
    check_items(drawing, drawing.dxf_BlockItemBuffer);
    const BlockIdentifierBufferRec& identifiers = drawing.dxf_BlockIdentifierBuffer;
    FuzzCheck(identifiers.bib_N >= 0 && identifiers.bib_N <= identifiers.bib_Max &&
              (identifiers.bib_N == 0 || identifiers.bib_Blocks != nullptr));
    for (int32_t i = 0; i < identifiers.bib_N; ++i) {
        const BlockIdentifierRec* identifier = identifiers.bib_Blocks[i];
        FuzzCheck(identifier != nullptr && identifier->bi_Name != nullptr);
        FuzzCheck(identifier->bi_BlockData == -1 || is_block_at(drawing, identifier->bi_BlockData));
    }
    check_items(drawing, drawing.dxf_ItemBuffer);
}

bool set_up()
{
    osmark_testing_script_requester(0);
    std::error_code error;
    const auto folder = std::filesystem::temp_directory_path(error) /
                        ("dxf_reader_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder, error);
    if (!error && CurrentDir(folder.c_str()) != 1)
        std::abort();
    return true;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = set_up();
    static_cast<void>(ready);
    if (size > (1u << 22))
        return 0;
    DXFDrawingRec drawing;
    NewDXFDrawing(&drawing);
    const int32_t result = ReadADXFFileMem(data, static_cast<uint32_t>(size), nullptr, &drawing, 1);
    FuzzCheck(result == 0 || result == IoErrNoMemory || result == IoErrObjectInvalid);
    if (result == IoErrObjectInvalid)
        FuzzCheck(is_empty(drawing));
    check_drawing(drawing);
    uint64_t visited = 0;
    StepDXFDrawing(&drawing, DXFWalkAll, visit, &visited);
    FreeDXFDrawing(&drawing);
    return 0;
}
