// The drawing object: loading each kind of file, bounds and padding, layer and block
// lists, switching item types and layers, moving the drawing, and releasing the record.

#include "units/vector_object.h"

#include "drawing_files.h"
#include "part_file_writer.h"
#include "test_support/temp_folder.h"

#include "framework/classes.h"
#include "framework/sysutils.h"

#include "halvern/drawing.h"
#include "halvern/extents.h"
#include "trennic/geometry.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vector_object_tests {

using namespace vistrel;
using namespace drawing_files;
using test_support::TempFile;
using test_support::TempFolder;

namespace {

// Wraps a std::string as a QString, so that paths from the temporary files can be passed to the
// Load_* calls.
QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Copies each string of the list into a vector, in list order, so that a whole layer list can be
// checked with one EXPECT_EQ; the list must not be null.
std::vector<std::string> names(const fw::TStrings* list)
{
    std::vector<std::string> result;
    for (int i = 0; i < list->Count(); ++i)
        result.push_back(list->Strings(i).toStdString());
    return result;
}

// Casts each item of BlockList to TDxfBlock and takes its Name, in list order, so every item is
// expected to be a block.
std::vector<std::string> block_names(const Tqxp_VectorObject& object)
{
    std::vector<std::string> result;
    for (int i = 0; i < object.BlockList()->Count(); ++i)
        result.push_back(static_cast<TDxfBlock*>(object.BlockList()->Items(i))->Name);
    return result;
}

// Searches the drawing's layer table linearly with strcmp, so the match is exact and
// case-sensitive; that is what tells "Walls" and "WALLS" apart. The first match wins, and a name
// that is not in the table gives nullptr.
const LayerDataRec* layer_named(const Tqxp_VectorObject& object, const char* name)
{
    const LayerTableRec& table = object.pInternal()->dxf_LayerTable;
    for (int32_t i = 0; i < table.lt_N; ++i)
        if (std::strcmp(table.lt_Layers[i]->ld_Name, name) == 0)
            return table.lt_Layers[i];
    return nullptr;
}

// A layer that is not in the table reports false, the same as a layer that is on, so an
// expectation of false also passes for an absent name.
bool is_off(const Tqxp_VectorObject& object, const char* name)
{
    const LayerDataRec* layer = layer_named(object, name);
    return layer != nullptr && (layer->ld_Flags & DXFLayerOff) != 0;
}

// Compares all four corners of the window within 1e-12, which absorbs rounding in the computed
// padding.
void expect_window(const Rectangle2DRec& window, double x1, double y1, double x2, double y2)
{
    EXPECT_NEAR(window.min.x, x1, 1e-12);
    EXPECT_NEAR(window.min.y, y1, 1e-12);
    EXPECT_NEAR(window.max.x, x2, 1e-12);
    EXPECT_NEAR(window.max.y, y2, 1e-12);
}

// Layers "Walls" (marked off by its negative colour), "WALLS" and "Doors"; blocks whose
// names the viewer keeps to itself and two it lists.
std::string layered_drawing()
{
    // Builds five BLOCK...ENDBLK runs, each holding one line on layer "0" from (0,0) to (1,1). The
    // upper- and lower-case forms of the nest-tooling name test whether block filtering is
    // case-sensitive.
    Groups blocks;
    for (const char* name : {"QX_NEST_TOOLING", "DOOR", "QX_NEST_CLAMPS",
                             "A_QX_RMT_CREATED_SHEET_2", "qx_nest_tooling"}) {
        blocks = blocks + Groups{{0, "BLOCK"}, {8, "0"},  {2, name}, {70, "0"},
                                 {10, "0"},    {20, "0"}, {3, name}} +
                 line("0", 0, 0, 1, 1) + Groups{{0, "ENDBLK"}};
    }
    // The table declares three layers. The ENTITIES section holds one line on each layer and an
    // INSERT of DOOR at (30,5), so the top-level lines reach from (0,0) to (100,50).
    return dxf({
        section("TABLES", {{0, "TABLE"},
                           {2, "LAYER"},
                           {70, "3"},
                           {0, "LAYER"},
                           {2, "Walls"},
                           {70, "0"},
                           {62, "-3"},
                           {6, "CONTINUOUS"},
                           {0, "LAYER"},
                           {2, "WALLS"},
                           {70, "0"},
                           {62, "1"},
                           {6, "CONTINUOUS"},
                           {0, "LAYER"},
                           {2, "Doors"},
                           {70, "0"},
                           {62, "5"},
                           {6, "CONTINUOUS"},
                           {0, "ENDTAB"}}),
        section("BLOCKS", blocks),
        section("ENTITIES",
                line("Walls", 0, 0, 100, 50) + line("WALLS", 10, 10, 20, 20) +
                    line("Doors", 5, 5, 6, 6) +
                    Groups{{0, "INSERT"}, {8, "Doors"}, {2, "DOOR"}, {10, "30"}, {20, "5"}}),
    });
}

}

