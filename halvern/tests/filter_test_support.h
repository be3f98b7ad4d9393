// Files and folders for the DXF filter's tests: DXF text built from entities, a folder
// whose "tmp" is the temporary folder the filter uses, and reading a result back.
#ifndef HALVERN_TESTS_FILTER_TEST_SUPPORT_H
#define HALVERN_TESTS_FILTER_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "halvern/halvern.h"
#include "osmark/variables.h"
#include "test_support/files.h"
#include "test_support/temp_folder.h"

namespace filter_test {

// One group as a DXF file has it: the code line, then the value line.
inline std::string group(int code, const std::string& value)
{
    return std::to_string(code) + "\n" + value + "\n";
}

inline std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

inline std::string line(double x1, double y1, double x2, double y2, const std::string& layer = "0")
{
    return group(0, "LINE") + group(8, layer) + group(10, number(x1)) + group(20, number(y1)) +
           group(30, "0") + group(11, number(x2)) + group(21, number(y2)) + group(31, "0");
}

inline std::string point(double x, double y, const std::string& layer = "0")
{
    return group(0, "POINT") + group(8, layer) + group(10, number(x)) + group(20, number(y)) +
           group(30, "0");
}

inline std::string circle(double x, double y, double radius)
{
    return group(0, "CIRCLE") + group(8, "0") + group(10, number(x)) + group(20, number(y)) +
           group(30, "0") + group(40, number(radius));
}

inline std::string insert(const std::string& block, double x, double y)
{
    return group(0, "INSERT") + group(8, "0") + group(2, block) + group(10, number(x)) +
           group(20, number(y)) + group(30, "0");
}

// A block definition with its members.
inline std::string block(const std::string& name, const std::string& members)
{
    return group(0, "BLOCK") + group(8, "0") + group(2, name) + group(70, "0") + group(10, "0") +
           group(20, "0") + group(30, "0") + group(3, name) + members + group(0, "ENDBLK") +
           group(8, "0");
}

// A whole file: a LAYER table, the BLOCKS section when blocks is not empty, the
// ENTITIES and EOF.
inline std::string dxf(const std::string& entities, const std::string& blocks = "")
{
    std::string text = group(0, "SECTION") + group(2, "TABLES") + group(0, "TABLE") +
                       group(2, "LAYER") + group(70, "1") + group(0, "LAYER") + group(2, "0") +
                       group(70, "0") + group(62, "7") + group(6, "CONTINUOUS") +
                       group(0, "ENDTAB") + group(0, "ENDSEC");
    if (!blocks.empty())
        text += group(0, "SECTION") + group(2, "BLOCKS") + blocks + group(0, "ENDSEC");
    return text + group(0, "SECTION") + group(2, "ENTITIES") + entities + group(0, "ENDSEC") +
           group(0, "EOF");
}

// ---- Files as AutoCAD 2018 writes them -------------------------------------------------
// Codes right-aligned in three columns, CR LF line ends, handles (5) and owners (330),
// subclass markers (100), the block records of model and paper space and an OBJECTS
// section with the root dictionary.

inline std::string acad_group(int code, const std::string& value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%3d", code);
    return std::string(text) + "\r\n" + value + "\r\n";
}

// An entity of model space (owner 1F) with its common groups.
inline std::string acad_entity(const char* name, const char* handle, const char* subclass,
                               const std::string& layer = "0")
{
    return acad_group(0, name) + acad_group(5, handle) + acad_group(330, "1F") +
           acad_group(100, "AcDbEntity") + acad_group(8, layer) + acad_group(100, subclass);
}

inline std::string acad_line(const char* handle, double x1, double y1, double x2, double y2,
                             const std::string& layer = "0")
{
    return acad_entity("LINE", handle, "AcDbLine", layer) + acad_group(10, number(x1)) +
           acad_group(20, number(y1)) + acad_group(30, "0.0") + acad_group(11, number(x2)) +
           acad_group(21, number(y2)) + acad_group(31, "0.0");
}

// An ARC counter-clockwise from start to end (degrees).
inline std::string acad_arc(const char* handle, double cx, double cy, double radius, double start,
                            double end, const std::string& layer = "0")
{
    return acad_entity("ARC", handle, "AcDbCircle", layer) + acad_group(10, number(cx)) +
           acad_group(20, number(cy)) + acad_group(30, "0.0") + acad_group(40, number(radius)) +
           acad_group(100, "AcDbArc") + acad_group(50, number(start)) + acad_group(51, number(end));
}

// A LAYER table record; flags 1 freezes the layer, a negative colour switches it off.
inline std::string acad_layer(const char* handle, const std::string& name, int flags, int colour)
{
    return acad_group(0, "LAYER") + acad_group(5, handle) + acad_group(330, "2") +
           acad_group(100, "AcDbSymbolTableRecord") + acad_group(100, "AcDbLayerTableRecord") +
           acad_group(2, name) + acad_group(70, std::to_string(flags)) +
           acad_group(62, std::to_string(colour)) + acad_group(6, "Continuous") +
           acad_group(370, "-3") + acad_group(390, "F");
}

inline std::string hex(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// A polyface mesh (POLYLINE 70 64) as AutoCAD writes it: its location vertices (VERTEX
// 70 192), then its face records (VERTEX 70 128, corners 71 to 74 counted from 1, a
// negative corner hiding the edge that starts there), then SEQEND; handles from handle
// on.
inline std::string acad_polyface(int handle, const std::string& layer,
                                 const std::vector<std::vector<double>>& vertices,
                                 const std::vector<std::vector<int>>& faces)
{
    const auto g = acad_group;
    const std::string owner = hex(handle);
    std::string text = g(0, "POLYLINE") + g(5, owner) + g(330, "1F") + g(100, "AcDbEntity") +
                       g(8, layer) + g(100, "AcDbPolyFaceMesh") + g(66, "1") + g(10, "0.0") +
                       g(20, "0.0") + g(30, "0.0") + g(70, "64") +
                       g(71, std::to_string(vertices.size())) + g(72, std::to_string(faces.size()));
    const auto head = [&](const char* subclass) {
        return g(0, "VERTEX") + g(5, hex(++handle)) + g(330, owner) + g(100, "AcDbEntity") +
               g(8, layer) + g(100, subclass);
    };
    for (const auto& v : vertices)
        text += head("AcDbVertex") + g(100, "AcDbPolyFaceMeshVertex") + g(10, number(v[0])) +
                g(20, number(v[1])) + g(30, number(v.size() > 2 ? v[2] : 0.0)) + g(70, "192");
    for (const auto& face : faces) {
        text += head("AcDbFaceRecord") + g(10, "0.0") + g(20, "0.0") + g(30, "0.0") + g(70, "128");
        for (size_t i = 0; i < face.size(); ++i)
            text += g(71 + static_cast<int>(i), std::to_string(face[i]));
    }
    return text + g(0, "SEQEND") + g(5, hex(++handle)) + g(330, owner) + g(100, "AcDbEntity") +
           g(8, layer);
}

// A polyface mesh on layer "MESH" of two faces: a square from (10, 10) at height 0 and a
// square from (40, 10) at height 2 whose last edge is hidden; 12 handles from handle on.
inline std::string acad_two_face_mesh(int handle)
{
    return acad_polyface(handle, "MESH",
                         {{10, 10, 0},
                          {30, 10, 0},
                          {30, 30, 0},
                          {10, 30, 0},
                          {40, 10, 2},
                          {60, 10, 2},
                          {60, 30, 2},
                          {40, 30, 2}},
                         {{1, 2, 3, 4}, {5, 6, 7, -8}});
}

// A polygon mesh (POLYLINE 70 16) of m rows of n vertices, stored row by row (VERTEX
// 70 64), as AutoCAD writes it; handles from handle on.
inline std::string acad_polygon_mesh(int handle, const std::string& layer, int m, int n,
                                     const std::vector<std::vector<double>>& vertices)
{
    const auto g = acad_group;
    const std::string owner = hex(handle);
    std::string text = g(0, "POLYLINE") + g(5, owner) + g(330, "1F") + g(100, "AcDbEntity") +
                       g(8, layer) + g(100, "AcDbPolygonMesh") + g(66, "1") + g(10, "0.0") +
                       g(20, "0.0") + g(30, "0.0") + g(70, "16") + g(71, std::to_string(m)) +
                       g(72, std::to_string(n));
    for (const auto& v : vertices)
        text += g(0, "VERTEX") + g(5, hex(++handle)) + g(330, owner) + g(100, "AcDbEntity") +
                g(8, layer) + g(100, "AcDbVertex") + g(100, "AcDbPolygonMeshVertex") +
                g(10, number(v[0])) + g(20, number(v[1])) + g(30, number(v[2])) + g(70, "64");
    return text + g(0, "SEQEND") + g(5, hex(++handle)) + g(330, owner) + g(100, "AcDbEntity") +
           g(8, layer);
}

// The file of the entities; layers: LAYER records (acad_layer) beside layer "0".
inline std::string acad_dxf(const std::string& entities, const std::string& layers = "")
{
    const auto g = acad_group;
    std::string text = g(0, "SECTION") + g(2, "HEADER") + g(9, "$ACADVER") + g(1, "AC1032") +
                       g(9, "$HANDSEED") + g(5, "FFFF") + g(9, "$INSUNITS") + g(70, "4") +
                       g(0, "ENDSEC");
    text += g(0, "SECTION") + g(2, "CLASSES") + g(0, "ENDSEC");
    text += g(0, "SECTION") + g(2, "TABLES");
    text += g(0, "TABLE") + g(2, "LTYPE") + g(5, "5") + g(330, "0") + g(100, "AcDbSymbolTable") +
            g(70, "1") + g(0, "LTYPE") + g(5, "14") + g(330, "5") +
            g(100, "AcDbSymbolTableRecord") + g(100, "AcDbLinetypeTableRecord") +
            g(2, "Continuous") + g(70, "0") + g(3, "Solid line") + g(72, "65") + g(73, "0") +
            g(40, "0.0") + g(0, "ENDTAB");
    text += g(0, "TABLE") + g(2, "LAYER") + g(5, "2") + g(330, "0") + g(100, "AcDbSymbolTable") +
            g(70, "1") + g(0, "LAYER") + g(5, "10") + g(330, "2") +
            g(100, "AcDbSymbolTableRecord") + g(100, "AcDbLayerTableRecord") + g(2, "0") +
            g(70, "0") + g(62, "7") + g(6, "Continuous") + g(370, "-3") + g(390, "F") + layers +
            g(0, "ENDTAB");
    text += g(0, "TABLE") + g(2, "BLOCK_RECORD") + g(5, "1") + g(330, "0") +
            g(100, "AcDbSymbolTable") + g(70, "2");
    for (const auto& [handle, name] : {std::pair{"1F", "*Model_Space"}, {"1B", "*Paper_Space"}})
        text += g(0, "BLOCK_RECORD") + g(5, handle) + g(330, "1") +
                g(100, "AcDbSymbolTableRecord") + g(100, "AcDbBlockTableRecord") + g(2, name) +
                g(340, "0") + g(70, "0") + g(280, "1") + g(281, "0");
    text += g(0, "ENDTAB") + g(0, "ENDSEC");
    text += g(0, "SECTION") + g(2, "BLOCKS");
    for (const auto& [begin, end, owner, name] :
         {std::tuple{"20", "21", "1F", "*Model_Space"}, {"1C", "1D", "1B", "*Paper_Space"}})
        text += g(0, "BLOCK") + g(5, begin) + g(330, owner) + g(100, "AcDbEntity") + g(8, "0") +
                g(100, "AcDbBlockBegin") + g(2, name) + g(70, "0") + g(10, "0.0") + g(20, "0.0") +
                g(30, "0.0") + g(3, name) + g(1, "") + g(0, "ENDBLK") + g(5, end) + g(330, owner) +
                g(100, "AcDbEntity") + g(8, "0") + g(100, "AcDbBlockEnd");
    text += g(0, "ENDSEC");
    text += g(0, "SECTION") + g(2, "ENTITIES") + entities + g(0, "ENDSEC");
    text += g(0, "SECTION") + g(2, "OBJECTS") + g(0, "DICTIONARY") + g(5, "C") + g(330, "0") +
            g(100, "AcDbDictionary") + g(281, "1") + g(3, "ACAD_GROUP") + g(350, "D") +
            g(0, "DICTIONARY") + g(5, "D") + g(102, "{ACAD_REACTORS") + g(330, "C") + g(102, "}") +
            g(330, "C") + g(100, "AcDbDictionary") + g(281, "1") + g(0, "ENDSEC");
    return text + g(0, "EOF");
}

// The groups of DXF text, each its code and its value (codes trimmed, values as they
// stand).
inline std::vector<std::pair<int, std::string>> groups_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string one = text.substr(at, end - at);
        if (!one.empty() && one.back() == '\r')
            one.pop_back();
        lines.push_back(one);
        at = end + 1;
    }
    std::vector<std::pair<int, std::string>> groups;
    for (size_t i = 0; i + 1 < lines.size(); i += 2)
        groups.emplace_back(std::stoi(lines[i]), lines[i + 1]);
    return groups;
}

