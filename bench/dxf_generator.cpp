// Deterministic DXF drawings of any size for the benchmarks.

#include "dxf_generator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace dxf_bench {

namespace {

// Angles in this file are in radians built from this constant: the bolt hexagon and bolt circle
// use k * kPi / 3, and random headings fall in [0, 2 * kPi).
constexpr double kPi = 3.141592653589793;

// ---------------------------------------------------------------------------------------
// Output

// Bytes collect in a buffer that goes to the file whenever it passes kFlushSize; with
// no file the buffer is the whole drawing.
class Sink {
public:
    // With a file, the reserve is one flush threshold plus some slack, so the append that crosses
    // the threshold seldom has to reallocate. Without a file, it starts at one megabyte and grows
    // with the drawing.
    explicit Sink(std::FILE* file) : m_file(file)
    {
        m_buffer.reserve(m_file != nullptr ? kFlushSize + 4096 : 1 << 20);
    }

    // The bytes are appended first and the threshold is checked after. A flush therefore writes
    // everything collected so far, which can be a little over kFlushSize. With no file nothing is
    // flushed, so the buffer keeps the whole drawing.
    void append(const char* data, size_t size)
    {
        m_buffer.append(data, size);
        if (m_file != nullptr && m_buffer.size() >= kFlushSize)
            flush();
    }
    void append(char byte) { append(&byte, 1); }

    // The status is sticky: once a write falls short, m_ok stays false for every later flush. The
    // buffer still counts as flushed and is cleared, so written() goes on counting what the writer
    // produced.
    bool flush()
    {
        if (m_file == nullptr || m_buffer.empty())
            return m_ok;
        if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size())
            m_ok = false;
        m_flushed += m_buffer.size();
        m_buffer.clear();
        return m_ok;
    }

    // This is the bytes handed to fwrite plus the bytes waiting. The drawing writer compares it
    // with its target size before each entity to decide when to stop.
    uint64_t written() const { return m_flushed + m_buffer.size(); }
    bool ok() const { return m_ok; }
    // make_dxf calls this once, after the whole drawing is written into a sink that has no file;
    // the moved-from buffer is not used again.
    std::string take() { return std::move(m_buffer); }

private:
    // One mebibyte, written as 1 shifted left by 20.
    static constexpr size_t kFlushSize = size_t{1} << 20;
    std::FILE* m_file;
    std::string m_buffer;
    uint64_t m_flushed = 0;
    bool m_ok = true;
};

// One group at a time in the chosen form, as programs from R13 on write binary files.
// The caller names each value's type, which must be the type the group code has in DXF
// (reals 10-59 and 210-239, 16-bit integers 60-79 and 270-289, 32-bit integers 90-99
// and 420-459, 64-bit integers 160-169, booleans 290-299, strings 0-9 and 100, binary
// chunks 310-319 and 1004). In binary files a boolean is one byte and a chunk a length
// byte and its bytes (hex text in ASCII); one-byte codes from 255 up follow the byte
// 255 as a 16-bit integer.
class GroupWriter {
public:
    // It keeps a reference to the sink, so the sink must outlive the writer. Every group goes
    // through write_code first, then a value encoded for m_form.
    GroupWriter(Sink& sink, DxfForm form) : m_sink(sink), m_form(form) {}

    // In ASCII the value gets its own line ending in CR LF. In both binary forms it ends with a
    // NUL byte instead, so a NUL inside the value would end the string early there.
    void string(int code, std::string_view value)
    {
        write_code(code);
        if (m_form == DxfForm::Ascii) {
            m_sink.append(value.data(), value.size());
            m_sink.append("\r\n", 2);
            return;
        }
        m_sink.append(value.data(), value.size());
        m_sink.append('\0');
    }

    // In ASCII, to_chars writes the shortest text that reads back as the same double, so 420.0
    // comes out as "420" and gets ".0" added, while 1e-10 keeps its exponent untouched. Binary
    // writes the double's eight bytes in little-endian order.
    void real(int code, double value)
    {
        write_code(code);
        if (m_form == DxfForm::Ascii) {
            char text[64];
            char* end = std::to_chars(text, text + sizeof text, value).ptr;
            // Writers of DXF keep a decimal point in every real.
            if (std::memchr(text, '.', static_cast<size_t>(end - text)) == nullptr &&
                std::memchr(text, 'e', static_cast<size_t>(end - text)) == nullptr) {
                *end++ = '.';
                *end++ = '0';
            }
            m_sink.append(text, static_cast<size_t>(end - text));
            m_sink.append("\r\n", 2);
            return;
        }
        append_little_endian(std::bit_cast<uint64_t>(value), 8);
    }

    // Each wrapper passes the value's width in binary; ASCII ignores it. int16(370, -1) keeps only
    // the low two bytes, FF FF.
    void int16(int code, int value) { integer(code, value, 2); }
    void int32(int code, int32_t value) { integer(code, value, 4); }
    void int64(int code, int64_t value) { integer(code, value, 8); }
    void boolean(int code, bool value) { integer(code, value ? 1 : 0, 1); }

    // ASCII writes two upper-case hex digits per byte, so 0xDE becomes "DE". Binary writes a
    // single count byte and then the bytes, so count has to fit in one byte.
    void chunk(int code, const uint8_t* bytes, size_t count)
    {
        write_code(code);
        if (m_form == DxfForm::Ascii) {
            constexpr char kDigits[] = "0123456789ABCDEF";
            for (size_t i = 0; i < count; ++i) {
                m_sink.append(kDigits[bytes[i] >> 4]);
                m_sink.append(kDigits[bytes[i] & 0x0F]);
            }
            m_sink.append("\r\n", 2);
            return;
        }
        m_sink.append(static_cast<char>(count));
        m_sink.append(reinterpret_cast<const char*>(bytes), count);
    }

    // x, y and z of a point: codes code, code + 10 and code + 20.
    void point(int code, double x, double y, double z = 0.0)
    {
        real(code, x);
        real(code + 10, y);
        real(code + 20, z);
    }

private:
    // In ASCII, codes are padded to three columns: 0 becomes "  0", 100 stays "100", and 1071 has
    // no padding. Binary16 always writes two bytes. Binary8 writes codes below 255 as one byte;
    // 1071 becomes FF followed by 2F 04.
    void write_code(int code)
    {
        switch (m_form) {
        case DxfForm::Ascii: {
            char text[16];
            const char* end = std::to_chars(text, text + sizeof text, code).ptr;
            const auto length = static_cast<size_t>(end - text);
            // Codes right-aligned in three columns, as the common writers lay them out.
            for (size_t pad = length; pad < 3; ++pad)
                m_sink.append(' ');
            m_sink.append(text, length);
            m_sink.append("\r\n", 2);
            break;
        }
        case DxfForm::Binary16:
            append_little_endian(static_cast<uint16_t>(code), 2);
            break;
        case DxfForm::Binary8:
            if (code >= 255) {
                m_sink.append('\xff');
                append_little_endian(static_cast<uint16_t>(code), 2);
            } else {
                m_sink.append(static_cast<char>(code));
            }
            break;
        }
    }