// The record is there from construction, and pInternal points into GeoStruct's kz_Drawing, so both
// accessors reach the same drawing.
TEST(VectorObject, CreatedEmptyWithADrawingRecord)
{
    Tqxp_VectorObject object;
    EXPECT_TRUE(object.HasDrawing());
    EXPECT_EQ(object.pInternal(), &object.GeoStruct()->kz_Drawing);
    EXPECT_EQ(object.VectorType(), vtNone);
    EXPECT_EQ(object.FileUnits(), qxUnitsUnknown);
    EXPECT_FALSE(object.Loaded());
    EXPECT_TRUE(object.Rulers());
    EXPECT_TRUE(object.ShowText());
    EXPECT_FALSE(object.ZeroAxis());
    EXPECT_FALSE(object.Tooling());
    EXPECT_EQ(object.NumLayers(), 0);
    EXPECT_EQ(object.XML(), nullptr);
    EXPECT_EQ(object.PlyList(), nullptr);
}

// Extents leave points and texts out, unless there is nothing else; the window grows by
// (extent + 1) / 100 at each end, so a drawing of one point still gets a window 0.02 wide.
TEST(VectorObject, BoundsAndPaddedWindow)
{
    // Each case is written to its own DXF file and loaded into a fresh object, and the bounds
    // found at load are compared with the expected rectangle.
    const struct {
        const char* what;
        Groups entities;
        TFloatRect bounds;
    } cases[] = {
        {"one line", line("0", 0, 0, 100, 50), {0, 0, 100, 50}},
        {"all at one point", line("0", 3, 4, 3, 4) + line("0", 3, 4, 3, 4), {3, 4, 3, 4}},
        {"point and text far away",
         line("0", -10, -20, 10, 20) + Groups{{0, "POINT"},
                                              {8, "0"},
                                              {10, "1000"},
                                              {20, "1000"},
                                              {0, "TEXT"},
                                              {8, "0"},
                                              {10, "-500"},
                                              {20, "-500"},
                                              {40, "2.5"},
                                              {1, "Far"}},
         {-10, -20, 10, 20}},
        {"texts and points alone are measured",
         Groups{{0, "TEXT"},
                {8, "0"},
                {10, "150"},
                {20, "150"},
                {40, "24"},
                {1, "HH"},
                {72, "1"},
                {11, "160"},
                {21, "150"},
                {0, "POINT"},
                {8, "0"},
                {10, "100"},
                {20, "120"}},
         {100, 120, 160, 150}},
    };
    // The cases run as separate scopes, so a failing case is named by its SCOPED_TRACE and the
    // objects do not share state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file("drawing.dxf", dxf({section("ENTITIES", c.entities)}));
        Tqxp_VectorObject object;
        ASSERT_TRUE(object.Load_Dxf(q(file.path())));
        EXPECT_EQ(object.VectorType(), vtDxf);
        EXPECT_EQ(object.FileUnits(), qxUnitsUnknown);
        EXPECT_TRUE(object.Loaded());
        const TFloatRect& b = object.Bounds();
        EXPECT_DOUBLE_EQ(b.x1, c.bounds.x1);
        EXPECT_DOUBLE_EQ(b.y1, c.bounds.y1);
        EXPECT_DOUBLE_EQ(b.x2, c.bounds.x2);
        EXPECT_DOUBLE_EQ(b.y2, c.bounds.y2);
        EXPECT_DOUBLE_EQ(object.Width(), b.x2 - b.x1);
        EXPECT_DOUBLE_EQ(object.Height(), b.y2 - b.y1);
        // For the single line from (0,0) to (100,50), dx = 101 * 0.01 = 1.01 and dy = 51 * 0.01 =
        // 0.51, which gives the window (-1.01, -0.51) to (101.01, 50.51). For the case at one
        // point, the window runs from 2.99 to 3.01.
        const double dx = (b.x2 - b.x1 + 1) * 0.01;
        const double dy = (b.y2 - b.y1 + 1) * 0.01;
        expect_window(object.pInternal()->dxf_DrwgSize, b.x1 - dx, b.y1 - dy, b.x2 + dx, b.y2 + dy);
        // Texts are shown again, points stay hidden.
        EXPECT_EQ(object.pInternal()->dxf_ItemFlags[DXFItemText], 0u);
        EXPECT_EQ(object.pInternal()->dxf_ItemFlags[DXFItemPoint], DXF_ITEM_TYPE_HIDDEN);
    }
}

