// The viewer's sample drawings open with the project's readers, each with what it was
// made to show.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "halvern/drawing.h"
#include "halvern/dxf_reader.h"
#include "halvern/extents.h"
#include "halvern/iges.h"
#include "osmark/memory.h"
#include "trennic/geometry.h"

namespace samples_tests {

namespace {

namespace fs = std::filesystem;

// Upper-cases a copy, so the extension checks match ".dxf", ".Dxf" and ".DXF" alike.
std::string upper(std::string text)
{
    // The cast to unsigned char keeps std::toupper defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// What one load reports: the reader's status (-1 until a reader runs), the number of top-level
// items, the largest array and the drawing's extents.
struct Loaded {
    int32_t result = -1;
    int32_t items = 0;
    // Starts at 1, so a drawing without INSERT arrays counts as a single placement.
    int32_t largest_array = 1; // placements of the largest INSERT array
    Rectangle2DRec extents{};
};

void measure(DXFDrawingRec& drawing, Loaded& loaded)
{
    loaded.items = drawing.dxf_ItemBuffer.ib_N;
    for (int32_t index = 0; index < drawing.dxf_ItemBuffer.ib_N; ++index) {
        const ItemRec* item = drawing.dxf_ItemBuffer.ib_Items[index];
        // Only inserts of array kind 1 count as arrays; their placements are rows times columns,
        // so 3 rows by 6 columns give the 18 that the panel sample expects.
        if (item->it_Header.ih_ItemType == DXFItemInsert && item->it_Insert.in_ArrayKind == 1)
            loaded.largest_array = std::max(loaded.largest_array,
                                            item->it_Insert.in_Rows * item->it_Insert.in_Columns);
    }
    // The extents are read from dxf_DrwgSize only after CalcDXFDrawingSize has filled it.
    CalcDXFDrawingSize(&drawing);
    loaded.extents = drawing.dxf_DrwgSize;
}

Loaded load(const fs::path& path)
{
    Loaded loaded;
    const std::string extension = upper(path.extension().string());
    // .KZV part files go through the geometry reader, and its drawing is measured before the
    // geometry is freed.
    if (extension == ".KZV") {
        QXGeometryRec geometry;
        QX_NewGeometry(&geometry);
        loaded.result = QX_LoadGeometry(path.c_str(), &geometry);
        measure(geometry.kz_Drawing, loaded);
        QX_FreeGeometry(&geometry);
        return loaded;
    }
    DXFDrawingRec drawing{};
    NewDXFDrawing(&drawing);
    // The DXF and IGES path gives the drawing a pool before reading; any extension other than .IGS
    // is read as DXF.
    drawing.dxf_Pool = CreatePool(8192, 4096);
    loaded.result = extension == ".IGS" ? ReadIGES(path.c_str(), &drawing)
                                        : ReadDXFNoWarnings(path.c_str(), &drawing);
    measure(drawing, loaded);
    FreeDXFDrawing(&drawing);
    return loaded;
}

TEST(Samples, EveryDrawingOpensWithWhatItShows)
{
    // The least number of top-level items of the samples made by make_samples; part
    // files from make_kzv need only open.
    const std::map<std::string, int32_t> least_items{
        {"bracket_r12.dxf", 12},  {"bracket_minimal.dxf", 12},
        {"bracket_2004.dxf", 12}, {"panel_blocks_array.dxf", 5},
        {"sheets_2000.dxf", 200}, {"sheets_2000_binary.dxf", 200},
        {"flange.igs", 11},
    };
    int drawings = 0;
    // Only .DXF, .IGS and .KZV files in the samples folder are loaded; other files are skipped and
    // not counted.
    for (const fs::directory_entry& entry : fs::directory_iterator(TARVEK_SAMPLES_DIR)) {
        const std::string extension = upper(entry.path().extension().string());
        if (extension != ".DXF" && extension != ".IGS" && extension != ".KZV")
            continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++drawings;
        const Loaded loaded = load(entry.path());
        EXPECT_EQ(loaded.result, 0);
        EXPECT_GT(loaded.items, 0);
        EXPECT_LT(loaded.extents.min.x, loaded.extents.max.x);
        EXPECT_LT(loaded.extents.min.y, loaded.extents.max.y);
        if (const auto least = least_items.find(name); least != least_items.end()) {
            EXPECT_GE(loaded.items, least->second);
        }
        if (name == "panel_blocks_array.dxf") {
            EXPECT_EQ(loaded.largest_array, 18);
        }
    }
    // At least 18 drawings must be found, so an empty or wrong folder fails instead of passing
    // with nothing checked.
    EXPECT_GE(drawings, 18);
}

}

}
