// make_samples FOLDER: writes the drawings the viewer opens by default into the folder
// (made when missing): DXF files of several versions and writers, the same drawing as
// ASCII and binary DXF, a drawing of blocks placed singly and in an array, an IGES
// file, and part files named with revisions with their reports. Every file comes from
// the project's own writers, the same bytes on every run.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "dxf_generator.h"
#include "halvern/drawing.h"
#include "halvern/dxf_reader.h"
#include "halvern/dxf_writer.h"
#include "test_support/iges_writer.h"
#include "osmark/memory.h"
#include "part_file_samples.h"
#include "part_file_writer.h"

namespace {

namespace fs = std::filesystem;

// kPi drives the bolt-hole angles in the IGES flange and the bulge angle in the bracket; it is
// written out in full so every run computes the same coordinates.
constexpr double kPi = 3.141592653589793;

// ---- DXF text as an R12 program writes it ---------------------------------------------------

class DxfText {
public:
    // Writes one group as a code line and a value line, each ended by CR LF. "%3d" right-aligns
    // the code in three characters, so code 8 becomes "  8" and code 10 becomes " 10".
    void group(int code, std::string_view value)
    {
        char text[8];
        std::snprintf(text, sizeof text, "%3d", code);
        m_text.append(text).append("\r\n").append(value).append("\r\n");
    }
    void integer(int code, long value) { group(code, std::to_string(value)); }
    // Reals always carry six decimals, so a radius of 6 is written as 6.000000; the fixed format
    // keeps the bytes the same on every run.
    void real(int code, double value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.6f", value);
        group(code, text);
    }
    // Writes a 2D point as three coordinate groups, with Y and Z on the X code plus 10 and plus
    // 20. For example, point(11, ...) gives groups 11, 21 and 31, and Z is always 0.
    void point(int code, double x, double y)
    {
        real(code, x);
        real(code + 10, y);
        real(code + 20, 0.0);
    }
    // Every entity starts with its type on group 0 and its layer name on group 8, so the helpers
    // below only append their own groups after this call.
    void entity(std::string_view kind, std::string_view layer)
    {
        group(0, kind);
        group(8, layer);
    }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

// One entry of the LAYER table, holding the layer name and the colour number that is written on
// group 62.
struct Layer {
    const char* name;
    int colour;
};

// The header holds only the version string AC1009 and the drawing extents, from the origin to
// (max_x, max_y). The callers pass extents that enclose everything they draw.
void header(DxfText& dxf, double max_x, double max_y)
{
    dxf.group(0, "SECTION");
    dxf.group(2, "HEADER");
    dxf.group(9, "$ACADVER");
    dxf.group(1, "AC1009");
    dxf.group(9, "$EXTMIN");
    dxf.point(10, 0.0, 0.0);
    dxf.group(9, "$EXTMAX");
    dxf.point(10, max_x, max_y);
    dxf.group(0, "ENDSEC");
}

// The LTYPE table is written before the LAYER table because every layer names CONTINUOUS on group
// 6. Group 70 after each table name is the entry count: 1 for the single line type, and the number
// of layers for the layer table.
void tables(DxfText& dxf, const std::vector<Layer>& layers)
{
    dxf.group(0, "SECTION");
    dxf.group(2, "TABLES");
    dxf.group(0, "TABLE");
    dxf.group(2, "LTYPE");
    dxf.integer(70, 1);
    dxf.group(0, "LTYPE");
    dxf.group(2, "CONTINUOUS");
    dxf.integer(70, 0);
    dxf.group(3, "Solid line");
    // Group 72 is the alignment code 65 ('A'), 73 says the pattern has no dash elements, and 40
    // gives a total pattern length of 0. Together they describe a solid line.
    dxf.integer(72, 65);
    dxf.integer(73, 0);
    dxf.real(40, 0.0);
    dxf.group(0, "ENDTAB");
    dxf.group(0, "TABLE");
    dxf.group(2, "LAYER");
    dxf.integer(70, static_cast<long>(layers.size()));
    for (const Layer& layer : layers) {
        dxf.group(0, "LAYER");
        dxf.group(2, layer.name);
        dxf.integer(70, 0);
        dxf.integer(62, layer.colour);
        dxf.group(6, "CONTINUOUS");
    }
    dxf.group(0, "ENDTAB");
    dxf.group(0, "ENDSEC");
}

void line(DxfText& dxf, const char* layer, double x1, double y1, double x2, double y2)
{
    dxf.entity("LINE", layer);
    dxf.point(10, x1, y1);
    dxf.point(11, x2, y2);
}

void circle(DxfText& dxf, const char* layer, double x, double y, double radius)
{
    dxf.entity("CIRCLE", layer);
    dxf.point(10, x, y);
    dxf.real(40, radius);
}

void arc(DxfText& dxf, const char* layer, double x, double y, double radius, double start,
         double end)
{
    dxf.entity("ARC", layer);
    dxf.point(10, x, y);
    dxf.real(40, radius);
    dxf.real(50, start);
    dxf.real(51, end);
}

void text(DxfText& dxf, const char* layer, double x, double y, double height, const char* value)
{
    dxf.entity("TEXT", layer);
    dxf.point(10, x, y);
    dxf.real(40, height);
    dxf.group(1, value);
}

struct Vertex {
    double x;
    double y;
    double bulge = 0.0;
};

// A closed POLYLINE with its VERTEX run.
void polyline(DxfText& dxf, const char* layer, const std::vector<Vertex>& vertices)
{
    // Group 66 = 1 says that vertices follow, and 70 = 1 marks the polyline closed, so the last
    // vertex joins the first without being repeated. The group 10 point at the origin is only the
    // placeholder the POLYLINE header carries.
    dxf.entity("POLYLINE", layer);
    dxf.integer(66, 1);
    dxf.point(10, 0.0, 0.0);
    dxf.integer(70, 1);
    for (const Vertex& vertex : vertices) {
        dxf.entity("VERTEX", layer);
        dxf.point(10, vertex.x, vertex.y);
        // A bulge is written only when it is nonzero, because a missing 42 group reads as a
        // straight segment. The bulge shapes the segment that starts at this vertex.
        if (vertex.bulge != 0.0)
            dxf.real(42, vertex.bulge);
    }
    dxf.entity("SEQEND", layer);
}

// Placement of a block. The scale applies equally to X, Y and Z, and rotation is in degrees. More
// than one column or row makes a rectangular array with the given spacings.
struct Insert {
    const char* block;
    double x;
    double y;
    double scale = 1.0;
    double rotation = 0.0;
    int columns = 1;
    int rows = 1;
    double column_spacing = 0.0;
    double row_spacing = 0.0;
};

void insert(DxfText& dxf, const char* layer, const Insert& placed)
{
    dxf.entity("INSERT", layer);
    dxf.group(2, placed.block);
    dxf.point(10, placed.x, placed.y);
    dxf.real(41, placed.scale);
    dxf.real(42, placed.scale);
    dxf.real(43, placed.scale);
    // Rotation 0 and a 1 x 1 array are left out, which keeps a plain placement to its block name,
    // position and scales.
    if (placed.rotation != 0.0)
        dxf.real(50, placed.rotation);
    if (placed.columns > 1 || placed.rows > 1) {
        dxf.integer(70, placed.columns);
        dxf.integer(71, placed.rows);
        dxf.real(44, placed.column_spacing);
        dxf.real(45, placed.row_spacing);
    }
}

// Block definitions go on layer 0 with their base point at the origin. The name is written both as
// group 2 and as group 3.
void begin_block(DxfText& dxf, const char* name)
{
    dxf.entity("BLOCK", "0");
    dxf.group(2, name);
    dxf.integer(70, 0);
    dxf.point(10, 0.0, 0.0);
    dxf.group(3, name);
}

void end_block(DxfText& dxf)
{
    dxf.entity("ENDBLK", "0");
}

void begin_section(DxfText& dxf, const char* name)
{
    dxf.group(0, "SECTION");
    dxf.group(2, name);
}

// Closes the section that is still open (ENTITIES in both drawings) and then ends the file. It
// must therefore follow a begin_section that has no ENDSEC of its own.
void end_file(DxfText& dxf)
{
    dxf.group(0, "ENDSEC");
    dxf.group(0, "EOF");
}

// A bracket: a bulged outline, holes, a slot, a label, centre lines on the
// construction layer and a point.
std::string bracket_r12()
{
    DxfText dxf;
    header(dxf, 140.0, 80.0);
    tables(dxf, {{"0", 7}, {"OUTLINE", 7}, {"HOLES", 1}, {"TEXT", 3}, {"Construction", 8}});
    // The BLOCKS section is opened and closed empty because the bracket places no blocks.
    begin_section(dxf, "BLOCKS");
    dxf.group(0, "ENDSEC");
    begin_section(dxf, "ENTITIES");
    // tan(22.5 degrees): a quarter circle from (140, 60) to (120, 80).
    polyline(dxf, "OUTLINE",
             {{0, 0}, {140, 0}, {140, 60, std::tan(kPi / 8)}, {120, 80}, {20, 80}, {0, 60}});
    // Two bolt holes of radius 6 and a centre bore of radius 15 at (70, 45), the point where the
    // two construction lines below cross.
    circle(dxf, "HOLES", 25, 25, 6);
    circle(dxf, "HOLES", 115, 25, 6);
    circle(dxf, "HOLES", 70, 45, 15);
    // The slot is two straight sides 10 apart, joined by half circles of radius 5. Arcs run
    // counter-clockwise, so 90 to 270 is the left end and 270 to 90 is the right end, passing
    // through 0 degrees.
    line(dxf, "HOLES", 50, 10, 90, 10);
    line(dxf, "HOLES", 50, 20, 90, 20);
    arc(dxf, "HOLES", 50, 15, 5, 90, 270);
    arc(dxf, "HOLES", 90, 15, 5, 270, 90);
    text(dxf, "TEXT", 22, 66, 5, "BRACKET B");
    line(dxf, "Construction", 50, 45, 90, 45);
    line(dxf, "Construction", 70, 25, 70, 65);
    dxf.entity("POINT", "Construction");
    dxf.point(10, 70, 45);
    end_file(dxf);
    return dxf.text();
}

// A panel with a hole block placed as a 6 x 3 array, and a foot block (which places
// the hole block twice) placed turned and scaled.
std::string panel_blocks_array()
{
    DxfText dxf;
    // Extents of 130 in Y leave room above the 120-high outline for the title. The title sits at
    // 124 and its height of 5 reaches 129.
    header(dxf, 220.0, 130.0);
    tables(dxf, {{"0", 7}, {"OUTLINE", 7}, {"HOLES", 1}, {"FEET", 5}, {"TEXT", 3}});
    begin_section(dxf, "BLOCKS");
    begin_block(dxf, "HOLE");
    circle(dxf, "HOLES", 0, 0, 4);
    line(dxf, "HOLES", -6, 0, 6, 0);
    line(dxf, "HOLES", 0, -6, 0, 6);
    end_block(dxf);
    begin_block(dxf, "FOOT");
    polyline(dxf, "FEET", {{-10, -5}, {10, -5}, {10, 5}, {-10, 5}});
    // The foot's two holes are the HOLE block at half size, so one block definition places
    // another. HOLE is therefore defined before FOOT.
    insert(dxf, "FEET", {"HOLE", -5, 0, 0.5});
    insert(dxf, "FEET", {"HOLE", 5, 0, 0.5});
    end_block(dxf);
    dxf.group(0, "ENDSEC");
    begin_section(dxf, "ENTITIES");
    polyline(dxf, "OUTLINE", {{0, 0}, {220, 0}, {220, 120}, {0, 120}});
    // HOLE is placed as 6 columns and 3 rows from (30, 25), with 32 between columns and 30 between
    // rows. The last column lies at 30 + 5 x 32 = 190 and the top row at 25 + 2 x 30 = 85, both
    // inside the 220 x 120 outline.
    insert(dxf, "0", {"HOLE", 30, 25, 1.0, 0.0, 6, 3, 32, 30});
    // Scaled 1.5 and turned 90 degrees, the foot's 20 x 10 outline becomes 15 wide and 30 tall
    // around (200, 100). That is X 192.5 to 207.5 and Y 85 to 115. The second foot keeps the
    // default scale and rotation.
    insert(dxf, "0", {"FOOT", 200, 100, 1.5, 90.0});
    insert(dxf, "0", {"FOOT", 25, 108});
    text(dxf, "TEXT", 60, 124, 5, "PANEL 6 X 3");
    end_file(dxf);
    return dxf.text();
}

// ---- IGES -----------------------------------------------------------------------------------

std::string number(double value)
{
    // IGES parameters carry four decimals, so 45 cos 60 degrees is written as 22.5000.
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// A flange: outer and inner circle, six bolt holes, a keyway as a polyline and two
// centre lines on level 2.
std::string flange_iges()
{
    iges_writer::IgesFile file;
    file.start = "Flange made by the viewer's sample generator.";
    // Builds an IGES type 100 arc: Z displacement 0, then the centre, then the start and end
    // points. Start and end both lie at (x + radius, y), which makes the arc a full circle.
    const auto full_circle = [](double x, double y, double radius) {
        return iges_writer::Entity{100, "0," + number(x) + "," + number(y) + "," +
                                            number(x + radius) + "," + number(y) + "," +
                                            number(x + radius) + "," + number(y) + ";"};
    };
    file.entities.push_back(full_circle(0, 0, 60));
    file.entities.push_back(full_circle(0, 0, 25));
    // Six bolt holes are placed every 60 degrees on a circle of radius 45. Hole 1, at angle pi/3,
    // has its centre at (22.5000, 38.9711).
    for (int hole = 0; hole < 6; ++hole) {
        const double angle = hole * kPi / 3;
        auto entity = full_circle(45 * std::cos(angle), 45 * std::sin(angle), 5);
        entity.colour = 2;
        file.entities.push_back(entity);
    }
    // A type 106 entity, form 1, holding 4 XY points at a common Z of 0. The points (-4, 24.6779)
    // and (4, 24.6779) lie on the inner circle of radius 25, since sqrt(25 x 25 - 4 x 4) =
    // sqrt(609) = 24.6779. From there the keyway rises to y = 29 with a width of 8.
    file.entities.push_back({106, "1,4,0,-4,24.6779,-4,29,4,29,4,24.6779;"});
    // Type 110 lines are given as start and end points with Z. Each runs 65 from the centre, which
    // is 5 past the outer circle.
    iges_writer::Entity across{110, "-65,0,0,65,0,0;", 2};
    iges_writer::Entity upwards{110, "0,-65,0,0,65,0;", 2};
    // Both centre lines get colour 3, which keeps them apart from the bolt holes in colour 2.
    across.colour = upwards.colour = 3;
    file.entities.push_back(across);
    file.entities.push_back(upwards);
    return iges_writer::write_iges(file);
}

// ---- Part reports --------------------------------------------------------------------------

constexpr const char* kBracketReport = "PART REPORT\r\n"
                                       "UNITS : MM\r\n"
                                       "JOB ID : J-1044\r\n"
                                       "MATERIAL DENSITY : 7,85\r\n"
                                       "PART AREA : 9386.2\r\n"
                                       "HOLES AREA : 1132.4\r\n"
                                       "TOTAL AREA : 10518.6\r\n"
                                       "PART WEIGHT : 0.221\r\n"
                                       "HOLES WEIGHT : 0.027\r\n"
                                       "TOTAL WEIGHT : 0.248\r\n"
                                       "RECTANGLE WEIGHT : 0.264\r\n"
                                       "#BEGIN_MACHINE_DATA\r\n"
                                       "MACHINE : Punch 5000\r\n"
                                       "NUMBER OF TOOLS : 4\r\n"
                                       "TOTAL HITS : 86\r\n"
                                       "TOTAL NIBBLING HITS : 40\r\n"
                                       "TOTAL SLOW NIBBLING HITS : 12\r\n"
                                       "TOTAL FAST NIBBLING HITS : 28\r\n"
                                       "TIME - MOVEMENT : 14,2\r\n"
                                       "TIME - HITS : 21,5\r\n"
                                       "TIME - TOTAL : 35,7\r\n"
                                       "#END_MACHINE_DATA\r\n"
                                       "#BEGIN_MACHINE_DATA\r\n"
                                       "MACHINE : Laser L3\r\n"
                                       "LASER TOTAL PIERCES : 5\r\n"
                                       "LASER TOTAL CUTTING LENGTH : 612,4\r\n"
                                       "TIME - LASER PIERCES : 2,5\r\n"
                                       "TIME - LASER CUTTING : 18,4\r\n"
                                       "TIME - TOTAL : 20,9\r\n"
                                       "#END_MACHINE_DATA\r\n";

// The bracket report above mixes comma and point decimals, for example punch TIME - TOTAL 35,7 =
// 14,2 + 21,5 and TOTAL AREA 10518.6 = 9386.2 + 1132.4. This inch report uses points only and has
// no heading line and no holes lines.
constexpr const char* kHingeReport = "UNITS : INCHES\r\n"
                                     "JOB ID : NONE\r\n"
                                     "MATERIAL DENSITY : 0.0975\r\n"
                                     "PART AREA : 14.6\r\n"
                                     "TOTAL AREA : 15.1\r\n"
                                     "PART WEIGHT : 0.21\r\n"
                                     "TOTAL WEIGHT : 0.22\r\n"
                                     "#BEGIN_MACHINE_DATA\r\n"
                                     "MACHINE : Router R2\r\n"
                                     "ROUTING TOTAL CUTTING LENGTH : 38.5\r\n"
                                     "TIME - ROUTING CUTTING : 6.1\r\n"
                                     "TIME - TOTAL : 6.1\r\n"
                                     "#END_MACHINE_DATA\r\n";

// ---- Writing -------------------------------------------------------------------------------

bool write_bytes(const fs::path& path, const void* bytes, size_t size)
{
    // Binary mode writes the CR LF line ends of the DXF and report text byte for byte.
    std::ofstream file(path, std::ios::binary);
    file.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    // The stream state is checked once, after the write, so a failed open and a failed write both
    // print the message and return false.
    if (!file) {
        std::fprintf(stderr, "make_samples: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s (%zu bytes)\n", path.c_str(), size);
    return true;
}

bool write_text(const fs::path& path, const std::string& text)
{
    return write_bytes(path, text.data(), text.size());
}

// The drawing read back by Halvern and written by its DXF writer in the given dialect.
bool rewrite_dxf(const std::string& source, const fs::path& path, int32_t version)
{
    // The record is zero-initialised, set up by NewDXFDrawing and given a memory pool before the
    // reader fills it.
    DXFDrawingRec drawing{};
    NewDXFDrawing(&drawing);
    drawing.dxf_Pool = CreatePool(8192, 4096);
    // The writer runs only when the read returned 0, and the version number is passed unchanged to
    // WriteDXFVersion. FreeDXFDrawing runs before the result is tested, so the drawing is released
    // on failure as well.
    bool written = ReadADXFFileMem(source.data(), static_cast<uint32_t>(source.size()), nullptr,
                                   &drawing, 1) == 0 &&
                   WriteDXFVersion(path.c_str(), &drawing, version) == 0;
    FreeDXFDrawing(&drawing);
    if (!written) {
        std::fprintf(stderr, "make_samples: cannot write %s\n", path.c_str());
        return false;
    }
    // The size is taken from the file on disk, because the writer writes straight to the path
    // instead of returning bytes.
    std::printf("%s (%ju bytes)\n", path.c_str(), static_cast<uintmax_t>(fs::file_size(path)));
    return true;
}

bool write_generated_dxf(const fs::path& path, dxf_bench::DxfForm form)
{
    // Enough entities to fill a few sheets with every kind the generator makes.
    constexpr uint64_t kEntities = 240;
    dxf_bench::DxfContents contents;
    // make_dxf builds the whole file in memory in the requested form, and its bytes are written
    // without change.
    const std::string bytes = dxf_bench::make_dxf(form, uint64_t{1} << 40, contents, kEntities);
    return write_text(path, bytes);
}

bool write_part(const fs::path& path, const kzv::Part& part)
{
    const std::vector<uint8_t> bytes = kzv::write_part(part);
    return write_bytes(path, bytes.data(), bytes.size());
}

}

int main(int argc, char** argv)
{
    // Exactly one argument, the folder, is required; anything else prints the usage and exits with
    // status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_samples FOLDER\n");
        return 2;
    }
    const fs::path folder(argv[1]);
    std::error_code error;
    // Errors from create_directories go into error and are not checked. An existing folder is
    // accepted, and a folder that cannot be made shows up as the first failed write.
    fs::create_directories(folder, error);

    // The bracket text is built once because three files come from it: the R12 original and two
    // rewrites through the Halvern reader and writer.
    const std::string bracket = bracket_r12();
    // The && chain stops at the first failed write, so the files after it are not written and main
    // returns 1.
    const bool written =
        write_text(folder / "bracket_r12.dxf", bracket) &&
        rewrite_dxf(bracket, folder / "bracket_minimal.dxf", 0) &&
        rewrite_dxf(bracket, folder / "bracket_2004.dxf", 2005) &&
        write_text(folder / "panel_blocks_array.dxf", panel_blocks_array()) &&
        write_generated_dxf(folder / "sheets_2000.dxf", dxf_bench::DxfForm::Ascii) &&
        write_generated_dxf(folder / "sheets_2000_binary.dxf", dxf_bench::DxfForm::Binary16) &&
        write_text(folder / "flange.igs", flange_iges()) &&
        write_part(folder / "BRACKET(B).KZV", kzv::plate(kzv::Version{15, 20, 0})) &&
        write_text(folder / "BRACKET(B).gr", kBracketReport) &&
        write_part(folder / "HINGE(2).KZV", kzv::blocks_part()) &&
        write_text(folder / "HINGE(2).gr", kHingeReport);
    return written ? 0 : 1;
}