    // ASCII ignores bytes, so a value of 1 gets five spaces before it. Binary keeps only the low
    // bytes bytes of the two's-complement value, so boolean writes a single 00 or 01.
    void integer(int code, int64_t value, int bytes)
    {
        write_code(code);
        if (m_form == DxfForm::Ascii) {
            char text[32];
            const char* end = std::to_chars(text, text + sizeof text, value).ptr;
            // Integers are right-aligned in six columns.
            for (auto pad = end - text; pad < 6; ++pad)
                m_sink.append(' ');
            m_sink.append(text, static_cast<size_t>(end - text));
            m_sink.append("\r\n", 2);
            return;
        }
        append_little_endian(static_cast<uint64_t>(value), bytes);
    }

    // The low byte comes first: 0x0102 with bytes 2 gives 02 then 01. bytes must be between 0 and
    // 8 to stay inside out.
    void append_little_endian(uint64_t value, int bytes)
    {
        char out[8];
        for (int i = 0; i < bytes; ++i)
            out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        m_sink.append(out, static_cast<size_t>(bytes));
    }

    Sink& m_sink;
    DxfForm m_form;
};

// write appends sizeof kBinarySentinel bytes, so the terminating NUL goes into the file as well,
// just ahead of the first group.
constexpr char kBinarySentinel[] = "AutoCAD Binary DXF\r\n\x1a";
static_assert(sizeof kBinarySentinel == 22, "the sentinel ends with its NUL");

// ---------------------------------------------------------------------------------------
// Numbers

// splitmix64: small, fast and the same on every platform.
class Random {
public:
    // The drawing depends only on this seed and on the order of the draws, so the same arguments
    // always give the same bytes.
    explicit Random(uint64_t seed) : m_state(seed) {}

    // Each call advances the state by a fixed odd step and then mixes it, so the state never needs
    // to be anything but a counter.
    uint64_t next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // The result is in [low, high), because unit() never reaches 1.
    double between(double low, double high) { return low + (high - low) * unit(); }
    // Both ends are included: between(0, 99) gives 0 to 99, and between(2, 3) gives 2 or 3. It
    // needs high >= low.
    int between(int low, int high)
    {
        return low + static_cast<int>(next() % static_cast<uint64_t>(high - low + 1));
    }
    // chance(0.0) is never true, and chance(1.0) is always true.
    bool chance(double probability) { return unit() < probability; }

private:
    uint64_t m_state;
};

// Coordinates as drawings hold them: to four decimals.
double quantised(double value)
{
    // Example: 12.345678 becomes 123456.78, rounds to 123457, and divides back to 12.3457. With
    // shortest to_chars, ASCII then prints "12.3457".
    return std::round(value * 1e4) / 1e4;
}

// ---------------------------------------------------------------------------------------
// The drawing

constexpr std::array kLayers{"0",    "WALLS",  "DOORS",  "WINDOWS",   "DIMENSIONS",
                             "TEXT", "CENTER", "HIDDEN", "FURNITURE", "ELECTRICAL"};
// random_entity and the real-shaped linetype choice pick from entries 1 to 4 of these names or
// cycle through them with i % size(). The layer tables cycle through them the same way.
constexpr std::array kLineTypes{"CONTINUOUS", "DASHED", "CENTER", "HIDDEN", "PHANTOM"};
// The sheet loop inserts entry 4 as each sheet's title block. random_entity inserts only entries 0
// to 3, and FLANGE inserts BOLT.
constexpr std::array kBlocks{"BOLT", "FLANGE", "DOOR", "WINDOW", "TITLE"};
// Ten words, matching every between(0, 9) that indexes them.
constexpr std::array kWords{"PLAN",    "SECTION A-A", "DETAIL 4", "SCALE 1:50", "KITCHEN",
                            "BEDROOM", "M12 x 40",    "GRID B",   "REV C",      "STAIR UP"};

// Sheets of drawing space, laid out in rows; each holds a run of entities.
constexpr double kSheetWidth = 1000.0;
// Sheets sit at 1.1 times their width and height, so sheet 26 has its origin at (1100, 770):
// column 1 of row 1.
constexpr double kSheetHeight = 700.0;
// Sheets per row before the next row starts.
constexpr int kSheetsPerRow = 25;
// Once the target size or the entity limit is reached, the sheet in progress stops early.
constexpr int kEntitiesPerSheet = 1500;

// Turns a size target into a whole drawing, all through one GroupWriter. It reads the sink's byte
// count to know when to stop and records what it wrote in the caller's DxfContents. set_mix must
// come before write, and write must be called only once per writer, because the handle counter,
// the entity count and the random sequence all keep going.
class DrawingWriter {
public:
    // m_sink is listed before m_out, so it is initialised first and m_out can take the same sink.
    DrawingWriter(Sink& sink, DxfForm form, DxfContents& contents)
        : m_sink(sink), m_out(sink, form), m_form(form), m_contents(contents)
    {
    }
    void set_mix(DxfMix mix) { m_mix = mix; }

    // Binary output starts with the sentinel. The real-shaped mix writes its own tables, blocks,
    // entities and objects inside write_real_shaped. Both paths end with EOF as the last group.
    void write(uint64_t target_bytes, uint64_t entity_limit)
    {
        if (m_form != DxfForm::Ascii)
            m_sink.append(kBinarySentinel, sizeof kBinarySentinel);
        header(target_bytes);
        if (m_mix == DxfMix::RealShaped) {
            write_real_shaped(target_bytes, entity_limit);
            m_out.string(0, "EOF");
            return;
        }
        tables();
        blocks();
        entities(target_bytes, entity_limit);
        objects();
        m_out.string(0, "EOF");
    }

private:
    // ---- Sections ---------------------------------------------------------------------

    void begin_section(const char* name)
    {
        // Every section opens with SECTION and its name under code 2 and is closed by end_section.
        m_out.string(0, "SECTION");
        m_out.string(2, name);
    }
    void end_section() { m_out.string(0, "ENDSEC"); }

    // A header variable is its name under code 9, followed by the value groups the caller writes
    // next.
    void variable(const char* name) { m_out.string(9, name); }