// ShowText is set before the load, and the load then leaves texts hidden; this shows that loading
// consults ShowText.
TEST(VectorObject, TextsStayHiddenWhenTheObjectDoesNotShowThem)
{
    TempFile file("drawing.dxf", dxf({section("ENTITIES", line("0", 0, 0, 1, 1))}));
    Tqxp_VectorObject object;
    object.SetShowText(false);
    ASSERT_TRUE(object.Load_Dxf(q(file.path())));
    EXPECT_EQ(object.pInternal()->dxf_ItemFlags[DXFItemText], DXF_ITEM_TYPE_HIDDEN);
}

// The first three names follow the file's order. ASSERT_GE allows more entries after them, so only
// that prefix is compared.
TEST(VectorObject, LayersAreListedAndAllSwitchedOn)
{
    TempFile file("layers.dxf", layered_drawing());
    Tqxp_VectorObject object;
    ASSERT_TRUE(object.Load_Dxf(q(file.path())));
    const std::vector<std::string> layers = names(object.Layers());
    ASSERT_GE(layers.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(layers.begin(), layers.begin() + 3),
              (std::vector<std::string>{"Walls", "WALLS", "Doors"}));
    // NumLayers is checked to be exactly one fewer than lt_N, the number of table entries.
    EXPECT_EQ(object.NumLayers(), object.pInternal()->dxf_LayerTable.lt_N - 1);
    // The file marks "Walls" off; the viewer shows it.
    EXPECT_FALSE(is_off(object, "Walls"));

    // Namesakes in another case switch together; the default layer 0 never does.
    object.Set_DxfDisplayedLayer("wALLs", false);
    // Switching "wALLs" off turns off both "Walls" and "WALLS", so the layer match ignores case,
    // and "Doors" is left untouched.
    EXPECT_TRUE(is_off(object, "Walls"));
    EXPECT_TRUE(is_off(object, "WALLS"));
    EXPECT_FALSE(is_off(object, "Doors"));
    // A call with an empty name is expected to leave the flag of the entry at index 0 of the table
    // unchanged.
    object.Set_DxfDisplayedLayer("", false);
    EXPECT_EQ(object.pInternal()->dxf_LayerTable.lt_Layers[0]->ld_Flags & DXFLayerOff, 0u);
    // Switching either namesake back on clears the off flag on both of them.
    object.Set_DxfDisplayedLayer("WALLS", true);
    EXPECT_FALSE(is_off(object, "Walls"));
    EXPECT_FALSE(is_off(object, "WALLS"));
}

// Of the five blocks, only DOOR and the lower-case nest-tooling block are expected in the list, in
// file order. The upper-case tooling block, the clamps block and the sheet block are left out.
TEST(VectorObject, BlocksOfTheNestAndTheSheetAreNotListed)
{
    TempFile file("layers.dxf", layered_drawing());
    Tqxp_VectorObject object;
    ASSERT_TRUE(object.Load_Dxf(q(file.path())));
    // The test of the names is case-sensitive.
    EXPECT_EQ(block_names(object), (std::vector<std::string>{"DOOR", "qx_nest_tooling"}));
}

