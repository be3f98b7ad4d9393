// The sheet of a nest: its size or its outline.

#include "nesting/sheet_lines.h"

#include <cmath>
#include <cstring>

#include "halvern/items.h"
#include "halvern/tables.h"
#include "library/make_error.h"
#include "library/text_line_reader.h"
#include "osmark/errors.h"
#include "osmark/memory.h"
#include "osmark/strings.h"

namespace trennic {

namespace {

constexpr const char* kSheetLayer = "SHEET";
constexpr int32_t kSheetColour = 91;
constexpr double kTolerance = 1e-6;

constexpr char kWidthKey[] = "c_sheet_x=";
constexpr char kHeightKey[] = "c_sheet_y=";
constexpr char kOutlineKey[] = "sht_dd1[";

template <size_t N>
bool begins_with(const char* text, const char (&key)[N])
{
    return std::strncmp(text, key, N - 1) == 0;
}

struct Sheet {
    double width = 0.0;
    double height = 0.0;
    bool has_outline = false;
};

// The values of an outline line, each followed by one separator, read no further than
// the line's end.
class OutlineValues {
public:
    OutlineValues(const char* first, const char* end) : m_position(first), m_end(end) {}

    double real()
    {
        if (!has_value())
            return 0.0;
        char* stop = nullptr;
        const double value = StrToDouble(m_position, &stop);
        step_past(stop);
        return value;
    }

    int32_t integer()
    {
        if (!has_value())
            return 0;
        char* stop = nullptr;
        const int32_t value = StrToLong(m_position, &stop, 0);
        step_past(stop);
        return value;
    }

    // Whether every value read so far began within the line.
    bool ok() const { return m_ok; }

private:
    bool has_value()
    {
        if (m_position >= m_end)
            m_ok = false;
        return m_ok;
    }

    // Past the value and the one separator behind it, when the line holds one.
    void step_past(const char* stop) { m_position = stop < m_end ? stop + 1 : m_end; }

    const char* m_position;
    const char* m_end;
    bool m_ok = true;
};

// Adds a LINE or ARC on "SHEET". 0 or -1.
[[nodiscard]] int32_t add_sheet_item(DXFDrawingRec& drawing, ItemRec* item)
{
    if (item == nullptr)
        return make_error(IoErrNoMemory);
    if (AddItem(&drawing, &drawing.dxf_ItemBuffer, item) == 0) {
        FreeVecPooled(drawing.dxf_Pool, item);
        return make_error(IoErrNoMemory);
    }
    return 0;
}

// A new item of the type on "SHEET"; NULL when memory fails.
ItemRec* create_sheet_item(DXFDrawingRec& drawing, int32_t type)
{
    const int32_t layer = GetLayer(&drawing.dxf_LayerTable, kSheetLayer);
    if (layer == 0)
        return nullptr;
    return CreateItem(type, 0, layer, kSheetColour, 0, drawing.dxf_Pool);
}

[[nodiscard]] int32_t add_sheet_line(DXFDrawingRec& drawing, double x1, double y1, double x2,
                                     double y2)
{
    ItemRec* item = create_sheet_item(drawing, DXFItemLine);
    if (item != nullptr) {
        item->it_Line.ln_Start = Point3DRec{x1, y1, 0.0};
        item->it_Line.ln_End = Point3DRec{x2, y2, 0.0};
    }
    return add_sheet_item(drawing, item);
}

[[nodiscard]] int32_t add_outline_line(DXFDrawingRec& drawing, OutlineValues& values)
{
    const double x1 = values.real();
    const double y1 = values.real();
    const double x2 = values.real();
    const double y2 = values.real();
    return values.ok() ? add_sheet_line(drawing, x1, y1, x2, y2) : 0;
}

[[nodiscard]] int32_t add_outline_arc(DXFDrawingRec& drawing, OutlineValues& values)
{
    const double x = values.real();
    const double y = values.real();
    const double radius = values.real();
    const double start = values.real();
    const double end = values.real();
    const int32_t direction = values.integer();
    if (!values.ok())
        return 0;
    ItemRec* item = create_sheet_item(drawing, DXFItemArc);
    if (item != nullptr) {
        ArcRec& arc = item->it_Arc;
        arc.ar_Centre = Point3DRec{x, y, 0.0};
        arc.ar_Radius = radius;
        arc.ar_Start = start;
        arc.ar_End = end;
        arc.ar_Dir = direction;
    }
    return add_sheet_item(drawing, item);
}

// "sht_dd1[<n>]=<letter><separator><values>"; key points at the key. 0 or -1.
[[nodiscard]] int32_t add_outline_element(DXFDrawingRec& drawing, const char* line, const char* key)
{
    const char* end = line + std::strlen(line);
    const char* equals = std::strchr(key, '=');
    if (equals == nullptr || equals[1] == '\0')
        return 0;
    const char letter = equals[1];
    OutlineValues values(equals + 2 < end ? equals + 3 : end, end);
    switch (letter) {
    case 'L':
    case 'l':
        return add_outline_line(drawing, values);
    case 'A':
    case 'a':
    case 'C': // a "c" in lower case made the line one of the sheet keys' lines
        return add_outline_arc(drawing, values);
    default:
        return 0;
    }
}

[[nodiscard]] int32_t apply_line(DXFDrawingRec& drawing, const char* line, Sheet& sheet)
{
    // Sheet keys are found at the line's first "c" only: a line whose first "c" is part
    // of another word says nothing of the sheet, whatever follows.
    if (const char* c = std::strchr(line, 'c'); c != nullptr) {
        if (begins_with(c, kWidthKey))
            sheet.width = StrToDouble(c + sizeof kWidthKey - 1, nullptr);
        else if (begins_with(c, kHeightKey))
            sheet.height = StrToDouble(c + sizeof kHeightKey - 1, nullptr);
        return 0;
    }
    const char* s = std::strchr(line, 's');
    if (s == nullptr || !begins_with(s, kOutlineKey))
        return 0;
    sheet.has_outline = true;
    return add_outline_element(drawing, line, s);
}

bool is_zero(double value)
{
    return std::fabs(value) < kTolerance;
}

}

int32_t apply_sheet_lines(DXFDrawingRec& drawing, std::span<const uint8_t> text)
{
    Sheet sheet;
    TextLineReader lines(text);
    TextLine line;
    while (lines.next(line)) {
        if (const int32_t result = apply_line(drawing, line, sheet); result != 0)
            return result;
    }
    if (sheet.has_outline || is_zero(sheet.width) || is_zero(sheet.height))
        return 0;
    const double w = sheet.width;
    const double h = sheet.height;
    const double corners[5][2] = {{0.0, 0.0}, {w, 0.0}, {w, h}, {0.0, h}, {0.0, 0.0}};
    for (int i = 0; i < 4; ++i) {
        const int32_t result = add_sheet_line(drawing, corners[i][0], corners[i][1],
                                              corners[i + 1][0], corners[i + 1][1]);
        if (result != 0)
            return result;
    }
    return 0;
}

}