    // Example: a target of 3,750,000 bytes gives 3,750,000 / 250 / 1500 = 10 sheets. That makes 10
    // columns and 1 row, so $EXTMAX is (11000, 770).
    void header(uint64_t target_bytes)
    {
        // The extents the entities will reach, from the number of sheets the size needs
        // at roughly 250 bytes per entity.
        const double sheets =
            std::ceil(static_cast<double>(target_bytes) / 250.0 / kEntitiesPerSheet);
        // A target of 0 gives 0 sheets, so $EXTMAX is (0, 0).
        const double columns = std::min(sheets, static_cast<double>(kSheetsPerRow));
        const double rows = std::ceil(sheets / kSheetsPerRow);
        begin_section("HEADER");
        variable("$ACADVER");
        m_out.string(1, "AC1015");
        variable("$INSBASE");
        m_out.point(10, 0, 0);
        variable("$EXTMIN");
        m_out.point(10, 0, 0);
        variable("$EXTMAX");
        m_out.point(10, quantised(columns * kSheetWidth * 1.1),
                    quantised(rows * kSheetHeight * 1.1));
        variable("$LIMMIN");
        m_out.real(10, 0);
        m_out.real(20, 0);
        variable("$LIMMAX");
        m_out.real(10, 420);
        m_out.real(20, 297);
        variable("$LTSCALE");
        m_out.real(40, 1);
        variable("$TEXTSIZE");
        m_out.real(40, 2.5);
        variable("$CLAYER");
        m_out.string(8, "0");
        variable("$MEASUREMENT");
        m_out.int16(70, 1);
        variable("$INSUNITS");
        m_out.int16(70, 4);
        variable("$HANDSEED");
        m_out.string(5, "FFFFFFF");
        // Booleans, lineweights and end caps, as every file from R2000 on has them.
        for (const char* name :
             {"$LWDISPLAY", "$XEDIT", "$PSTYLEMODE", "$EXTNAMES", "$OLESTARTUP"}) {
            variable(name);
            // Only $OLESTARTUP has 'O' after the '$', so it alone is written false.
            m_out.boolean(290, name[1] != 'O');
        }
        variable("$CELWEIGHT");
        m_out.int16(370, -1);
        variable("$ENDCAPS");
        m_out.int16(280, 0);
        end_section();
    }

    // The tables for the Mixed and Polylines mixes. The VPORT record is written without a handle,
    // unlike the LTYPE and LAYER records.
    void tables()
    {
        begin_section("TABLES");
        // A table the reader passes over.
        begin_table("VPORT", 1);
        m_out.string(0, "VPORT");
        m_out.string(2, "*ACTIVE");
        active_view();
        end_table();

        begin_table("LTYPE", static_cast<int>(kLineTypes.size()));
        for (size_t i = 0; i < kLineTypes.size(); ++i) {
            symbol_record("LTYPE", "", "AcDbLinetypeTableRecord", kLineTypes[i]);
            m_out.int16(70, 0);
            m_out.string(3, i == 0 ? "Solid line" : "__ __ __ __");
            m_out.int16(72, 65);
            // Linetype i = 0 has no dashes; i = 1 to 4 give 2, 4, 6 and 8. Code 40 is dashes times
            // 3.0, and the elements alternate 5 + i and -1.5.
            const int dashes = i == 0 ? 0 : static_cast<int>(2 * i);
            m_out.int16(73, dashes);
            m_out.real(40, dashes * 3.0);
            for (int d = 0; d < dashes; ++d)
                m_out.real(49, d % 2 == 0 ? 5.0 + i : -1.5);
        }
        end_table();

        begin_table("LAYER", static_cast<int>(kLayers.size()));
        for (size_t i = 0; i < kLayers.size(); ++i) {
            symbol_record("LAYER", "", "AcDbLayerTableRecord", kLayers[i]);
            m_out.int16(70, 0);
            // Colours cycle 1 to 7, so the ten layers get 1, 2, 3, 4, 5, 6, 7, 1, 2, 3.
            m_out.int16(62, static_cast<int>(i % 7) + 1);
            m_out.string(6, kLineTypes[i % kLineTypes.size()]);
        }
        end_table();

        begin_table("STYLE", 1);
        m_out.string(0, "STYLE");
        m_out.string(2, "STANDARD");
        m_out.int16(70, 0);
        m_out.real(40, 0);
        m_out.real(41, 1);
        m_out.string(3, "txt");
        end_table();
        end_section();
    }

    // The entry count goes under code 70. Callers must then write exactly that many records before
    // end_table.
    void begin_table(const char* name, int entries)
    {
        m_out.string(0, "TABLE");
        m_out.string(2, name);
        handle();
        m_out.string(100, "AcDbSymbolTable");
        m_out.int16(70, entries);
    }
    void end_table() { m_out.string(0, "ENDTAB"); }

    // The two layout blocks stay empty. The five named blocks hold the members that inserts refer
    // to, and FLANGE itself inserts BOLT six times.
    void blocks()
    {
        begin_section("BLOCKS");
        block("*Model_Space", [] {});
        block("*Paper_Space", [] {});
        block(kBlocks[0], [this] {
            member_circle(0, 0, 5);
            std::vector<Vertex> hexagon;
            for (int k = 0; k < 6; ++k)
                hexagon.push_back({8 * std::cos(k * kPi / 3), 8 * std::sin(k * kPi / 3), 0});
            lwpolyline(hexagon, true, "0");
            line(-10, 0, 10, 0, "CENTER");
            line(0, -10, 0, 10, "CENTER");
        });
        block(kBlocks[1], [this] {
            member_circle(0, 0, 50);
            member_circle(0, 0, 30);
            // Six bolts round the flange: a block that inserts another.
            for (int k = 0; k < 6; ++k)
                insert(kBlocks[0], 40 * std::cos(k * kPi / 3), 40 * std::sin(k * kPi / 3), 0.5, 0.5,
                       k * 60.0, "0");
        });
        block(kBlocks[2], [this] {
            line(0, 0, 0, 90, "DOORS");
            arc(0, 0, 90, 0, 90, "DOORS");
            lwpolyline({{0, 0, 0}, {-5, 0, 0}, {-5, 90, 0}, {0, 90, 0}}, false, "DOORS");
        });
        block(kBlocks[3], [this] {
            lwpolyline({{0, 0, 0}, {120, 0, 0}, {120, 20, 0}, {0, 20, 0}}, true, "WINDOWS");
            line(0, 10, 120, 10, "WINDOWS");
            line(60, 0, 60, 20, "WINDOWS");
            lwpolyline({{0, 20, 0.4142}, {120, 20, 0}}, false, "WINDOWS");
        });
        block(kBlocks[4], [this] {
            lwpolyline({{0, 0, 0}, {180, 0, 0}, {180, 60, 0}, {0, 60, 0}}, true, "0");
            line(0, 20, 180, 20, "0");
            line(0, 40, 180, 40, "0");
            line(100, 0, 100, 60, "0");
            text(5, 45, 8, 0, "TARVEK", "TEXT");
            text(5, 25, 5, 0, "DRAWN: BENCH", "TEXT");
            text(105, 5, 5, 0, "SHEET", "TEXT");
        });
        end_section();
    }

    // Entities written inside members are added to block_members. wants_more and the final entity
    // count both subtract them, so block contents never count toward the entity limit. Names
    // starting with '*' are not counted as blocks.
    template <typename Members>
    void block(const char* name, Members members)
    {
        m_out.string(0, "BLOCK");
        handle();
        m_out.string(100, "AcDbEntity");
        m_out.string(8, "0");
        m_out.string(100, "AcDbBlockBegin");
        m_out.string(2, name);
        m_out.int16(70, 0);
        m_out.point(10, 0, 0);
        m_out.string(3, name);
        m_out.string(1, "");
        const uint64_t before = m_entities;
        members();
        m_contents.block_members += m_entities - before;
        m_out.string(0, "ENDBLK");
        handle();
        m_out.string(100, "AcDbEntity");
        m_out.string(8, "0");
        m_out.string(100, "AcDbBlockEnd");
        if (name[0] != '*')
            ++m_contents.blocks;
    }