// Item types outside 1..28 must leave every slot of dxf_ItemFlags as it was. The flags are
// snapshotted once into a std::array and compared with the live array after each out-of-range
// call.
TEST(VectorObject, OnlyItemTypesOneToTwentyEightAreSwitched)
{
    Tqxp_VectorObject object;
    DXFDrawingRec* drawing = object.pInternal();
    std::array<uint32_t, DXF_ITEM_TYPE_SLOTS> before;
    std::copy(std::begin(drawing->dxf_ItemFlags), std::end(drawing->dxf_ItemFlags), before.begin());
    // The values 0 and 29 sit just outside each end of the range; 30 and the largest uint32 check
    // that larger values are not used as indexes either.
    for (uint32_t type : {0u, 29u, 30u, 0xFFFFFFFFu}) {
        object.Set_DxfDisplayedItems(type, false);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), std::begin(drawing->dxf_ItemFlags)))
            << type;
    }
    // At both ends of the range, hiding a type sets its slot to DXF_ITEM_TYPE_HIDDEN and showing
    // it sets the slot back to exactly 0.
    for (uint32_t type : {1u, 28u}) {
        object.Set_DxfDisplayedItems(type, false);
        EXPECT_EQ(drawing->dxf_ItemFlags[type], DXF_ITEM_TYPE_HIDDEN) << type;
        object.Set_DxfDisplayedItems(type, true);
        EXPECT_EQ(drawing->dxf_ItemFlags[type], 0u) << type;
    }
}

// Insertions move with the drawing; the block definitions they place stay.
TEST(VectorObject, TranslateMovesTopLevelItemsOnly)
{
    // The drawing's own extents are recomputed with CalcDXFDrawingSize before and after the move.
    // This way both measurements are taken the same way, and the padded window set at load is not
    // used.
    TempFile file("layers.dxf", layered_drawing());
    Tqxp_VectorObject object;
    ASSERT_TRUE(object.Load_Dxf(q(file.path())));
    const TFloatRect bounds = object.Bounds();
    DXFDrawingRec* drawing = object.pInternal();
    CalcDXFDrawingSize(drawing);
    const Rectangle2DRec extents = drawing->dxf_DrwgSize;
    // This is a reference to the block buffer, so the loop after the move reads the same items
    // again.
    const ItemBufferRec& block_items = drawing->dxf_BlockItemBuffer;
    std::vector<double> block_coordinates;
    // Collects the end x coordinate of every line inside the block definitions; they must come out
    // equal after the move.
    for (int32_t i = 0; i < block_items.ib_N; ++i)
        if (block_items.ib_Items[i]->it_Header.ih_ItemType == DXFItemLine)
            block_coordinates.push_back(block_items.ib_Items[i]->it_Line.ln_End.x);

    // The move is (-50, 7), so every corner of the extents shifts by that amount. For example, a
    // min.x of 0 is expected to become -50.
    object.Dxf_TranslateTo(-50, 7);
    CalcDXFDrawingSize(drawing);
    expect_window(drawing->dxf_DrwgSize, extents.min.x - 50, extents.min.y + 7, extents.max.x - 50,
                  extents.max.y + 7);
    std::vector<double> after;
    for (int32_t i = 0; i < block_items.ib_N; ++i)
        if (block_items.ib_Items[i]->it_Header.ih_ItemType == DXFItemLine)
            after.push_back(block_items.ib_Items[i]->it_Line.ln_End.x);
    EXPECT_EQ(after, block_coordinates);
    // The bounds found at loading stay.
    EXPECT_DOUBLE_EQ(object.Bounds().x1, bounds.x1);
}

// The part file is built in memory by the kzv writer and then written out. It holds two lines that
// span (0,0) to (200,100), plus one text.
TEST(VectorObject, PartFileLoadsInMillimetres)
{
    kzv::Part part;
    part.material.name = "AlMg3";
    part.elements = {kzv::line(0, 0, 200, 0), kzv::line(200, 0, 200, 100),
                     kzv::text(10, 500, 0, 8, "FAR AWAY")};
    const std::vector<uint8_t> bytes = kzv::write_part(part);
    TempFile file("PART.KZV", std::string(bytes.begin(), bytes.end()));
    Tqxp_VectorObject object;
    ASSERT_TRUE(object.Load_Component(q(file.path())));
    EXPECT_EQ(object.VectorType(), vtComponent);
    EXPECT_EQ(object.FileUnits(), qxMM);
    EXPECT_STREQ(object.GeoStruct()->kz_MaterialName, "AlMg3");
    // The maxima stay at 200 and 100, so the text element does not widen the bounds of a part
    // file.
    EXPECT_DOUBLE_EQ(object.Bounds().x2, 200);
    EXPECT_DOUBLE_EQ(object.Bounds().y2, 100);
    // Part files are checked to keep the same relation as DXF files: NumLayers is one fewer than
    // lt_N.
    EXPECT_EQ(object.NumLayers(), object.pInternal()->dxf_LayerTable.lt_N - 1);
}

