// The text lines at the end of a part file.

#include "machines/text_lines.h"

#include <cstring>
#include <iterator>

#include "osmark/strings.h"

namespace trennic {

namespace {

// The keys match at a line's start without regard to case. The three "mach_data" keys have text up
// to "=" before the machine name. "c_machine=" and "ccnd1=" are followed at once by their value.
constexpr char kCurrentMachineKey[] = "c_machine=";
constexpr char kReadinessKey[] = "mach_data1[";
constexpr char kOptionsKey[] = "mach_data2[";
constexpr char kMachineCommonCutKey[] = "mach_data3[";
constexpr char kPartCommonCutKey[] = "ccnd1=";
// The nine options are the seven whole-number ones, the clearance and the rotation tolerance; the
// static_assert below keeps the count in step with the table.
constexpr int32_t kMaxOptions = 9;

template <size_t N>
bool starts_with_key(const char* line, const char (&key)[N])
{
    // N - 1 leaves the key's closing NUL out of the comparison, so "C_Machine=Laser" matches
    // kCurrentMachineKey.
    return StrniCmp(line, key, static_cast<int32_t>(N - 1)) == 0;
}

template <size_t N>
const char* after_key(const char* line, const char (&)[N])
{
    // With the same N - 1 the result is the first character behind the key, "Laser" in
    // "c_machine=Laser". It means something only after starts_with_key matched.
    return line + N - 1;
}

// The machine's index, the machine added when the table lacks it; -1 when it cannot be.
int32_t machine_index(MachineTable& machines, const char* name)
{
    // Looking the name up first keeps a machine from being added twice; a negative result of add
    // passes through as the failure.
    const int32_t index = machines.find(name);
    return index >= 0 ? index : machines.add(name);
}

// A value of "mach_data1[": 0 ready (2), 2 (3), anything else 1.
int32_t readiness_of(int32_t value)
{
    // Worked values: 0 gives 2, 2 gives 3, and 5 or -1 give 1.
    if (value == 0)
        return 2;
    if (value == 2)
        return 3;
    return 1;
}

// The whole-number options in the order of the line, each with its valid flag; the
// clearance and the rotation tolerance follow them.
struct WholeOption {
    // Member pointers let apply_option set any whole-number option and its flag through one table
    // row.
    int32_t QXMachineRec::*valid;
    int32_t QXMachineRec::*value;
};
constexpr WholeOption kWholeOptions[] = {
    {&QXMachineRec::km_RotationsValid, &QXMachineRec::km_Rotations},
    {&QXMachineRec::km_UseRASValid, &QXMachineRec::km_UseRAS},
    {&QXMachineRec::km_UseClusterValid, &QXMachineRec::km_UseCluster},
    {&QXMachineRec::km_FindBestAngleValid, &QXMachineRec::km_FindBestAngle},
    {&QXMachineRec::km_CommonCutNestOkValid, &QXMachineRec::km_CommonCutNestOk},
    {&QXMachineRec::km_NestMirrorOkValid, &QXMachineRec::km_NestMirrorOk},
    {&QXMachineRec::km_CommonCutNestUseDataValid, &QXMachineRec::km_CommonCutNestUseData},
};
// With seven whole-number options, position 7 is the clearance and position 8 the rotation
// tolerance.
constexpr int32_t kClearance = static_cast<int32_t>(std::size(kWholeOptions));
static_assert(kClearance + 2 == kMaxOptions);

// The option at position (0 to kMaxOptions - 1) from its text, and its valid flag.
void apply_option(QXMachineRec& machine, int32_t position, const char* text)
{
    if (position < kClearance) {
        const WholeOption& option = kWholeOptions[position];
        machine.*option.valid = 1;
        machine.*option.value = StrToLong(text, nullptr, 0);
    } else if (position == kClearance) {
        machine.km_ClearanceValid = 1;
        machine.km_Clearance = StrToDouble(text, nullptr);
    } else {
        machine.km_RotationAngleToleranceValid = 1;
        machine.km_RotationAngleTolerance = static_cast<uint16_t>(StrToLong(text, nullptr, 0));
    }
}

// The nine machine options, each stored with its valid flag. The first value is
// always taken; each later one only when its bar is there.
void apply_options(QXMachineRec& machine, char* values)
{
    // The values are split in place: each bar found becomes a NUL. "1|0|1" gives count 3, so only
    // positions 0 to 2 are set and the other options keep their flags. Text behind a ninth bar
    // stays in the ninth field.
    char* fields[kMaxOptions] = {values};
    int32_t count = 1;
    while (count < kMaxOptions) {
        char* bar = std::strchr(fields[count - 1], '|');
        if (bar == nullptr)
            break;
        *bar = '\0';
        fields[count++] = bar + 1;
    }
    for (int32_t i = 0; i < count; ++i)
        apply_option(machine, i, fields[i]);
}

enum class MachineLine {
    Readiness,
    Options,
    CommonCut
};

// "<key><anything>=<name>|<values>"; 0 or -1.
[[nodiscard]] int32_t apply_machine_line(char* rest, MachineLine kind, MachineTable& machines)
{
    // For "mach_data2[3]=Laser|1|0", rest is "3]=Laser|1|0", the name is "Laser" and the values
    // are "1|0".
    char* equals = std::strchr(rest, '=');
    if (equals == nullptr)
        return 0;
    char* name = equals + 1;
    char* bar = std::strchr(name, '|');
    if (bar == nullptr)
        return 0;
    *bar = '\0';
    char* values = bar + 1;
    const int32_t index = machine_index(machines, name);
    if (index < 0)
        return index;
    QXMachineRec& machine = machines.machines()[index];
    switch (kind) {
    case MachineLine::Readiness:
        machine.km_ReadyForProduction = readiness_of(StrToLong(values, nullptr, 0));
        break;
    case MachineLine::Options:
        apply_options(machine, values);
        break;
    case MachineLine::CommonCut:
        ParseCommonCutNestData(&machine.km_CommonCutNestData, values);
        break;
    }
    return 0;
}

[[nodiscard]] int32_t apply_line(char* line, MachineTable& machines,
                                 QXCommonCutNestDataRec& common_cut)
{
    if (starts_with_key(line, kCurrentMachineKey)) {
        const int32_t index = machine_index(machines, after_key(line, kCurrentMachineKey));
        if (index < 0)
            return index;
        // Only the named machine is marked, and no other machine's flag is cleared here, so two
        // such lines mark two machines.
        machines.machines()[index].km_Current = 1;
        return 0;
    }
    if (starts_with_key(line, kReadinessKey))
        return apply_machine_line(line + sizeof kReadinessKey - 1, MachineLine::Readiness,
                                  machines);
    if (starts_with_key(line, kOptionsKey))
        return apply_machine_line(line + sizeof kOptionsKey - 1, MachineLine::Options, machines);
    if (starts_with_key(line, kMachineCommonCutKey))
        return apply_machine_line(line + sizeof kMachineCommonCutKey - 1, MachineLine::CommonCut,
                                  machines);
    // This line fills the part's own record, not a machine's, and gives no failure.
    if (starts_with_key(line, kPartCommonCutKey))
        ParseCommonCutNestData(&common_cut, line + sizeof kPartCommonCutKey - 1);
    return 0;
}

}

int32_t apply_text_lines(std::span<const uint8_t> text, MachineTable& machines,
                         QXCommonCutNestDataRec& common_cut)
{
    // Each line reaches apply_line as writable text, which apply_machine_line splits in place.
    TextLineReader lines(text);
    TextLine line;
    while (lines.next(line)) {
        if (const int32_t result = apply_line(line, machines, common_cut); result != 0)
            return result;
    }
    return 0;
}

}