    // Until the file holds target_bytes, or, with a limit, that many entities.
    bool wants_more(uint64_t target_bytes, uint64_t entity_limit) const
    {
        // The limit counts only entities outside blocks. One call can add more than one item, such
        // as an MTEXT with three lines or a sheet's frame and title, so the count can end a little
        // above the limit.
        if (entity_limit != 0)
            return m_entities - m_contents.block_members < entity_limit;
        // Without a limit, the test is the whole file so far, including header, tables and blocks,
        // against the target.
        return m_sink.written() < target_bytes;
    }

    // ---- Drawings shaped as real ones -------------------------------------------------

    // The OBJECTS section's share of the file, and the bytes of one of its records as
    // ASCII writes them on average (the record count comes from the size asked for, so
    // that the binary twins of a drawing hold the same objects).
    static constexpr uint64_t kObjectsShare = 4;
    // With kObjectsShare 4 and a 40,000,000-byte target, entities stop once the file reaches
    // 30,000,000 bytes. OBJECTS then gets 10,000,000 / 230 = 43,478 records.
    static constexpr uint64_t kObjectRecordBytes = 230;
    // The number of SYM blocks; BLOCK_RECORD lists these plus the two layout blocks.
    static constexpr int kRealBlocks = 40;
    // The first 60 layers are plotted; the rest get the -NPLT suffix and plot flag false.
    static constexpr int kRealLayers = 120;

    // The layer names must exist before real_tables and real_layer read them. Example: i = 7 gives
    // "S-" (7 % 6 = 1) and "DOOR" (7 / 6 = 1), so "S-DOOR-7". i = 60 gives "A-WALL-60-NPLT".
    void write_real_shaped(uint64_t target_bytes, uint64_t entity_limit)
    {
        for (int i = 0; i < kRealLayers; ++i) {
            static constexpr std::array kDisciplines{"A-", "S-", "M-", "E-", "P-", "C-"};
            static constexpr std::array kParts{"WALL", "DOOR", "GLAZ", "FURN", "ANNO",
                                               "DIMS", "GRID", "EQPM", "PIPE", "DUCT"};
            m_real_layers.push_back(std::string(kDisciplines[static_cast<size_t>(i) % 6]) +
                                    kParts[static_cast<size_t>(i / 6) % 10] + "-" +
                                    std::to_string(i));
            if (i >= 60)
                m_real_layers.back() += "-NPLT";
        }
        real_tables();
        real_blocks();
        // For a target of 1000 this is 1000 - 250 = 750.
        const uint64_t entity_bytes = target_bytes - target_bytes / kObjectsShare;
        begin_section("ENTITIES");
        for (uint64_t sheet = 0; wants_more(entity_bytes, entity_limit); ++sheet) {
            const double x0 = static_cast<double>(sheet % kSheetsPerRow) * kSheetWidth * 1.1;
            const double y0 = static_cast<double>(sheet / kSheetsPerRow) * kSheetHeight * 1.1;
            for (int i = 0; i < kEntitiesPerSheet && wants_more(entity_bytes, entity_limit); ++i)
                real_entity(x0, y0);
        }
        end_section();
        // Only entities outside blocks; for MTEXT, each line counts as one item.
        m_contents.entities = m_entities - m_contents.block_members;
        real_objects(target_bytes / kObjectsShare / kObjectRecordBytes);
    }

    const char* real_layer()
    {
        // Picks uniformly among the 120 real-shaped layers.
        return m_real_layers[static_cast<size_t>(m_random.between(0, kRealLayers - 1))].c_str();
    }

    // Index 0 gives "SYM-100" and index 39 gives "SYM-139". real_tables, real_blocks and
    // real_entity all call it, so they agree on the names.
    std::string real_block_name(int index) { return "SYM-" + std::to_string(100 + index); }

    // Each symbol_record gets its owner as a fixed string. DIMSTYLE writes its own 105 group in
    // place of handle(), so it does not advance the handle counter.
    void real_tables()
    {
        begin_section("TABLES");
        begin_table("VPORT", 1);
        symbol_record("VPORT", "8", "AcDbViewportTableRecord", "*ACTIVE");
        active_view();
        end_table();

        constexpr int kLineTypeCount = 14;
        begin_table("LTYPE", kLineTypeCount);
        for (int i = 0; i < kLineTypeCount; ++i) {
            symbol_record("LTYPE", "5", "AcDbLinetypeTableRecord",
                          i < 5 ? std::string(kLineTypes[static_cast<size_t>(i)])
                                : "ISO" + std::to_string(i) + "W100");
            m_out.int16(70, 0);
            m_out.string(3, i == 0 ? "Solid line" : "ISO dash __ __ __ __ __ __ __");
            m_out.int16(72, 65);
            // i % 3 of 0, 1 or 2 gives 2, 4 or 6 dashes. For example, i = 4 gives 4 dashes and a
            // code 40 of 12.0.
            const int dashes = i == 0 ? 0 : 2 + 2 * (i % 3);
            m_out.int16(73, dashes);
            m_out.real(40, dashes * 3.0);
            for (int d = 0; d < dashes; ++d) {
                m_out.real(49, d % 2 == 0 ? 5.0 + i : -1.5);
                m_out.int16(74, 0);
            }
        }
        end_table();

        begin_table("LAYER", kRealLayers);
        for (int i = 0; i < kRealLayers; ++i) {
            symbol_record("LAYER", "2", "AcDbLayerTableRecord",
                          m_real_layers[static_cast<size_t>(i)]);
            m_out.int16(70, 0);
            // Since i stays below 120, the colours run from 1 to 120.
            m_out.int16(62, i % 250 + 1);
            m_out.string(6, kLineTypes[static_cast<size_t>(i) % kLineTypes.size()]);
            // Plotting is true for exactly the layers without the -NPLT suffix.
            m_out.boolean(290, i < 60);
            m_out.int16(370, -3);
            m_out.string(390, "F");
        }
        end_table();

        begin_table("STYLE", 6);
        for (const char* style : {"STANDARD", "ROMANS", "ARIAL", "NOTES", "TITLE", "DIMS"}) {
            symbol_record("STYLE", "3", "AcDbTextStyleTableRecord", style);
            m_out.int16(70, 0);
            m_out.real(40, 0);
            m_out.real(41, 1);
            m_out.real(50, 0);
            m_out.int16(71, 0);
            m_out.real(42, 2.5);
            // Of the six style names, only ARIAL starts with 'A'.
            m_out.string(3, style[0] == 'A' ? "arial.ttf" : "romans.shx");
            m_out.string(4, "");
        }
        end_table();

        begin_table("APPID", 12);
        for (int i = 0; i < 12; ++i) {
            symbol_record("APPID", "9", "AcDbRegAppTableRecord",
                          i == 0 ? std::string("ACAD") : "APP_" + std::to_string(i));
            m_out.int16(70, 0);
        }
        end_table();

        begin_table("DIMSTYLE", 4);
        for (int i = 0; i < 4; ++i) {
            m_out.string(0, "DIMSTYLE");
            // std::to_string writes 0x60 + i in decimal, so these values read 96 to 99.
            m_out.string(105, std::to_string(0x60 + i));
            m_out.string(330, "A");
            m_out.string(100, "AcDbSymbolTableRecord");
            m_out.string(100, "AcDbDimStyleTableRecord");
            m_out.string(2, "DIM-" + std::to_string(25 * (i + 1)));
            m_out.int16(70, 0);
            // Nine reals, codes 40 to 48, all equal to 0.18 * (i + 1).
            for (int code = 40; code <= 48; ++code)
                m_out.real(code, 0.18 * (i + 1));
            // Odd codes get 1 and even codes get 0: 71 is 1, 72 is 0.
            for (int code = 71; code <= 78; ++code)
                m_out.int16(code, code % 2);
            m_out.real(140, 2.5);
            m_out.real(141, 0.09);
            m_out.real(147, 0.625);
            m_out.int16(271, 2);
            m_out.string(340, "11");
        }
        end_table();

        // Forty-two records: i = -2 and -1 are the two layout blocks, then the forty SYM blocks.
        begin_table("BLOCK_RECORD", kRealBlocks + 2);
        for (int i = -2; i < kRealBlocks; ++i) {
            symbol_record("BLOCK_RECORD", "1", "AcDbBlockTableRecord",
                          i == -2   ? std::string("*Model_Space")
                          : i == -1 ? std::string("*Paper_Space")
                                    : real_block_name(i));
            m_out.string(340, "0");
            m_out.int16(70, 0);
            m_out.int16(280, 1);
            m_out.int16(281, 0);
        }
        end_table();
        end_section();
    }