// Whatever a failed read left in the record (the IGES reader keeps the pool it made
// for a file it then refuses) is released before the next load; the sanitizer's leak
// check shows a record that is set up afresh over it.
TEST(VectorObject, FailedLoadsReportFalseAndLeaveNothingBehind)
{
    // Every failing input is built in one folder. The part file is cut to half its length, and
    // "missing.dxf" is only a path that is never written.
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string good =
        folder.write("good.dxf", dxf({section("ENTITIES", line("A", 0, 0, 4, 2))}));
    std::vector<uint8_t> part_bytes = kzv::write_part(kzv::Part{});
    part_bytes.resize(part_bytes.size() / 2);
    const std::string cut_part =
        folder.write("cut.KZV", std::string(part_bytes.begin(), part_bytes.end()));
    const std::string missing = folder.path("missing.dxf");

    Tqxp_VectorObject object;
    // A valid DXF file given to the IGES and bitmap loaders must fail, as must the cut part file
    // and the missing path, and none of them may set Loaded.
    EXPECT_FALSE(object.Load_Iges(q(good)));
    EXPECT_FALSE(object.Loaded());
    EXPECT_FALSE(object.Load_Component(q(cut_part)));
    EXPECT_FALSE(object.Load_Dxf(q(missing)));
    EXPECT_FALSE(object.Load_Iges(q(good)));
    EXPECT_FALSE(object.Load_Bitmap(q(good)));
    EXPECT_FALSE(object.Loaded());
    // After the run of failures, a correct load must still work and list its layer "A" first.
    ASSERT_TRUE(object.Load_Dxf(q(good)));
    EXPECT_EQ(names(object.Layers()).front(), "A");

    // After a success a failed load keeps Loaded as it was; the next load starts afresh.
    EXPECT_FALSE(object.Load_Iges(q(good)));
    // Loaded stays true after a later failure. Even so, the record is reset: VectorType returns to
    // vtNone and no layers are left.
    EXPECT_TRUE(object.Loaded());
    EXPECT_EQ(object.VectorType(), vtNone);
    EXPECT_EQ(object.NumLayers(), 0);
    EXPECT_FALSE(object.Load_Component(q(cut_part)));
    ASSERT_TRUE(object.Load_Dxf(q(good)));
    EXPECT_FALSE(object.Load_Iges(q(good)));
}

// After ClearGeoStruct the object has no record, and each loader must refuse with false instead of
// creating one.
TEST(VectorObject, NothingLoadsThroughAReleasedRecord)
{
    TempFile file("drawing.dxf", dxf({section("ENTITIES", line("0", 0, 0, 1, 1))}));
    Tqxp_VectorObject object;
    ASSERT_TRUE(object.Load_Dxf(q(file.path())));
    object.ClearGeoStruct();
    EXPECT_FALSE(object.HasDrawing());
    EXPECT_EQ(object.GeoStruct(), nullptr);
    EXPECT_FALSE(object.Load_Dxf(q(file.path())));
    EXPECT_FALSE(object.Load_Component(q(file.path())));
    EXPECT_FALSE(object.Load_Iges(q(file.path())));
    // The rest does nothing without a record.
    object.Set_DxfDisplayedItems(4, true);
    object.Set_DxfDisplayedLayer("0", false);
    object.Set_CustomDrawingColors();
    object.Dxf_GetBounds();
    object.PadDrawing();
    object.AdjustImageBounds(0);
    object.Dxf_TranslateTo(1, 1);
    object.Dxf_ScaleTo(2);
    object.BuildLayerList();
    object.BuildBlockList();
    object.Clear(true);
    EXPECT_FALSE(object.HasDrawing());
}

// FileName keeps only the part after the last '/', so blanks inside the name are kept.
TEST(VectorObject, FileNameKeepsTheNamePart)
{
    Tqxp_VectorObject object;
    object.Set_FileName(QStringLiteral("/some/folder/Part 7.dxf"));
    EXPECT_EQ(object.FileName().toStdString(), "Part 7.dxf");
}

// ---- DWG files through the converter ---------------------------------------------------

