// DXF group streams built in tests: memory-backed streams, ASCII and binary writers of
// group lists, and a small reading loop that turns entities into items.
#ifndef HALVERN_TESTS_DXF_TEST_SUPPORT_H
#define HALVERN_TESTS_DXF_TEST_SUPPORT_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dxf/dxf_entity_parser.h"
#include "dxf/dxf_group_reader.h"
#include "halvern/dxf_groups.h"
#include "halvern/halvern.h"
#include "osmark/files.h"
#include "osmark/strings.h"

namespace dxf_test {

// A read-only stream over its own copy of the bytes, as the readers of in-memory
// drawings open one.
class MemoryStream {
public:
    // Members are initialised in declaration order, so m_bytes is moved in before OpenMemory
    // receives its data pointer and size; swapping the two fields would hand OpenMemory a pointer
    // into a string not yet constructed. The stream reads from its own copy, so the caller's
    // string may go away after construction.
    explicit MemoryStream(std::string bytes)
        : m_bytes(std::move(bytes)), m_handle(OpenMemory(m_bytes.data(), m_bytes.size()))
    {
    }
    // The handle is closed here, while m_bytes is still alive: member destructors run after this
    // body, so the buffer outlives the handle that reads from it.
    ~MemoryStream() { Close(m_handle); }
    // A copy would share the handle and close it a second time. With copy and destructor declared,
    // no move operations are generated either, so a stream stays where it was built.
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Callers pass this handle to the reader functions; the stream keeps ownership and closes it
    // itself, so callers must not close it.
    FileHandle* get() { return m_handle; }
    // Bytes not read yet.
    int32_t remaining() const { return m_handle->fh_Count; }

private:
    // Holds the bytes the handle reads; it is not changed after construction, since the handle was
    // given a pointer into it.
    std::string m_bytes;
    // Set once in the constructor and closed in the destructor.
    FileHandle* m_handle;
};

// One code/value pair, with the value kept as text whatever its type; binary() converts it when a
// binary stream is wanted, and read_all() returns groups in this form.
struct Group {
    int32_t code;
    std::string value;
};

// Each group becomes two lines, the code in decimal then the value, each followed by line_end. For
// example {0, "SECTION"} gives "0\nSECTION\n", and passing "\r\n" gives the same stream with CRLF
// endings. An empty list gives an empty string.
inline std::string ascii(const std::vector<Group>& groups, const std::string& line_end = "\n")
{
    std::string text;
    for (const Group& group : groups)
        text += std::to_string(group.code) + line_end + group.value + line_end;
    return text;
}

// Writes the low count bytes of value, least significant first: value 0x1234 with count 2 appends
// 0x34 then 0x12. Bytes above count are dropped, so callers cast to the wanted width first.
inline void append_little_endian(std::string& bytes, uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Binary streams begin with this text; binary() copies it together with its terminating NUL.
inline const char kSentinel[] = "AutoCAD Binary DXF\r\n\x1a";

// Whether code holds a binary chunk: hex text in ASCII files, a length byte and the
// bytes in binary ones.
inline bool is_chunk_code(int32_t code)
{
    // binary() checks this before looking at the value type, so chunk codes never reach its type
    // switch.
    return (code >= 310 && code <= 319) || code == 1004;
}

// The sentinel and the groups in binary form, as files from R13 on are written; width
// is 1 or 2 bytes per code (one-byte codes from 255 up follow the byte 255 as a 16-bit
// integer). Values are given as text and written in the binary form of their code's
// type: reals 8 bytes, integers 2, 4 or 8, booleans one byte, strings up to a NUL and
// chunks (hex text) as a length byte and their bytes.
inline std::string binary(const std::vector<Group>& groups, int width)
{
    // sizeof counts the array's terminating NUL, so the sentinel is written followed by one zero
    // byte.
    std::string bytes(kSentinel, sizeof kSentinel);
    for (const Group& group : groups) {
        // With one-byte codes, negative codes and codes from 255 up are escaped as the byte 255
        // followed by the code in 16 bits. For example 1004 (0x3EC) becomes FF EC 03, while 70
        // stays the single byte 0x46.
        if (width == 1 && (group.code < 0 || group.code >= 255)) {
            bytes.push_back('\xff');
            append_little_endian(bytes, static_cast<uint16_t>(group.code), 2);
        } else {
            // Converting through uint16_t first keeps a negative code to two's-complement 16 bits,
            // so -1 becomes FF FF when width is 2 rather than being sign-extended across the
            // 64-bit value.
            append_little_endian(bytes, static_cast<uint64_t>(static_cast<uint16_t>(group.code)),
                                 width);
        }
        // type starts at 0 so it has a defined value if the lookup leaves it unset; the lookup's
        // return value is not checked.
        int32_t type = 0;
        halvern::DXFGroupValueType(group.code, &type);
        const char* text = group.value.c_str();
        if (is_chunk_code(group.code)) {
            // Two hex digits make one byte: "0A0B0C0D" gives length 4 and the bytes 0A 0B 0C 0D.
            // The length goes out as a single byte before the data, and integer division drops an
            // odd trailing digit.
            const size_t length = group.value.size() / 2;
            bytes.push_back(static_cast<char>(length));
            for (size_t i = 0; i < length; ++i)
                bytes.push_back(
                    static_cast<char>(std::stoi(group.value.substr(2 * i, 2), nullptr, 16)));
            // The chunk is already written, so the type switch below is skipped for it.
            continue;
        }
        switch (type) {
        case DXFValueReal: {
            // The real is parsed from text, and its eight bytes are copied into an integer.
            // append_little_endian can then emit them lowest byte first without reading the double
            // through a pointer cast.
            const double real = StrToDouble(text, nullptr);
            uint64_t bits = 0;
            std::memcpy(&bits, &real, sizeof bits);
            append_little_endian(bytes, bits, 8);
            break;
        }
        case DXFValueInt16:
            // The parsed value is cut to 16 bits, so "-1" is written FF FF, and a value such as
            // 70000 would lose its high bits.
            append_little_endian(bytes, static_cast<uint16_t>(StrToLong(text, nullptr, 10)), 2);
            break;
        case DXFValueBoolean:
            // A boolean takes one byte: "1" writes 0x01 and "0" writes 0x00.
            bytes.push_back(static_cast<char>(StrToLong(text, nullptr, 10)));
            break;
        case DXFValueInt32:
            append_little_endian(bytes, static_cast<uint32_t>(StrToLong(text, nullptr, 10)), 4);
            break;
        case DXFValueInt64:
            // std::stoll parses into long long, so a value such as 1099511627776 (2^40) from the
            // OBJECTS section keeps all its bits before the eight bytes are written.
            append_little_endian(bytes, static_cast<uint64_t>(std::stoll(group.value)), 8);
            break;
        default:
            // Every other type is written as its raw text followed by a NUL. For example {8,
            // "WALLS"} becomes the five letters and one zero byte.
            bytes += group.value;
            bytes.push_back('\0');
            break;
        }
    }
    return bytes;
}

// A drawing as programs of R2000 and later write it: a HEADER with booleans, CLASSES,
// the symbol tables with handles and lineweights, the model and paper space blocks and
// a block of its own, an ENTITIES section of every entity the reader knows with true
// colours (420), transparency (440) and proxy graphics chunks (310) on entities, and
// an OBJECTS section with 64-bit integers, booleans and chunks of extended data.
inline std::vector<Group> r2000_drawing()
{
    // Sections from HEADER through BLOCKS are listed literally. The list ends just after ENTITIES
    // is opened, and the entities, the end of that section and the OBJECTS section are appended
    // below in that order.
    std::vector<Group> groups = {
        {0, "SECTION"},
        {2, "HEADER"},
        {9, "$ACADVER"},
        {1, "AC1015"},
        {9, "$HANDSEED"},
        {5, "2FF"},
        {9, "$EXTMIN"},
        {10, "-10.0"},
        {20, "-5.0"},
        {30, "0.0"},
        {9, "$LWDISPLAY"},
        {290, "0"},
        {9, "$XEDIT"},
        {290, "1"},
        {9, "$PSTYLEMODE"},
        {290, "1"},
        {9, "$CEPSNTYPE"},
        {380, "0"},
        {9, "$ENDCAPS"},
        {280, "0"},
        {9, "$CELWEIGHT"},
        {370, "-1"},
        {9, "$FINGERPRINTGUID"},
        {2, "{FDEAD578-A652-11D2-9A35-0060089B3A3F}"},
        {0, "ENDSEC"},
        {0, "SECTION"},
        {2, "CLASSES"},
        {0, "CLASS"},
        {1, "ACDBDICTIONARYWDFLT"},
        {2, "AcDbDictionaryWithDefault"},
        {3, "ObjectDBX Classes"},
        {90, "0"},
        {280, "0"},
        {281, "0"},
        {0, "ENDSEC"},
        {0, "SECTION"},
        {2, "TABLES"},
        {0, "TABLE"},
        {2, "VPORT"},
        {5, "8"},
        {330, "0"},
        {100, "AcDbSymbolTable"},
        {70, "1"},
        {0, "VPORT"},
        {5, "29"},
        {330, "8"},
        {100, "AcDbSymbolTableRecord"},
        {100, "AcDbViewportTableRecord"},
        {2, "*Active"},
        {70, "0"},
        {10, "0.0"},
        {20, "0.0"},
        {40, "12.5"},
        {41, "1.6"},
        {290, "0"},
        {281, "0"},
        {65, "1"},
        {0, "ENDTAB"},
        {0, "TABLE"},
        {2, "LTYPE"},
        {5, "5"},
        {330, "0"},
        {100, "AcDbSymbolTable"},
        {70, "1"},
        {0, "LTYPE"},
        {5, "14"},
        {330, "5"},
        {100, "AcDbSymbolTableRecord"},
        {100, "AcDbLinetypeTableRecord"},
        {2, "DASHED"},
        {70, "0"},
        {3, "__ __ __"},
        {72, "65"},
        {73, "2"},
        {40, "0.75"},
        {49, "0.5"},
        {74, "0"},
        {49, "-0.25"},
        {74, "0"},
        {0, "ENDTAB"},
        {0, "TABLE"},
        {2, "LAYER"},
        {5, "2"},
        {330, "0"},
        {100, "AcDbSymbolTable"},
        {70, "2"},
        {0, "LAYER"},
        {5, "10"},
        {330, "2"},
        {100, "AcDbSymbolTableRecord"},
        {100, "AcDbLayerTableRecord"},
        {2, "0"},
        {70, "0"},
        {62, "7"},
        {6, "CONTINUOUS"},
        {290, "1"},
        {370, "-3"},
        {390, "F"},
        {0, "LAYER"},
        {5, "40"},
        {330, "2"},
        {100, "AcDbSymbolTableRecord"},
        {100, "AcDbLayerTableRecord"},
        {2, "WALLS"},
        {70, "0"},
        {62, "3"},
        {420, "16711680"},
        {6, "DASHED"},
        {290, "0"},
        {370, "25"},
        {390, "F"},
        {0, "ENDTAB"},
        {0, "ENDSEC"},
        {0, "SECTION"},
        {2, "BLOCKS"},
        {0, "BLOCK"},
        {5, "20"},
        {330, "1F"},
        {100, "AcDbEntity"},
        {8, "0"},
        {100, "AcDbBlockBegin"},
        {2, "*Model_Space"},
        {70, "0"},
        {10, "0.0"},
        {20, "0.0"},
        {30, "0.0"},
        {3, "*Model_Space"},
        {1, ""},
        {0, "ENDBLK"},
        {5, "21"},
        {330, "1F"},
        {100, "AcDbEntity"},
        {8, "0"},
        {100, "AcDbBlockEnd"},
        {0, "BLOCK"},
        {5, "1C"},
        {330, "1B"},
        {100, "AcDbEntity"},
        {67, "1"},
        {8, "0"},
        {100, "AcDbBlockBegin"},
        {2, "*Paper_Space"},
        {70, "0"},
        {10, "0.0"},
        {20, "0.0"},
        {30, "0.0"},
        {3, "*Paper_Space"},
        {1, ""},
        {0, "ENDBLK"},
        {5, "1D"},
        {330, "1B"},
        {100, "AcDbEntity"},
        {67, "1"},
        {8, "0"},
        {100, "AcDbBlockEnd"},
        {0, "BLOCK"},
        {5, "50"},
        {330, "4F"},
        {100, "AcDbEntity"},
        {8, "0"},
        {100, "AcDbBlockBegin"},
        {2, "BOLT"},
        {70, "0"},
        {10, "1.0"},
        {20, "1.0"},
        {30, "0.0"},
        {3, "BOLT"},
        {1, ""},
        {0, "CIRCLE"},
        {5, "51"},
        {330, "4F"},
        {100, "AcDbEntity"},
        {8, "WALLS"},
        {420, "255"},
        {100, "AcDbCircle"},
        {10, "1.0"},
        {20, "1.0"},
        {30, "0.0"},
        {40, "2.0"},
        {0, "LINE"},
        {5, "52"},
        {330, "4F"},
        {100, "AcDbEntity"},
        {8, "0"},
        {440, "33554534"},
        {100, "AcDbLine"},
        {10, "-1.0"},
        {20, "1.0"},
        {30, "0.0"},
        {11, "3.0"},
        {21, "1.0"},
        {31, "0.0"},
        {0, "ENDBLK"},
        {5, "53"},
        {330, "4F"},
        {100, "AcDbEntity"},
        {8, "0"},
        {100, "AcDbBlockEnd"},
        {0, "ENDSEC"},
        {0, "SECTION"},
        {2, "ENTITIES"},
    };
    // Handles of entities added through the lambda count up from 0x100 in hex, so the first entity
    // gets "100", the second "101", and so on.
    int handle = 0x100;
    // Appends one entity in this order: a fixed common part (handle, owner, layer WALLS, true
    // colour, lineweight), the proxy graphics, the subclass marker, and then the caller's fields
    // as given.
    const auto entity = [&](const char* name, const char* subclass, std::vector<Group> fields) {
        char text[16];
        // Writes upper-case hex with no prefix; 16 characters hold any 32-bit int in hex.
        std::snprintf(text, sizeof text, "%X", handle++);
        groups.insert(groups.end(), {{0, name},
                                     {5, text},
                                     {330, "1F"},
                                     {100, "AcDbEntity"},
                                     {8, "WALLS"},
                                     {420, "8421504"},
                                     {370, "30"}});
        // Proxy graphics: a size and one chunk (hex in ASCII, bytes in binary files).
        groups.insert(groups.end(), {{92, "4"}, {310, "0A0B0C0D"}, {100, subclass}});
        // The caller's fields follow the first subclass marker, so an entity with a second marker,
        // as ARC has, carries that marker among its own fields.
        groups.insert(groups.end(), fields.begin(), fields.end());
    };
    entity("3DFACE", "AcDbFace",
           {{10, "0"},
            {20, "0"},
            {30, "0"},
            {11, "1"},
            {21, "0"},
            {31, "0"},
            {12, "1"},
            {22, "1"},
            {32, "0"},
            {13, "0"},
            {23, "1"},
            {33, "0"}});
    // ARC gives AcDbCircle as its first subclass and puts AcDbArc, followed by the two angles,
    // inside its fields.
    entity(
        "ARC", "AcDbCircle",
        {{10, "5"}, {20, "5"}, {30, "0"}, {40, "2.5"}, {100, "AcDbArc"}, {50, "30"}, {51, "120"}});
    entity("CIRCLE", "AcDbCircle", {{10, "-5"}, {20, "2"}, {30, "0"}, {40, "1.5"}});
    entity("ATTDEF", "AcDbText",
           {{10, "0"},
            {20, "0"},
            {40, "1"},
            {1, "x"},
            {100, "AcDbAttributeDefinition"},
            {3, "PROMPT"},
            {2, "TAG"},
            {70, "0"},
            {280, "0"}});
    entity("BODY", "AcDbModelerGeometry", {{70, "1"}, {1, "data"}, {3, "more"}});
    entity("DIMENSION", "AcDbDimension",
           {{2, "*D1"}, {10, "0"}, {20, "0"}, {70, "32"}, {71, "5"}, {42, "10.0"}, {1, ""}});
    entity("ELLIPSE", "AcDbEllipse",
           {{10, "20"},
            {20, "0"},
            {30, "0"},
            {11, "4"},
            {21, "0"},
            {31, "0"},
            {210, "0"},
            {220, "0"},
            {230, "1"},
            {40, "0.5"},
            {41, "0"},
            {42, "6.283185307179586"}});
    entity("INSERT", "AcDbBlockReference",
           {{2, "BOLT"},
            {10, "30"},
            {20, "10"},
            {30, "0"},
            {41, "2"},
            {42, "2"},
            {43, "1"},
            {50, "90"}});
    entity("LEADER", "AcDbLeader",
           {{3, "Standard"},
            {71, "1"},
            {76, "2"},
            {10, "0"},
            {20, "0"},
            {10, "1"},
            {20, "1"},
            {290, "1"}});
    entity("LINE", "AcDbLine",
           {{39, "0.5"}, {10, "-10"}, {20, "-5"}, {30, "0"}, {11, "12"}, {21, "8"}, {31, "0"}});
    entity("POINT", "AcDbPoint", {{10, "7.5"}, {20, "-2.25"}, {30, "0"}});
    entity("RAY", "AcDbRay", {{10, "1"}, {20, "1"}, {30, "0"}, {11, "1"}, {21, "0"}, {31, "0"}});
    entity("XLINE", "AcDbXline",
           {{10, "2"}, {20, "2"}, {30, "0"}, {11, "0"}, {21, "1"}, {31, "0"}});
    // Group 66 set to 1 says vertices follow. The VERTEX records and the SEQEND after it are
    // appended directly, not through the lambda, so they take no handle from the counter and carry
    // no colour, lineweight or proxy graphics.
    entity("POLYLINE", "AcDb2dPolyline", {{66, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "1"}});
    // Each row is x, y and the bulge that goes out as group 42; z is always 0.
    const char* vertices[][3] = {{"0", "0", "0.5"}, {"4", "0", "0"}, {"4", "3", "-1"}};
    for (const auto& vertex : vertices) {
        // Every VERTEX gets the same handle and owner, 1FE and 1FD.
        groups.insert(groups.end(), {{0, "VERTEX"},
                                     {5, "1FE"},
                                     {330, "1FD"},
                                     {100, "AcDbEntity"},
                                     {8, "WALLS"},
                                     {100, "AcDbVertex"},
                                     {100, "AcDb2dVertex"},
                                     {10, vertex[0]},
                                     {20, vertex[1]},
                                     {30, "0"},
                                     {42, vertex[2]},
                                     {70, "0"}});
    }
    // SEQEND ends the vertex run of the POLYLINE above.
    groups.insert(groups.end(),
                  {{0, "SEQEND"}, {5, "1FF"}, {330, "1FD"}, {100, "AcDbEntity"}, {8, "WALLS"}});
    // Group 90 gives three vertices, matching the three 10/20 pairs. The bulge of 1 in group 42
    // follows the second pair, so it is attached to the second vertex.
    entity("LWPOLYLINE", "AcDbPolyline",
           {{90, "3"},
            {70, "128"},
            {43, "0"},
            {10, "10"},
            {20, "10"},
            {10, "14"},
            {20, "10"},
            {42, "1"},
            {10, "14"},
            {20, "14"}});
    // The knot count in 72 is 8, which is degree 3 plus the 4 control points in 73 plus 1. The
    // eight 40 groups are four zeros then four ones, and the four 10/20/30 triples are the control
    // points.
    entity("SPLINE", "AcDbSpline",
           {{210, "0"}, {220, "0"}, {230, "1"},    {70, "8"},     {71, "3"},  {72, "8"},
            {73, "4"},  {74, "0"},  {42, "1e-10"}, {43, "1e-10"}, {40, "0"},  {40, "0"},
            {40, "0"},  {40, "0"},  {40, "1"},     {40, "1"},     {40, "1"},  {40, "1"},
            {10, "0"},  {20, "20"}, {30, "0"},     {10, "3"},     {20, "25"}, {30, "0"},
            {10, "6"},  {20, "15"}, {30, "0"},     {10, "9"},     {20, "20"}, {30, "0"}});
    entity("TEXT", "AcDbText",
           {{10, "-3"},
            {20, "-4"},
            {30, "0"},
            {40, "2.5"},
            {1, "Hello"},
            {50, "15"},
            {7, "Standard"},
            {100, "AcDbText"}});
    entity(
        "SOLID", "AcDbTrace",
        {{10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "0"}, {22, "1"}, {13, "1"}, {23, "1"}});
    entity("MLINE", "AcDbMline",
           {{2, "STANDARD"},
            {340, "18"},
            {40, "1"},
            {70, "0"},
            {71, "1"},
            {72, "0"},
            {73, "2"},
            {10, "0"},
            {20, "0"},
            {30, "0"}});
    entity("MTEXT", "AcDbMText",
           {{10, "8"},
            {20, "-1"},
            {30, "0"},
            {40, "1.25"},
            {41, "20"},
            {71, "1"},
            {72, "5"},
            {1, "Two\\Pwords"},
            {7, "Standard"}});
    // Its 310 group also goes through the chunk path, so a binary stream holds those four bytes
    // preceded by a length byte of 4.
    entity("OLEFRAME", "AcDbOleFrame", {{70, "2"}, {90, "4"}, {310, "DEADBEEF"}, {1, "OLE"}});
    entity("REGION", "AcDbModelerGeometry", {{70, "1"}, {1, "data"}});
    entity("SHAPE", "AcDbShape", {{10, "0"}, {20, "0"}, {40, "1"}, {2, "BOX"}});
    entity("TOLERANCE", "AcDbFcf", {{3, "Standard"}, {10, "0"}, {20, "0"}, {1, "{\\Fgdt;j}"}});
    entity(
        "TRACE", "AcDbTrace",
        {{10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "0"}, {22, "1"}, {13, "1"}, {23, "1"}});
    // After the viewport fields comes extended data under the application name ACAD, with a
    // brace-delimited list holding an integer and a 1004 chunk. In one-byte binary form the 1004
    // code is written after the 255 escape, and "00FF" becomes two bytes.
    entity("VIEWPORT", "AcDbViewport",
           {{10, "0"},
            {20, "0"},
            {30, "0"},
            {40, "10"},
            {41, "8"},
            {68, "1"},
            {69, "1"},
            {290, "0"},
            {1001, "ACAD"},
            {1000, "MVIEW"},
            {1002, "{"},
            {1070, "16"},
            {1004, "00FF"},
            {1002, "}"}});
    // Closes the entity section and adds the OBJECTS section. Code 1071 carries 70000, which does
    // not fit in 16 bits, so it comes back unchanged from a binary stream only if its code's type
    // is wider.
    groups.insert(groups.end(), {
                                    {0, "ENDSEC"},
                                    {0, "SECTION"},
                                    {2, "OBJECTS"},
                                    {0, "DICTIONARY"},
                                    {5, "C"},
                                    {330, "0"},
                                    {100, "AcDbDictionary"},
                                    {281, "1"},
                                    {3, "ACAD_GROUP"},
                                    {350, "D"},
                                    {0, "XRECORD"},
                                    {5, "E0"},
                                    {330, "C"},
                                    {100, "AcDbXrecord"},
                                    {280, "1"},
                                    {160, "1099511627776"},
                                    {290, "1"},
                                    {310, "FFEEDDCCBBAA"},
                                    {1071, "70000"},
                                    {0, "ENDSEC"},
                                    {0, "EOF"},
                                });
    return groups;
}

// Every group a reader gives, until it gives none.
inline std::vector<Group> read_all(const std::string& bytes)
{
    // The stream works on its own copy of the bytes, so the caller's string is untouched. Binary
    // or ASCII form is detected once, and that result is passed to every read.
    MemoryStream stream(bytes);
    const int32_t encoding = halvern::DXFDetectBinary(stream.get());
    std::vector<Group> groups;
    char value[DXF_GROUP_VALUE_SIZE];
    int32_t code = 0;
    int32_t ok = 0;
    // Only the return value decides when reading stops; ok is not inspected, and the first call
    // that returns 0 ends the loop.
    while (halvern::DXFReadGroup(stream.get(), encoding, &code, value, DXF_GROUP_VALUE_SIZE, &ok) !=
           0)
        groups.push_back(Group{code, value});
    return groups;
}

// Reads a group stream as the drawing reader reads a section: every 0 group goes to
// the entity parser with the offset and the target buffer, anything else is skipped.
// Returns the result code the parser leaves.
inline int32_t parse_entities(DXFDrawingRec* drawing, MemoryStream& stream, ItemBufferRec* target,
                              Point3DRec offset = {})
{
    // DXFLineCounter is global reader state; clearing it makes each call start from zero instead
    // of continuing from an earlier stream in the same run.
    halvern::DXFLineCounter = 0;
    const int32_t encoding = halvern::DXFDetectBinary(stream.get());
    // One vertex list is shared by every entity parsed in this call. It is zero-initialised before
    // first use and freed once, after the loop.
    VertexListRec vertices{};
    char value[DXF_GROUP_VALUE_SIZE];
    int32_t code = 0;
    int32_t ok = 0;
    // result keeps whatever the parser last left there, and it stays 0 if no 0 group reaches the
    // parser.
    int32_t result = 0;
    bool have =
        halvern::DXFReadGroup(stream.get(), encoding, &code, value, DXF_GROUP_VALUE_SIZE, &ok) != 0;
    while (have) {
        // A known entity leaves the next 0 group in the buffer.
        if (code == 0 &&
            halvern::DXFReadEntity(drawing, encoding, value, offset.x, offset.y, offset.z,
                                   &vertices, &result, target, stream.get()) == 1)
            continue;
        have = halvern::DXFReadGroup(stream.get(), encoding, &code, value, DXF_GROUP_VALUE_SIZE,
                                     &ok) != 0;
    }
    // Frees whatever the parser stored in the shared list, whether or not any entity used it.
    DXFVertexListFree(&vertices);
    return result;
}

// Wraps the bytes in a stream that lives for the whole parse and is closed when this returns.
inline int32_t parse_entities(DXFDrawingRec* drawing, const std::string& bytes,
                              ItemBufferRec* target, Point3DRec offset = {})
{
    MemoryStream stream(bytes);
    return parse_entities(drawing, stream, target, offset);
}

// Whether describe_item includes the id and the source line (an item made from a
// group list has neither).
enum class Provenance {
    // The id and the source line are left out, so items built by different paths can be compared.
    Left,
    // Both are added after the other header fields and before the extrusion.
    Included
};

// Every field of an item that two readers could set differently, as text: pointers
// left out but what they point at included.
inline std::string describe_item(const ItemRec& item, Provenance provenance)
{
    std::string text;
    // %.17g prints enough digits for any double to read back exactly, so two different values
    // never print alike. Each number ends with a space; for example 0.1 gives "0.10000000000000001
    // ".
    const auto add = [&](double value) {
        char number[40];
        std::snprintf(number, sizeof number, "%.17g ", value);
        text += number;
    };
    const auto add_point = [&](const Point3DRec& p) {
        add(p.x);
        add(p.y);
        add(p.z);
    };
    const ItemHeaderRec& head = item.it_Header;
    // Integer header fields are converted to double so one formatter serves them all; integers up
    // to 2^53 convert exactly.
    for (const double value :
         {double(head.ih_ItemSize), double(head.ih_ItemType), double(head.ih_Layer),
          double(head.ih_Colour), double(head.ih_LineType), double(head.ih_Flags),
          double(head.ih_ContourID), double(head.ih_Space)})
        add(value);
    if (provenance == Provenance::Included) {
        add(double(head.ih_ID));
        add(double(head.ih_Line));
    }
    // The extrusion is always included, and "| " then marks where the type-specific fields begin.
    add_point(head.ih_Extrusion);
    text += "| ";
    // Types with no case here add nothing after the separator, so such items compare by their
    // header alone.
    switch (head.ih_ItemType) {
    case DXFItemLine:
        add_point(item.it_Line.ln_Start);
        add_point(item.it_Line.ln_End);
        break;
    case DXFItemPoint:
        add_point(item.it_Point.pt_Point);
        break;
    case DXFItemArc:
        add_point(item.it_Arc.ar_Centre);
        for (const double value : {item.it_Arc.ar_Radius, item.it_Arc.ar_Start, item.it_Arc.ar_End,
                                   double(item.it_Arc.ar_Dir)})
            add(value);
        break;
    case DXFItemEllipse: {
        const EllipseRec& ellipse = item.it_Ellipse;
        add_point(ellipse.el_Centre);
        add_point(ellipse.el_MajorAxis);
        for (const double value : {ellipse.el_Ratio, ellipse.el_Start, ellipse.el_End,
                                   ellipse.el_Angle, double(ellipse.el_Dir)})
            add(value);
        break;
    }
    case DXFItemText: {
        const TextRec& t = item.it_Text;
        add_point(t.tx_Point);
        add_point(t.tx_Point2);
        for (const double value : {double(t.tx_Flags), t.tx_Height, t.tx_Rotation, t.tx_Oblique})
            add(value);
        // The text goes in as is, with no separator, as the last part of the description.
        text += t.tx_Text;
        break;
    }
    case DXFItemPolyline: {
        const PolylineRec& p = item.it_Polyline;
        add_point(p.pl_Min);
        add_point(p.pl_Max);
        add(p.pl_Flags);
        // pl_NumVertices decides how many entries are read, so it must not exceed the number of
        // vertices pl_Vertices points at.
        for (int32_t i = 0; i < p.pl_NumVertices; ++i) {
            add_point(p.pl_Vertices[i].vx_Point);
            add(p.pl_Vertices[i].vx_Bulge);
            add(p.pl_Vertices[i].vx_Flags);
        }
        break;
    }
    case DXFItemSpline: {
        const SplineRec& s = item.it_Spline;
        for (const double value : {double(s.sp_Flags), double(s.sp_Degree), s.sp_StartParam,
                                   s.sp_EndParam, double(s.sp_NumWeights)})
            add(value);
        add_point(s.sp_StartTangent);
        add_point(s.sp_EndTangent);
        add_point(s.sp_Min);
        add_point(s.sp_Max);
        // One weight is read for each control point, indexed like sp_Points, so sp_Weights must
        // have at least sp_NumPoints entries whatever sp_NumWeights says.
        for (int32_t i = 0; i < s.sp_NumPoints; ++i) {
            add_point(s.sp_Points[i]);
            add(s.sp_Weights[i]);
        }
        // This label separates the points and weights from the knot values.
        text += "knots ";
        for (int32_t i = 0; i < s.sp_NumKnots; ++i)
            add(s.sp_Knots[i]);
        break;
    }
    case DXFItemInsert: {
        const InsertRec& insert = item.it_Insert;
        add_point(insert.in_Point);
        add_point(insert.in_Scale);
        add_point(insert.in_Extrusion);
        for (const double value :
             {insert.in_Rotation, insert.in_RowAngle, insert.in_ColumnAngle,
              insert.in_ColumnSpacing, insert.in_RowSpacing, double(insert.in_Rows),
              double(insert.in_Columns), double(insert.in_ArrayKind), double(insert.in_BlockIndex)})
            add(value);
        // The block name comes last, after the numbers.
        text += insert.in_BlockName;
        break;
    }
    case DXFItem3DFace:
        // Adds each corner in array order.
        for (const Point3DRec& corner : item.it_Face.fc_Corners)
            add_point(corner);
        break;
    // Rays and xlines are read through the same it_Ray fields, base first and then direction.
    case DXFItemRay:
    case DXFItemXLine:
        add_point(item.it_Ray.ry_Base);
        add_point(item.it_Ray.ry_Direction);
        break;
    default:
        break;
    }
    return text;
}

}

#endif