    // Forty symbols of 20 to 60 small members each: a few hundred KB, as the block
    // libraries of real drawings.
    void real_blocks()
    {
        // The name string lives through the block call that reads its c_str(). Each lambda draws
        // its own member count from m_random, so the block sizes follow the one random sequence.
        begin_section("BLOCKS");
        block("*Model_Space", [] {});
        block("*Paper_Space", [] {});
        for (int i = 0; i < kRealBlocks; ++i) {
            const std::string name = real_block_name(i);
            block(name.c_str(), [this] {
                // Between 20 and 60 members, both ends included.
                const int members = m_random.between(20, 60);
                for (int k = 0; k < members; ++k)
                    real_small_entity(m_random.between(-50.0, 50.0), m_random.between(-50.0, 50.0),
                                      "0");
            });
        }
        end_section();
    }

    // Lines, arcs, circles and short polylines of a few units.
    void real_small_entity(double x, double y, const char* layer)
    {
        x = quantised(x);
        y = quantised(y);
        // 50% lines, 15% arcs, 10% circles, and the remaining 25% short lightweight polylines.
        const int pick = m_random.between(0, 99);
        if (pick < 50) {
            random_line(x, y, 0.5, 30.0, layer);
        } else if (pick < 65) {
            random_arc(x, y, 0.5, 20.0, layer);
        } else if (pick < 75) {
            circle(x, y, quantised(m_random.between(0.5, 15.0)), layer);
        } else {
            std::vector<Vertex> vertices;
            // Two to five vertices. Each is bulged with chance 0.2 and lies within 10 units of the
            // one before it on each axis.
            const int count = m_random.between(2, 5);
            for (int k = 0; k < count; ++k) {
                vertices.push_back({x, y, m_random.chance(0.2) ? 0.4142 : 0.0});
                x = quantised(x + m_random.between(-10.0, 10.0));
                y = quantised(y + m_random.between(-10.0, 10.0));
            }
            lwpolyline(vertices, m_random.chance(0.3), layer);
        }
    }

    // 70% small entities, 8% texts, 8% MTEXTs and 14% inserts. The layer is drawn whatever the
    // pick is, so the random sequence does not depend on which branch runs.
    void real_entity(double x0, double y0)
    {
        const double x = quantised(x0 + m_random.between(0.0, kSheetWidth));
        const double y = quantised(y0 + m_random.between(0.0, kSheetHeight));
        const int pick = m_random.between(0, 99);
        const char* layer = real_layer();
        if (pick < 70) {
            real_small_entity(x, y, layer);
        } else if (pick < 78) {
            // Heights are round of [5, 20) over 4, so 1.25 to 5.0 in steps of 0.25.
            text(x, y, std::round(m_random.between(5.0, 20.0)) / 4, 0.0,
                 kWords[static_cast<size_t>(m_random.between(0, 9))], layer);
        } else if (pick < 86) {
            mtext(x, y, layer);
        } else {
            // A scale of 1.0 seven times in ten, otherwise 0.5 to 2.0 in quarter steps. At 1.0,
            // insert writes no scale groups.
            const double scale =
                m_random.chance(0.7) ? 1.0 : std::round(m_random.between(2.0, 8.0)) / 4;
            insert(real_block_name(m_random.between(0, kRealBlocks - 1)).c_str(), x, y, scale,
                   scale, std::round(m_random.between(0.0, 3.0)) * 90.0, layer);
        }
    }

    // Two or three lines with the inline codes that real notes carry; every line shows
    // something, so each is one item.
    void mtext(double x, double y, const char* layer)
    {
        // After entity_head has counted one item, m_entities grows by lines - 1, so a three-line
        // note adds 3.
        const int lines = m_random.between(2, 3);
        std::string value = "{\\fArial|b1|i0|c0|p34;";
        value += kWords[static_cast<size_t>(m_random.between(0, 9))];
        value += "}\\P\\A1;AREA ";
        value += std::to_string(m_random.between(4, 90));
        value += ".50 m\\U+00B2";
        if (lines == 3) {
            value += "\\P\\H0.7x;FLOOR: ";
            value += kWords[static_cast<size_t>(m_random.between(0, 9))];
        }
        entity_head("MTEXT", layer, "AcDbMText");
        m_entities += static_cast<uint64_t>(lines - 1);
        m_out.point(10, x, y);
        m_out.real(40, 2.5);
        m_out.real(41, quantised(m_random.between(20.0, 60.0)));
        m_out.int16(71, 1);
        m_out.int16(72, 5);
        m_out.string(1, value);
        m_out.string(7, "NOTES");
        m_out.point(11, 1, 0);
        m_out.int16(73, 1);
        m_out.real(44, 1.0);
    }