namespace {

// A program folder (a fresh one, or a folder of that name in it) with a converter script
// of that name that runs the commands. It keeps its folder and arguments in args.txt
// beside it.
class ConverterFolder {
public:
    // m_folder_path is set from m_folder in the initializer list. This works only because m_folder
    // is declared before m_folder_path and is therefore constructed first.
    ConverterFolder(const std::string& name, const std::string& commands, mode_t mode = 0755,
                    const std::string& sub_folder = "")
        : m_folder_path(sub_folder.empty() ? m_folder.path() : m_folder.path(sub_folder))
    {
        // The script first writes its working folder and each of its arguments, each followed by
        // '|', to args.txt beside itself. Only after that do the given commands run, so args.txt
        // exists even when the commands fail.
        m_script =
            m_folder.write((sub_folder.empty() ? "" : sub_folder + "/") + name,
                           "#!/bin/sh\n"
                           "printf '%s|' \"$(pwd)\" \"$@\" > \"$(dirname \"$0\")/args.txt\"\n" +
                               commands);
        // The mode is applied after writing, so a row can pass 0644 to give a script that cannot
        // be executed.
        chmod(m_script.c_str(), mode);
        // Points the object's converter lookup at this folder. The destructor resets it to an
        // empty QString, so later tests do not find this converter.
        test::SetConverterFolder(q(m_folder_path));
    }
    ~ConverterFolder() { test::SetConverterFolder(QString()); }