// Whether the groups of part stand, one after another, among the groups of whole.
inline bool holds_groups(const std::string& whole, const std::string& part)
{
    const auto all = groups_of(whole);
    const auto wanted = groups_of(part);
    return std::search(all.begin(), all.end(), wanted.begin(), wanted.end()) != all.end();
}

// A test folder whose "tmp" folder is the filter's temporary folder while it lives.
class FilterFolder : public test_support::TempFolder {
public:
    FilterFolder()
    {
        test_support::make_folders(path("tmp"));
        EXPECT_NE(SetVar("TMP", path("tmp").c_str(), -1, 0), 0);
    }
    ~FilterFolder() { DeleteVar("TMP", 0); }

    // The names in the temporary folder.
    std::vector<std::string> temporary_files() const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(path("tmp"), error))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

// A drawing read from a file, released at the end of the test.
struct ReadBack {
    DXFDrawingRec drawing{};
    int32_t result = 0;

    explicit ReadBack(const std::string& file)
    {
        NewDXFDrawing(&drawing);
        result = ReadDXF(file.c_str(), &drawing);
    }
    ~ReadBack() { FreeDXFDrawing(&drawing); }
    ReadBack(const ReadBack&) = delete;
    ReadBack& operator=(const ReadBack&) = delete;

    // The top-level items, excluded ones left out.
    std::vector<ItemRec*> items() const
    {
        std::vector<ItemRec*> out;
        for (int32_t i = 0; i < drawing.dxf_ItemBuffer.ib_N; ++i) {
            ItemRec* item = drawing.dxf_ItemBuffer.ib_Items[i];
            if ((item->it_Header.ih_Flags & DXFItemExcluded) == 0)
                out.push_back(item);
        }
        return out;
    }
    std::vector<ItemRec*> items_of(int32_t type) const
    {
        std::vector<ItemRec*> out;
        for (ItemRec* item : items()) {
            if (item->it_Header.ih_ItemType == type)
                out.push_back(item);
        }
        return out;
    }
};

// A tag list under construction.
struct Tags {
    std::vector<TagItem> items;

    Tags& add(Tag tag, uintptr_t data)
    {
        items.push_back(TagItem{tag, data});
        return *this;
    }
    template <typename T>
    Tags& add(Tag tag, const T* data)
    {
        return add(tag, reinterpret_cast<uintptr_t>(data));
    }
    const TagItem* get()
    {
        items.push_back(TagItem{TagEnd, 0});
        return items.data();
    }
};

}

#endif