    // Dictionaries, extension records and the like, as real drawings hold for every
    // layout, style and application; the reader passes over all of them.
    void real_objects(uint64_t records)
    {
        // Each of the ten root entries points at "1" followed by the length of its name, so
        // ACAD_COLOR (10 characters) gets "110".
        begin_section("OBJECTS");
        m_out.string(0, "DICTIONARY");
        handle();
        m_out.string(330, "0");
        m_out.string(100, "AcDbDictionary");
        m_out.int16(281, 1);
        for (const char* name : {"ACAD_COLOR", "ACAD_GROUP", "ACAD_LAYOUT", "ACAD_MATERIAL",
                                 "ACAD_MLEADERSTYLE", "ACAD_MLINESTYLE", "ACAD_PLOTSETTINGS",
                                 "ACAD_SCALELIST", "ACAD_TABLESTYLE", "ACAD_VISUALSTYLE"}) {
            m_out.string(3, name);
            m_out.string(350, "1" + std::to_string(std::strlen(name)));
        }
        for (uint64_t r = 0; r < records; ++r) {
            // Cycles of eight give four XRECORDs, two DICTIONARYs, one DICTIONARYVAR and one
            // placeholder. For 43,478 records that is 21,740, 10,870, 5,434 and 5,434.
            switch (r % 8) {
            case 0:
            case 1:
            case 2:
            case 3:
                xrecord();
                break;
            case 4:
            case 5:
                dictionary(m_random.between(2, 5));
                break;
            case 6:
                m_out.string(0, "DICTIONARYVAR");
                handle();
                m_out.string(330, "2A");
                m_out.string(100, "DictionaryVariables");
                m_out.int16(280, 0);
                m_out.string(1, std::to_string(m_random.between(0, 9999)));
                break;
            default:
                m_out.string(0, "ACDBPLACEHOLDER");
                handle();
                m_out.string(102, "{ACAD_REACTORS");
                m_out.string(330, "2B");
                m_out.string(102, "}");
                m_out.string(330, "2B");
                break;
            }
        }
        end_section();
    }

    // Every value kind from string to boolean appears, and each numeric value is drawn at random.
    void xrecord()
    {
        m_out.string(0, "XRECORD");
        handle();
        m_out.string(102, "{ACAD_REACTORS");
        m_out.string(330, "2C");
        m_out.string(102, "}");
        m_out.string(330, "2C");
        m_out.string(100, "AcDbXrecord");
        m_out.int16(280, 1);
        m_out.string(1, kWords[static_cast<size_t>(m_random.between(0, 9))]);
        m_out.point(10, quantised(m_random.between(0.0, 1000.0)),
                    quantised(m_random.between(0.0, 1000.0)));
        m_out.real(40, quantised(m_random.between(0.0, 10.0)));
        m_out.int16(70, m_random.between(0, 255));
        // Runs 0 to 1,048,576, both ends included.
        m_out.int32(90, m_random.between(0, 1 << 20));
        m_out.boolean(290, m_random.chance(0.5));
    }

    // Each entry takes a fresh handle from the shared counter, so a dictionary with five entries
    // uses six handles.
    void dictionary(int entries)
    {
        m_out.string(0, "DICTIONARY");
        handle();
        m_out.string(330, "C");
        m_out.string(100, "AcDbDictionary");
        m_out.int16(280, 0);
        m_out.int16(281, 1);
        for (int k = 0; k < entries; ++k) {
            m_out.string(3, "ENTRY_" + std::to_string(k));
            handle_as(350);
        }
    }

    // Uses the same counter as handle(), so handles under code 5 and code 350 never repeat.
    // std::to_chars in base 16 writes lower-case digits; the first handle is "21".
    void handle_as(int code)
    {
        char text[20];
        const char* end = std::to_chars(text, text + sizeof text, ++m_handle, 16).ptr;
        m_out.string(code, std::string_view(text, static_cast<size_t>(end - text)));
    }

    // wants_more is checked before each sheet, so a started sheet always gets its frame and title
    // insert, even if only a few of its 1500 entities follow.
    void entities(uint64_t target_bytes, uint64_t entity_limit)
    {
        begin_section("ENTITIES");
        for (uint64_t sheet = 0; wants_more(target_bytes, entity_limit); ++sheet) {
            const double x0 = static_cast<double>(sheet % kSheetsPerRow) * kSheetWidth * 1.1;
            const double y0 = static_cast<double>(sheet / kSheetsPerRow) * kSheetHeight * 1.1;
            // Frame and title block of the sheet.
            lwpolyline({{x0, y0, 0},
                        {x0 + kSheetWidth, y0, 0},
                        {x0 + kSheetWidth, y0 + kSheetHeight, 0},
                        {x0, y0 + kSheetHeight, 0}},
                       true, "0");
            // The 180-wide title block starts at x0 + 810, so it ends at x0 + 990, inside the
            // 1000-wide frame.
            insert(kBlocks[4], x0 + kSheetWidth - 190, y0 + 10, 1, 1, 0, "0");
            for (int i = 0; i < kEntitiesPerSheet && wants_more(target_bytes, entity_limit); ++i)
                random_entity(x0, y0);
        }
        end_section();
        m_contents.entities = m_entities - m_contents.block_members;
    }