    std::string folder() const { return m_folder_path; }
    std::string path(const std::string& relative) const { return m_folder.path(relative); }
    // Returns the whole of args.txt. When the script never ran, the file does not exist, the
    // stream fails, and the result is an empty string.
    std::string arguments() const
    {
        std::ifstream in(m_folder_path + "/args.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    TempFolder m_folder;
    std::string m_folder_path;
    std::string m_script;
};

// VectorTempDir fills its argument, which is where the conversion files are written.
QString data_folder()
{
    QString folder;
    Tqxp_VectorObject::VectorTempDir(folder);
    return folder;
}

// The conversion files in the data folder.
int conversion_files()
{
    // Counts files that match "Tmp-*.Dxf" in that folder. Each DWG test expects 0 after a load,
    // meaning the conversion output has been removed.
    return static_cast<int>(
        QDir(data_folder()).entryList({QStringLiteral("Tmp-*.Dxf")}, QDir::Files).size());
}
}

TEST(VectorObjectDwg, TheConverterGetsInAndOutAndItsFileIsLoaded)
{
    // Both converter names, with and without ".EXE", are expected to be found and run.
    for (const char* name : {"DWG_DXF.EXE", "DWG_DXF"}) {
        SCOPED_TRACE(name);
        TempFolder data;
        const std::string dwg = data.write("in put.dwg", "not really a DWG");
        const std::string drawing =
            data.write("drawing.dxf", dxf({section("ENTITIES", line("Converted", 1, 2, 11, 22))}));
        // The script copies the prepared DXF file to its second argument, which is the output path
        // the object asks for.
        ConverterFolder converter(name, "cp '" + drawing + "' \"$2\"\n");

        // The name obtained here is the one the load then passes as the converter's second
        // argument, as the arguments check shows. The call after the load gives a different name,
        // so it is the load that moves the name on.
        const QString converted = data_folder() + test::NextConversionFileName();
        EXPECT_TRUE(
            converted.contains(QStringLiteral("Tmp-%1-").arg(QCoreApplication::applicationPid())));
        Tqxp_VectorObject object;
        ASSERT_TRUE(object.Load_Dwg(q(dwg)));
        // Started in its own folder; the conversion's file is gone once read.
        EXPECT_EQ(converter.arguments(),
                  converter.folder() + "|" + dwg + "|" + converted.toStdString() + "|");
        EXPECT_FALSE(fw::FileExists(converted));
        EXPECT_EQ(object.VectorType(), vtDxf);
        EXPECT_FALSE(object.LoadStatus().Failed());
        EXPECT_DOUBLE_EQ(object.Bounds().x2, 11);
        EXPECT_EQ(names(object.Layers()).front(), "Converted");
        // The next conversion has a file of its own.
        EXPECT_NE(data_folder() + test::NextConversionFileName(), converted);
    }
}

// The working folder is changed to the data folder, so that "sub/part.dwg" has to be resolved
// against it.
TEST(VectorObjectDwg, ARelativeNameReachesTheConverterWhole)
{
    TempFolder data;
    const std::string dwg = data.write("sub/part.dwg", "not really a DWG");
    const std::string drawing =
        data.write("drawing.dxf", dxf({section("ENTITIES", line("Converted", 1, 2, 11, 22))}));
    ConverterFolder converter("DWG_DXF", "cp '" + drawing + "' \"$2\"\n");
    const QString before = fw::GetCurrentDir();
    ASSERT_TRUE(fw::SetCurrentDir(q(data.path())));
    Tqxp_VectorObject object;
    const bool loaded = object.Load_Dwg(QStringLiteral("sub/part.dwg"));
    // The working folder is restored before the ASSERT, because a failing ASSERT returns at once
    // and would leave the folder changed for later tests.
    fw::SetCurrentDir(before);
    ASSERT_TRUE(loaded);
    // Only the working folder and the first argument are compared. The +2 in the length counts
    // their two '|' separators.
    EXPECT_EQ(converter.arguments().substr(0, converter.folder().size() + dwg.size() + 2),
              converter.folder() + "|" + dwg + "|");
}

// Double quotes and blanks anywhere in the names reach the converter as they are, each
// name one argument. (Backslashes separate folders, as they do in every name the
// viewer is given.)
TEST(VectorObjectDwg, AnyNameReachesTheConverterWhole)
{
    // Each row runs with its own data folder and converter folder, so names cannot clash between
    // rows.
    struct Row {
        const char* written;          // the drawing, in a fresh folder
        const char* given;            // the name given for it there
        const char* converter_folder; // in a fresh folder; "" for the folder itself
    };
    const Row rows[] = {
        {"x\" \"y.dwg", "x\" \"y.dwg", ""},
        {"\"quoted\".dwg", "\"quoted\".dwg", ""},
        {"tab\tand \"\" more\"", "tab\tand \"\" more\"", ""},
        {"sub/a \"b\" c.dwg", "sub\\a \"b\" c.dwg", ""},
        {"plain.dwg", "plain.dwg", "con\"ver ter"},
        {"plain.dwg", "plain.dwg", "ends in \""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.given) + " by " + row.converter_folder);
        TempFolder data;
        const std::string dwg = data.write(row.written, "not really a DWG");
        const std::string drawing =
            data.write("drawing.dxf", dxf({section("ENTITIES", line("Converted", 1, 2, 11, 22))}));
        ConverterFolder converter("DWG_DXF", "cp '" + drawing + "' \"$2\"\n", 0755,
                                  row.converter_folder);
        const QString converted = data_folder() + test::NextConversionFileName();
        Tqxp_VectorObject object;
        // The given name is joined to the folder with a backslash. In the fourth row "sub\\a" also
        // has to reach the file written as "sub/a", because backslashes are read as folder
        // separators.
        EXPECT_TRUE(object.Load_Dwg(q(data.path() + "\\" + row.given)));
        EXPECT_EQ(converter.arguments(),
                  converter.folder() + "|" + dwg + "|" + converted.toStdString() + "|");
        EXPECT_EQ(conversion_files(), 0);
    }
}

// Each row loads "before.dxf" first and then tries the DWG. This checks which fault is reported
// and whether the drawing already loaded survives.
TEST(VectorObjectDwg, AConversionThatGivesNoDrawingSaysWhy)
{
    TempFolder data;
    const std::string dwg = data.write("part.dwg", "not really a DWG");
    const std::string before =
        data.write("before.dxf", dxf({section("ENTITIES", line("Before", 0, 0, 5, 5))}));
    const std::string stale =
        data.write("stale.dxf", dxf({section("ENTITIES", line("Stale", 0, 0, 9, 9))}));

    struct Row {
        const char* name;
        const char* converter;
        std::string commands;
        mode_t mode;
        TLoadFault fault;
        bool kept; // the drawing loaded before stays
    };
    // A script named OTHER.EXE is not found at all, so the fault is NoConverter. A DWG_DXF script
    // with mode 0644 is found but cannot start, so the fault is ConverterFailed.
    const Row rows[] = {
        {"writes nothing", "DWG_DXF.EXE", "exit 3\n", 0755, TLoadFault::NotConverted, true},
        {"no converter", "OTHER.EXE", "exit 0\n", 0755, TLoadFault::NoConverter, true},
        {"cannot start", "DWG_DXF", "exit 0\n", 0644, TLoadFault::ConverterFailed, true},
        // An old file of the name that cannot be removed would be loaded as this one's.
        {"old file stays", "DWG_DXF.EXE", "exit 0\n", 0755, TLoadFault::NotConverted, true},
        {"writes junk", "DWG_DXF", "printf 'junk' > \"$2\"\n", 0755, TLoadFault::NotConverted,
         false},
        {"writes nothing at all", "DWG_DXF", ": > \"$2\"\n", 0755, TLoadFault::NotConverted, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ConverterFolder converter(row.converter, row.commands, row.mode);
        // This is the path the coming conversion will use. It matters only in the "old file stays"
        // row, where a stale copy is placed there first.
        const std::string old_conversion =
            fw::PathToUtf8(data_folder() + test::NextConversionFileName());
        if (std::string(row.name) == "old file stays") {
            // The stale drawing is copied to the conversion's name and made read-only. The row
            // then expects NotConverted and the earlier drawing, not the stale one.
            ASSERT_EQ(std::system(("cp '" + stale + "' '" + old_conversion + "'").c_str()), 0);
            ASSERT_EQ(chmod(old_conversion.c_str(), 0444), 0);
        }
        Tqxp_VectorObject object;
        ASSERT_TRUE(object.Load_Dxf(q(before)));
        EXPECT_FALSE(object.Load_Dwg(q(dwg)));
        EXPECT_EQ(static_cast<int>(object.LoadStatus().Fault), static_cast<int>(row.fault));
        // The rows that write junk or an empty file are not checked for a kept drawing.
        if (row.kept) {
            EXPECT_EQ(object.VectorType(), vtDxf);
            EXPECT_EQ(names(object.Layers()).front(), "Before");
            EXPECT_DOUBLE_EQ(object.Bounds().x2, 5);
        }
        // Write permission is restored and the stale file is removed, so that the count below and
        // the next rows start from no conversion files.
        if (std::string(row.name) == "old file stays") {
            chmod(old_conversion.c_str(), 0644);
            std::remove(old_conversion.c_str());
        }
        EXPECT_EQ(conversion_files(), 0);
    }
}

TEST(VectorObjectDwg, AConversionThatBreaksOffShowsWhatWasRead)
{
    TempFolder data;
    const std::string dwg = data.write("part.dwg", "not really a DWG");
    // The script writes an ENTITIES section with one complete line from (0,0) to (8,4). It then
    // starts a second LINE and stops, with no closing groups after it.
    ConverterFolder converter("DWG_DXF",
                              "printf '  0\\nSECTION\\n  2\\nENTITIES\\n  0\\nLINE\\n"
                              " 10\\n0\\n 20\\n0\\n 11\\n8\\n 21\\n4\\n  0\\nLINE\\n' > \"$2\"\n");
    Tqxp_VectorObject object;
    // The load still counts as a success: the complete line is kept, giving a bounds x2 of 8, and
    // the conversion file is removed as well.
    ASSERT_TRUE(object.Load_Dwg(q(dwg)));
    // The line is one of the conversion, which means nothing to the user.
    EXPECT_EQ(object.LoadStatus(), (TLoadStatus{TLoadFault::Damaged, -25, 0}));
    EXPECT_DOUBLE_EQ(object.Bounds().x2, 8);
    EXPECT_EQ(conversion_files(), 0);
}

// Unlike the converter failures, which keep the earlier drawing, a DWG file that does not exist
// clears the record.
TEST(VectorObjectDwg, AMissingFileClearsTheObject)
{
    TempFolder data;
    const std::string before =
        data.write("before.dxf", dxf({section("ENTITIES", line("Before", 0, 0, 5, 5))}));
    ConverterFolder converter("DWG_DXF.EXE", "touch \"$2\"\n");
    Tqxp_VectorObject object;
    ASSERT_TRUE(object.Load_Dxf(q(before)));
    EXPECT_FALSE(object.Load_Dwg(q(data.path("missing.dwg"))));
    EXPECT_EQ(object.LoadStatus(), (TLoadStatus{TLoadFault::CannotOpen, -12, 0}));
    EXPECT_EQ(object.VectorType(), vtNone);
    EXPECT_EQ(object.NumLayers(), 0);
    // The converter never starts, so args.txt is never written and arguments() returns an empty
    // string.
    EXPECT_EQ(converter.arguments(), ""); // not run
}

}
