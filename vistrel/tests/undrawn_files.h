// Drawing files that the viewer reads whole but of which it draws nothing, as other
// programs write them: DXF hatches and dimensions, IGES trimmed surfaces and a solid as
// a boundary representation.
#ifndef VISTREL_TESTS_UNDRAWN_FILES_H
#define VISTREL_TESTS_UNDRAWN_FILES_H

#include "drawing_files.h"
#include "test_support/iges_writer.h"

#include <cstdint>
#include <string>

namespace undrawn_files {

using drawing_files::dxf;
using drawing_files::Groups;
using drawing_files::line;
using drawing_files::section;
using drawing_files::operator+;
using iges_writer::de;
using iges_writer::Entity;
using iges_writer::IgesFile;

// A solid HATCH of a square as AutoCAD 2018 writes it: a boundary of four edges.
inline Groups acad_hatch(const std::string& handle, double x, double y, double side)
{
    Groups hatch = {{0, "HATCH"}, {5, handle},        {330, "1F"},  {100, "AcDbEntity"},
                    {8, "0"},     {100, "AcDbHatch"}, {10, "0.0"},  {20, "0.0"},
                    {30, "0.0"},  {210, "0.0"},       {220, "0.0"}, {230, "1.0"},
                    {2, "SOLID"}, {70, "1"},          {71, "0"},    {91, "1"},
                    {92, "1"},    {93, "4"}};
    const double corners[5][2] = {
        {x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
    for (int edge = 0; edge < 4; ++edge)
        hatch = hatch + Groups{{72, "1"},
                               {10, std::to_string(corners[edge][0])},
                               {20, std::to_string(corners[edge][1])},
                               {11, std::to_string(corners[edge + 1][0])},
                               {21, std::to_string(corners[edge + 1][1])}};
    return hatch + Groups{{97, "0"}, {75, "0"}, {76, "1"}, {98, "0"}};
}

// A linear DIMENSION whose picture is the anonymous block *D1, with that block.
inline std::string acad_dimension()
{
    return dxf({section("BLOCKS", Groups{{0, "BLOCK"},
                                         {8, "0"},
                                         {2, "*D1"},
                                         {70, "1"},
                                         {10, "0.0"},
                                         {20, "0.0"},
                                         {3, "*D1"}} +
                                      line("0", 0, 0, 50, 0) + Groups{{0, "ENDBLK"}, {8, "0"}}),
                section("ENTITIES", {{0, "DIMENSION"},
                                     {8, "0"},
                                     {2, "*D1"},
                                     {10, "50.0"},
                                     {20, "10.0"},
                                     {70, "32"},
                                     {13, "0.0"},
                                     {23, "0.0"},
                                     {14, "50.0"},
                                     {24, "0.0"}})});
}

// Status of an entry that only its parent converts (physically dependent).
constexpr int32_t kDependent = 10000;

// A bilinear rational B-spline patch over the unit square at height z, scaled by size.
inline Entity bspline_patch(double size, int32_t status)
{
    const std::string s = std::to_string(size);
    return {128,
            "1,1,1,1,0,0,1,0,0,0,0,1,1,0,0,1,1,1,1,1,1,0,0,0," + s + ",0,0,0," + s + ",0," + s +
                "," + s + ",0,0,1,0,1;",
            0,
            0,
            0,
            0,
            status};
}

// A trimmed surface on that patch, bounded by a curve on it whose model-space curve is
// a composite of four lines: as CAD programs export a face.
inline IgesFile trimmed_patch()
{
    IgesFile file;
    const auto at = [](size_t index) { return std::to_string(de(index)); };
    file.entities = {
        {144, at(1) + ",1,0," + at(2) + ";"},
        bspline_patch(10, kDependent),
        {142, "1," + at(1) + ",0," + at(3) + ",1;", 0, 0, 0, 0, kDependent},
        {102, "4," + at(4) + "," + at(5) + "," + at(6) + "," + at(7) + ";", 0, 0, 0, 0, kDependent},
        {110, "0,0,0,10,0,0;", 0, 0, 0, 0, kDependent},
        {110, "10,0,0,10,10,0;", 0, 0, 0, 0, kDependent},
        {110, "10,10,0,0,10,0;", 0, 0, 0, 0, kDependent},
        {110, "0,10,0,0,0,0;", 0, 0, 0, 0, kDependent}};
    return file;
}

// A solid as a boundary representation: the shell of one face on the patch, its loop of
// one edge between two vertices, and the edge's curve.
inline IgesFile brep_solid()
{
    IgesFile file;
    const auto at = [](size_t index) { return std::to_string(de(index)); };
    file.entities = {
        {186, at(1) + ",1,0;"},
        {514, "1," + at(2) + ",1;", 0, 0, 0, 0, kDependent, 1},
        {510, at(3) + ",1,1," + at(4) + ";", 0, 0, 0, 0, kDependent, 1},
        bspline_patch(10, kDependent),
        {508, "1,0," + at(5) + ",1,1,0;", 0, 0, 0, 0, kDependent, 1},
        {504, "1," + at(6) + "," + at(7) + ",1," + at(7) + ",2;", 0, 0, 0, 0, kDependent, 1},
        {110, "0,0,0,10,0,0;", 0, 0, 0, 0, kDependent},
        {502, "2,0,0,0,10,0,0;", 0, 0, 0, 0, kDependent, 1}};
    return file;
}

}

#endif
