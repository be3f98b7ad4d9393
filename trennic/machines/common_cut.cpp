// Common-cut nesting parameters: their defaults, machine records cleared with them,
// and common-cut lists.

#include <cstddef>
#include <cstring>

#include "osmark/strings.h"
#include "trennic/machines.h"

namespace {

// At most 16 list positions are read; text after the sixteenth field's separator stays part of the
// sixteenth field.
constexpr int32_t kMaxFields = 16;

enum class FieldKind {
    Integer,
    Real
};

// Where one list position goes: the byte offset of its member in QXCommonCutNestDataRec and
// whether its text is read as an int32_t or a double.
struct ListField {
    FieldKind kind;
    size_t offset;
};

// The record field of each list position, 1 to 16.
constexpr ListField kListFields[kMaxFields] = {
    {FieldKind::Integer, offsetof(QXCommonCutNestDataRec, qxc_AllowCluster)},
    {FieldKind::Integer, offsetof(QXCommonCutNestDataRec, qxc_NestLOk)},
    {FieldKind::Integer, offsetof(QXCommonCutNestDataRec, qxc_NestROk)},
    {FieldKind::Integer, offsetof(QXCommonCutNestDataRec, qxc_NestTOk)},
    {FieldKind::Integer, offsetof(QXCommonCutNestDataRec, qxc_NestBOk)},
    {FieldKind::Real, offsetof(QXCommonCutNestDataRec, qxc_ClusterMaxSlideX)},
    {FieldKind::Real, offsetof(QXCommonCutNestDataRec, qxc_ClusterMaxSlideY)},
    {FieldKind::Real, offsetof(QXCommonCutNestDataRec, qxc_NestLLength)},
    {FieldKind::Real, offsetof(QXCommonCutNestDataRec, qxc_NestRLength)},
    {FieldKind::Real, offsetof(QXCommonCutNestDataRec, qxc_NestTLength)},
    {FieldKind::Real, offsetof(QXCommonCutNestDataRec, qxc_NestBLength)},
    {FieldKind::Integer, offsetof(QXCommonCutNestDataRec, qxc_NestMaxRows)},
    {FieldKind::Integer, offsetof(QXCommonCutNestDataRec, qxc_NestMaxCols)},
    {FieldKind::Real, offsetof(QXCommonCutNestDataRec, qxc_AreaToCCLengthWeight)},
    {FieldKind::Real, offsetof(QXCommonCutNestDataRec, qxc_ClusterCutoffUtil)},
    {FieldKind::Real, offsetof(QXCommonCutNestDataRec, qxc_ClusterSquareUtil)},
};

// The value is written with memcpy at the member's offset, so each table entry's kind has to match
// its member's type: int32_t for Integer, double for Real.
void read_field(QXCommonCutNestDataRec& data, const ListField& field, const char* text)
{
    auto* target = reinterpret_cast<unsigned char*>(&data) + field.offset;
    if (field.kind == FieldKind::Integer) {
        const int32_t value = StrToLong(text, nullptr, 0);
        std::memcpy(target, &value, sizeof value);
    } else {
        const double value = StrToDouble(text, nullptr);
        std::memcpy(target, &value, sizeof value);
    }
}

}

extern "C" {

// The whole record is zeroed first, so the slides, lengths and row and column limits default to 0;
// only the five flags and three ratios get non-zero defaults.
TRENNIC_API void InitCommonCutNestData(QXCommonCutNestDataRec* data) noexcept
{
    if (data == nullptr)
        return;
    *data = QXCommonCutNestDataRec{};
    data->qxc_AllowCluster = 1;
    data->qxc_NestLOk = 1;
    data->qxc_NestROk = 1;
    data->qxc_NestTOk = 1;
    data->qxc_NestBOk = 1;
    data->qxc_ClusterCutoffUtil = 60.0;
    data->qxc_ClusterSquareUtil = 90.0;
    data->qxc_AreaToCCLengthWeight = 0.5;
}

// After the machine is cleared its common-cut data gets the defaults of InitCommonCutNestData,
// which zero alone would not give.
TRENNIC_API void ClearMachine(QXMachineRec* machine) noexcept
{
    if (machine == nullptr)
        return;
    *machine = QXMachineRec{};
    InitCommonCutNestData(&machine->km_CommonCutNestData);
}

// Fills data position by position from list and returns how many fields were read: 0 for a NULL
// argument, at least 1 otherwise; members past that count keep their values.
TRENNIC_API int32_t ParseCommonCutNestData(QXCommonCutNestDataRec* data, char* list) noexcept
{
    if (data == nullptr || list == nullptr)
        return 0;
    // The separator is '|' when the list holds any, otherwise ','; for "1|0.5,2" the split is at
    // '|' only, giving "1" and "0.5,2".
    const char separator = std::strchr(list, '|') != nullptr ? '|' : ',';
    // Cut the list into its fields first: a field's own text ends at the next NUL.
    char* fields[kMaxFields] = {list};
    int32_t count = 1;
    // Each separator found is overwritten by NUL, so the caller's list is changed in place;
    // "1,0,1" becomes three fields and count ends at 3.
    while (count < kMaxFields) {
        char* next = std::strchr(fields[count - 1], separator);
        if (next == nullptr)
            break;
        *next = '\0';
        fields[count++] = next + 1;
    }
    // An empty field, as in the middle of "1,,1", is still read into its member.
    for (int32_t i = 0; i < count; ++i)
        read_field(*data, kListFields[i], fields[i]);
    return count;
}
}