    // One each of a 64-bit integer, a boolean, a binary chunk and a 32-bit integer with code 1071.
    // In Binary8, that code is written after the 255 escape byte.
    void objects()
    {
        // A section the reader passes over, with the value kinds that objects hold.
        begin_section("OBJECTS");
        m_out.string(0, "DICTIONARY");
        handle();
        m_out.string(100, "AcDbDictionary");
        m_out.int16(281, 1);
        m_out.string(3, "ACAD_GROUP");
        m_out.string(350, "D");
        m_out.string(0, "XRECORD");
        handle();
        m_out.string(100, "AcDbXrecord");
        m_out.int16(280, 1);
        // This value is larger than any 32-bit integer, so the upper of its eight bytes are not
        // all zero.
        m_out.int64(160, 1099511627776);
        m_out.boolean(290, true);
        const uint8_t data[] = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02};
        m_out.chunk(310, data, sizeof data);
        m_out.int32(1071, 70000);
        end_section();
    }

    // ---- Entities ---------------------------------------------------------------------

    struct Vertex {
        double x;
        double y;
        // Zero means no code 42 group is written for this vertex.
        double bulge;
    };

    // Draws 0 to 9, matching the ten layers.
    const char* random_layer() { return kLayers[static_cast<size_t>(m_random.between(0, 9))]; }

    // The mix: mostly lines, then texts, arcs, circles and polylines, fewer inserts and
    // splines.
    void random_entity(double x0, double y0)
    {
        const double x = quantised(x0 + m_random.between(0.0, kSheetWidth));
        const double y = quantised(y0 + m_random.between(0.0, kSheetHeight));
        const int pick = m_random.between(0, 99);
        const char* layer = random_layer();
        if (m_mix == DxfMix::Polylines) {
            polyline_entity(x, y, pick, layer);
            return;
        }
        if (pick < 38) {
            random_line(x, y, 1.0, 80.0, layer);
        } else if (pick < 48) {
            random_arc(x, y, 1.0, 50.0, layer);
        } else if (pick < 58) {
            circle(x, y, quantised(m_random.between(0.5, 40.0)), layer);
        } else if (pick < 70) {
            lwpolyline(random_vertices(x, y), m_random.chance(0.5), layer);
        } else if (pick < 75) {
            polyline(random_vertices(x, y), m_random.chance(0.3), layer);
        } else if (pick < 87) {
            const double rotation = m_random.chance(0.8) ? 0.0 : 90.0;
            // Heights run 2.5 to 10 in half steps. Texts always go on the TEXT layer, even though
            // a random layer was drawn.
            text(x, y, std::round(m_random.between(5.0, 20.0)) / 2, rotation,
                 kWords[static_cast<size_t>(m_random.between(0, 9))], "TEXT");
        } else if (pick < 95) {
            // Scales run 0.5 to 3.0 in quarter steps. One insert in ten is mirrored with a
            // negative x scale, and rotations fall on steps of 45 degrees from 0 to 360.
            const double scale = std::round(m_random.between(2.0, 12.0)) / 4;
            const double x_scale = m_random.chance(0.1) ? -scale : scale;
            insert(kBlocks[static_cast<size_t>(m_random.between(0, 3))], x, y, x_scale, scale,
                   std::round(m_random.between(0.0, 8.0)) * 45.0, layer);
        } else {
            spline(x, y, layer);
        }
    }

    // Nine in ten polylines, two thirds of their segments bulged; the rest lines.
    void polyline_entity(double x, double y, int pick, const char* layer)
    {
        // The pick comes from random_entity: 0 to 44 gives polylines, 45 to 89 lightweight
        // polylines, and 90 to 99 lines.
        if (pick < 45) {
            polyline(random_vertices(x, y, 0.67), m_random.chance(0.3), layer);
        } else if (pick < 90) {
            lwpolyline(random_vertices(x, y, 0.67), m_random.chance(0.5), layer);
        } else {
            random_line(x, y, 1.0, 80.0, layer);
        }
    }

    // A line from (x, y) in any direction, of a length between shortest and longest.
    void random_line(double x, double y, double shortest, double longest, const char* layer)
    {
        // The caller has already quantised (x, y); only the end point is rounded here.
        const double angle = m_random.between(0.0, 2 * kPi);
        const double length = m_random.between(shortest, longest);
        line(x, y, quantised(x + length * std::cos(angle)), quantised(y + length * std::sin(angle)),
             layer);
    }

    // An arc about (x, y) of a radius between smallest and largest, its angles on
    // half-degree steps.
    void random_arc(double x, double y, double smallest, double largest, const char* layer)
    {
        // The start runs 0 to 360 in half degrees, and the sweep runs 10 to 300 degrees. The end
        // wraps around: a start of 300 with a sweep of 100 gives an end of 40.
        const double start = std::round(m_random.between(0.0, 720.0)) / 2;
        arc(x, y, quantised(m_random.between(smallest, largest)), start,
            std::fmod(start + std::round(m_random.between(20.0, 600.0)) / 2, 360.0), layer);
    }

    std::vector<Vertex> random_vertices(double x, double y, double bulged = 0.3)
    {
        // Three to twelve vertices. The heading turns by up to 1.5 radians per vertex and each
        // step is 2 to 40 units, so the paths wander instead of zigzagging.
        std::vector<Vertex> vertices;
        const int count = m_random.between(3, 12);
        double heading = m_random.between(0.0, 2 * kPi);
        for (int k = 0; k < count; ++k) {
            const double bulge =
                m_random.chance(bulged) ? quantised(m_random.between(-1.0, 1.0)) : 0.0;
            vertices.push_back({x, y, bulge});
            heading += m_random.between(-1.5, 1.5);
            const double step = m_random.between(2.0, 40.0);
            x = quantised(x + step * std::cos(heading));
            y = quantised(y + step * std::sin(heading));
        }
        return vertices;
    }

    // The groups of the active viewport's record after its name: the view of the sheet.
    void active_view()
    {
        // Both VPORT tables call this right after the record's name, so the two mixes describe the
        // same view.
        m_out.int16(70, 0);
        m_out.point(10, 0, 0);
        m_out.real(11, 1);
        m_out.real(21, 1);
        m_out.real(40, 700);
        m_out.real(41, 1.6);
    }

    // The head of a symbol table's record: its type, handle, owner (none when empty),
    // subclass and name.
    void symbol_record(std::string_view type, std::string_view owner, std::string_view subclass,
                       std::string_view name)
    {
        // The owner is skipped when empty, and the Mixed tables pass an empty owner. The
        // real-shaped tables always pass one.
        m_out.string(0, type);
        handle();
        if (!owner.empty())
            m_out.string(330, owner);
        m_out.string(100, "AcDbSymbolTableRecord");
        m_out.string(100, subclass);
        m_out.string(2, name);
    }

    // Pre-incrementing m_handle from 0x20 means the first handle written is 0x21.
    void handle()
    {
        char text[20];
        const char* end = std::to_chars(text, text + sizeof text, ++m_handle, 16).ptr;
        m_out.string(5, std::string_view(text, static_cast<size_t>(end - text)));
    }

    // Every entity but a VERTEX makes one item.
    void entity_head(const char* name, const char* layer, const char* subclass)
    {
        // A VERTEX is not counted, so a polyline adds one item however many vertices it has. The
        // chance calls draw from the one generator, so adding or reordering a draw here shifts
        // every later value in the drawing.
        if (std::strcmp(name, "VERTEX") != 0)
            ++m_entities;
        m_out.string(0, name);
        handle();
        if (m_mix == DxfMix::RealShaped)
            m_out.string(330, "1F");
        m_out.string(100, "AcDbEntity");
        m_out.string(8, layer);
        if (m_random.chance(0.05))
            m_out.int16(62, m_random.between(1, 255));
        // True colours and lineweights, and now and then proxy graphics.
        if (m_random.chance(0.1))
            m_out.int32(420, static_cast<int32_t>(m_random.next() & 0xFFFFFF));
        if (m_random.chance(0.05))
            m_out.int16(370, 25);
        if (m_random.chance(0.02)) {
            // Proxy graphics are 32 random bytes, with their length written under code 92 before
            // the chunk.
            uint8_t graphics[32];
            for (uint8_t& byte : graphics)
                byte = static_cast<uint8_t>(m_random.next());
            m_out.int32(92, static_cast<int32_t>(sizeof graphics));
            m_out.chunk(310, graphics, sizeof graphics);
        }
        // Indexes 1 to 4, so CONTINUOUS is never chosen here.
        if (m_random.chance(0.05))
            m_out.string(6, kLineTypes[static_cast<size_t>(m_random.between(1, 4))]);
        m_out.string(100, subclass);
    }

    // The start point is written under codes 10, 20 and 30, and the end point under 11, 21 and 31.
    void line(double x1, double y1, double x2, double y2, const char* layer)
    {
        entity_head("LINE", layer, "AcDbLine");
        m_out.point(10, x1, y1);
        m_out.point(11, x2, y2);
    }

    void circle(double x, double y, double radius, const char* layer)
    {
        entity_head("CIRCLE", layer, "AcDbCircle");
        m_out.point(10, x, y);
        m_out.real(40, radius);
    }
    void member_circle(double x, double y, double radius) { circle(x, y, radius, "0"); }

    void arc(double x, double y, double radius, double start, double end, const char* layer)
    {
        // An ARC repeats the circle's groups under AcDbCircle, then adds its angles under the
        // AcDbArc subclass.
        entity_head("ARC", layer, "AcDbCircle");
        m_out.point(10, x, y);
        m_out.real(40, radius);
        m_out.string(100, "AcDbArc");
        m_out.real(50, start);
        m_out.real(51, end);
    }

    void lwpolyline(const std::vector<Vertex>& vertices, bool closed, const char* layer)
    {
        // The vertex count goes under code 90 and must match the number of 10/20 pairs that
        // follow. The coordinates are quantised here because block members such as the bolt
        // hexagon arrive unrounded.
        entity_head("LWPOLYLINE", layer, "AcDbPolyline");
        m_out.int32(90, static_cast<int32_t>(vertices.size()));
        m_out.int16(70, closed ? 1 : 0);
        m_out.real(43, 0.0);
        for (const Vertex& vertex : vertices) {
            m_out.real(10, quantised(vertex.x));
            m_out.real(20, quantised(vertex.y));
            if (vertex.bulge != 0.0)
                m_out.real(42, vertex.bulge);
        }
    }

    // Flag 66 announces that VERTEX entities follow, and SEQEND closes the run. SEQEND is written
    // without entity_head, so it is neither counted nor given random optional groups.
    void polyline(const std::vector<Vertex>& vertices, bool closed, const char* layer)
    {
        entity_head("POLYLINE", layer, "AcDb2dPolyline");
        m_out.int16(66, 1);
        m_out.point(10, 0, 0);
        m_out.int16(70, closed ? 1 : 0);
        for (const Vertex& vertex : vertices) {
            entity_head("VERTEX", layer, "AcDbVertex");
            m_out.string(100, "AcDb2dVertex");
            m_out.point(10, vertex.x, vertex.y);
            if (vertex.bulge != 0.0)
                m_out.real(42, vertex.bulge);
            m_out.int16(70, 0);
        }
        m_out.string(0, "SEQEND");
        handle();
        m_out.string(100, "AcDbEntity");
        m_out.string(8, layer);
    }

    void text(double x, double y, double height, double rotation, const char* value,
              const char* layer)
    {
        // Code 50 is written only when the rotation is not zero. The second AcDbText subclass line
        // closes the text's groups.
        entity_head("TEXT", layer, "AcDbText");
        m_out.point(10, x, y);
        m_out.real(40, height);
        m_out.string(1, value);
        if (rotation != 0.0)
            m_out.real(50, rotation);
        m_out.string(100, "AcDbText");
    }

    // When both scales are 1.0, the scale groups are left out. Otherwise codes 41 and 42 are
    // written, along with a z scale of 1.0.
    void insert(const char* name, double x, double y, double x_scale, double y_scale,
                double rotation, const char* layer)
    {
        entity_head("INSERT", layer, "AcDbBlockReference");
        m_out.string(2, name);
        m_out.point(10, x, y);
        if (x_scale != 1.0 || y_scale != 1.0) {
            m_out.real(41, x_scale);
            m_out.real(42, y_scale);
            m_out.real(43, 1.0);
        }
        if (rotation != 0.0)
            m_out.real(50, rotation);
    }

    // A planar cubic B-spline with a clamped uniform knot vector; one in four rational.
    void spline(double x, double y, const char* layer)
    {
        // A cubic with count control points needs count + 4 knots. Example: count 5 gives spans =
        // 2 and the knots 0, 0, 0, 0, 0.5, 1, 1, 1, 1.
        const int count = m_random.between(4, 10);
        const bool rational = m_random.chance(0.25);
        entity_head("SPLINE", layer, "AcDbSpline");
        m_out.point(210, 0, 0, 1);
        // Rational splines get 12 here instead of 8, and they also write one weight per control
        // point.
        m_out.int16(70, rational ? 12 : 8);
        m_out.int16(71, 3);
        m_out.int16(72, count + 4);
        m_out.int16(73, count);
        m_out.int16(74, 0);
        m_out.real(42, 1e-10);
        m_out.real(43, 1e-10);
        const int spans = count - 3;
        for (int k = 0; k < count + 4; ++k)
            m_out.real(40, std::clamp(k - 3, 0, spans) / static_cast<double>(spans));
        if (rational) {
            for (int k = 0; k < count; ++k)
                m_out.real(41, k % 2 == 0 ? 1.0 : 0.75);
        }
        // x always moves forward by 2 to 20, while y wanders by up to 15 either way.
        for (int k = 0; k < count; ++k) {
            m_out.point(10, x, y);
            x = quantised(x + m_random.between(2.0, 20.0));
            y = quantised(y + m_random.between(-15.0, 15.0));
        }
    }

    Sink& m_sink;
    GroupWriter m_out;
    DxfForm m_form;
    DxfContents& m_contents;
    // A fixed seed, so each DrawingWriter draws the same sequence from the start.
    Random m_random{0x7A4BE6C1D0F25ull};
    DxfMix m_mix = DxfMix::Mixed;
    // Handles are numbered from here on, starting at 0x21.
    uint64_t m_handle = 0x20;
    // This counts block members too; wants_more and the stored entity count subtract
    // contents.block_members.
    uint64_t m_entities = 0;
    std::vector<std::string> m_real_layers;
};

}

// The file is opened with "wb" so that CR LF and binary bytes reach it untranslated. The
// unique_ptr closes the file on every early return. contents.bytes is set even when writing fails.
bool write_dxf_file(const std::string& path, DxfForm form, uint64_t target_bytes,
                    DxfContents& contents, std::string& error, uint64_t entity_limit, DxfMix mix)
{
    contents = DxfContents{};
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                         &std::fclose);
    if (file == nullptr) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    Sink sink(file.get());
    DrawingWriter writer(sink, form, contents);
    writer.set_mix(mix);
    writer.write(target_bytes, entity_limit);
    const bool written = sink.flush() && std::fflush(file.get()) == 0;
    contents.bytes = sink.written();
    // When writing has already failed, the || stops before release(), so the unique_ptr closes the
    // file. Otherwise release() hands the file over to an fclose whose result is checked.
    if (!written || std::fclose(file.release()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// This builds the same drawing in memory; contents.bytes equals the size of the returned string.
std::string make_dxf(DxfForm form, uint64_t target_bytes, DxfContents& contents,
                     uint64_t entity_limit, DxfMix mix)
{
    contents = DxfContents{};
    Sink sink(nullptr);
    DrawingWriter writer(sink, form, contents);
    writer.set_mix(mix);
    writer.write(target_bytes, entity_limit);
    contents.bytes = sink.written();
    return sink.take();
}

// Only these three lower-case names match. On failure, form is left as it was.
bool parse_dxf_form(const std::string& name, DxfForm& form)
{
    if (name == "ascii")
        form = DxfForm::Ascii;
    else if (name == "binary")
        form = DxfForm::Binary16;
    else if (name == "binary8")
        form = DxfForm::Binary8;
    else
        return false;
    return true;
}

// The inverse of parse_dxf_form. "?" is returned only for a value outside the three forms.
const char* dxf_form_name(DxfForm form)
{
    switch (form) {
    case DxfForm::Ascii:
        return "ascii";
    case DxfForm::Binary16:
        return "binary";
    case DxfForm::Binary8:
        return "binary8";
    }
    return "?";
}

// TMPDIR is used when it is set and not empty, otherwise /tmp. POSIX mkdtemp replaces the six X
// characters and creates the folder. On failure the result is an empty string.
std::string make_temp_folder(const char* name)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}
}
