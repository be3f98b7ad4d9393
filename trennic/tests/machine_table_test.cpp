// The machine table: defaults, adding machines, common-cut lists, and the table a part
// file's layer definitions give.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>

#include "part_file_writer.h"
#include "trennic/machines.h"
#include "trennic_test_support.h"
#include "test_support/allocation_sweep.h"

namespace machine_table_tests {

namespace {

using trennic_test::Geometry;

constexpr double kPi = std::numbers::pi;

// The values InitCommonCutNestData gives: every flag 1; lengths, slides and the row and column
// limits 0; cutoff and square utilisation 60 and 90; and the length weight 0.5.
void expect_defaults(const QXCommonCutNestDataRec& data)
{
    EXPECT_EQ(data.qxc_AllowCluster, 1);
    EXPECT_EQ(data.qxc_NestLOk, 1);
    EXPECT_EQ(data.qxc_NestROk, 1);
    EXPECT_EQ(data.qxc_NestTOk, 1);
    EXPECT_EQ(data.qxc_NestBOk, 1);
    EXPECT_EQ(data.qxc_NestLLength, 0);
    EXPECT_EQ(data.qxc_NestRLength, 0);
    EXPECT_EQ(data.qxc_NestTLength, 0);
    EXPECT_EQ(data.qxc_NestBLength, 0);
    EXPECT_EQ(data.qxc_ClusterCutoffUtil, 60.0);
    EXPECT_EQ(data.qxc_ClusterSquareUtil, 90.0);
    EXPECT_EQ(data.qxc_ClusterMaxSlideX, 0);
    EXPECT_EQ(data.qxc_ClusterMaxSlideY, 0);
    EXPECT_EQ(data.qxc_NestMaxRows, 0);
    EXPECT_EQ(data.qxc_NestMaxCols, 0);
    EXPECT_EQ(data.qxc_AreaToCCLengthWeight, 0.5);
}

TEST(CommonCutNestData, DefaultsAndClearedMachines)
{
    QXCommonCutNestDataRec data;
    // The 0x5A fill makes any field that Init leaves unset differ from its default.
    std::memset(&data, 0x5A, sizeof data);
    InitCommonCutNestData(&data);
    expect_defaults(data);

    QXMachineRec machine;
    std::memset(&machine, 0x5A, sizeof machine);
    // ClearMachine clears the name, the layer count and both valid flags, and gives the nest data
    // the same defaults Init does.
    ClearMachine(&machine);
    EXPECT_EQ(machine.km_MachineName, nullptr);
    EXPECT_EQ(machine.km_NumLayers, 0);
    EXPECT_EQ(machine.km_ClearanceValid, 0);
    EXPECT_EQ(machine.km_CommonCutNestDataValid, 0);
    expect_defaults(machine.km_CommonCutNestData);
    // Both accept null and just return.
    InitCommonCutNestData(nullptr);
    ClearMachine(nullptr);
}

TEST(CommonCutNestData, ListFillsTheFieldsOfItsPositions)
{
    QXCommonCutNestDataRec data;
    InitCommonCutNestData(&data);
    char list[] = "0,1";
    // The return is the number of fields seen. "0,1" sets the first two positions, AllowCluster 0
    // and NestLOk 1, and leaves the rest alone, which expect_defaults shows once AllowCluster is
    // back at 1.
    EXPECT_EQ(ParseCommonCutNestData(&data, list), 2);
    EXPECT_EQ(data.qxc_AllowCluster, 0);
    EXPECT_EQ(data.qxc_NestLOk, 1);
    data.qxc_AllowCluster = 1;
    expect_defaults(data);

    // Bars win over commas; every position once; a seventeenth field is part of the
    // sixteenth.
    char full[] = "0|0x10|010|0b11|7|1.5|2.5|3.5|4.5|5.5|6.5|-3|12|0.25|70,5|80|99";
    // Positions in order: AllowCluster, the four Ok flags, slide X and Y, the four lengths, the
    // row and column limits, the weight, then cutoff and square utilisation. Integer fields read
    // 0x hex, leading-zero octal and 0b binary, so "0x10" is 16, "010" is 8 and "0b11" is 3.
    EXPECT_EQ(ParseCommonCutNestData(&data, full), 16);
    EXPECT_EQ(data.qxc_AllowCluster, 0);
    EXPECT_EQ(data.qxc_NestLOk, 16);
    EXPECT_EQ(data.qxc_NestROk, 8);
    EXPECT_EQ(data.qxc_NestTOk, 3);
    EXPECT_EQ(data.qxc_NestBOk, 7);
    EXPECT_EQ(data.qxc_ClusterMaxSlideX, 1.5);
    EXPECT_EQ(data.qxc_ClusterMaxSlideY, 2.5);
    EXPECT_EQ(data.qxc_NestLLength, 3.5);
    EXPECT_EQ(data.qxc_NestRLength, 4.5);
    EXPECT_EQ(data.qxc_NestTLength, 5.5);
    EXPECT_EQ(data.qxc_NestBLength, 6.5);
    EXPECT_EQ(data.qxc_NestMaxRows, -3);
    EXPECT_EQ(data.qxc_NestMaxCols, 12);
    EXPECT_EQ(data.qxc_AreaToCCLengthWeight, 0.25);
    // "70,5" gives 70 because reading the number stops at the comma.
    EXPECT_EQ(data.qxc_ClusterCutoffUtil, 70.0) << "the comma is no separator in a list with bars";
    // "80|99" in the sixteenth position gives 80, and the count stays at 16.
    EXPECT_EQ(data.qxc_ClusterSquareUtil, 80.0);

    // The first field always exists.
    InitCommonCutNestData(&data);
    char empty[] = "";
    // An empty list still counts one field, which is read as 0.
    EXPECT_EQ(ParseCommonCutNestData(&data, empty), 1);
    EXPECT_EQ(data.qxc_AllowCluster, 0);
    // A null record or a null list gives 0.
    EXPECT_EQ(ParseCommonCutNestData(nullptr, empty), 0);
    EXPECT_EQ(ParseCommonCutNestData(&data, nullptr), 0);
}

TEST(AddMachine, AppendsAMachineWithSixDefaultLayersAndKeepsTheOthers)
{
    Geometry geometry;
    // AddMachine returns the new machine's index. Values set on the first machine survive the
    // second addition.
    ASSERT_EQ(AddMachine(geometry.get(), "Laser"), 0);
    geometry->kz_Machines[0].km_Current = 1;
    geometry->kz_Machines[0].km_Layers[2].kl_HasTooling = 0x21;
    ASSERT_EQ(AddMachine(geometry.get(), "Punch"), 1);
    ASSERT_EQ(geometry->kz_NumMachines, 2);
    const QXMachineRec* machines = geometry->kz_Machines;
    EXPECT_STREQ(machines[0].km_MachineName, "Laser");
    EXPECT_EQ(machines[0].km_Current, 1);
    EXPECT_EQ(machines[0].km_Layers[2].kl_HasTooling, 0x21u);
    EXPECT_STREQ(machines[1].km_MachineName, "Punch");
    EXPECT_EQ(machines[1].km_Current, 0);
    EXPECT_EQ(machines[1].km_ReadyForProduction, 0);
    expect_defaults(machines[1].km_CommonCutNestData);
    // One block holds both machine records followed by their layer arrays. Machine m's layers
    // start 6 * m layer records after the end of machines[1], so machine 1's layers start at the
    // seventh.
    for (int32_t m = 0; m < 2; ++m) {
        // Each new machine gets six layers with id -1 and types 16 to 21.
        ASSERT_EQ(machines[m].km_NumLayers, 6);
        // The layer arrays lie behind the machines, machine by machine.
        EXPECT_EQ(reinterpret_cast<const void*>(machines[m].km_Layers),
                  reinterpret_cast<const void*>(reinterpret_cast<const QXLayerRec*>(machines + 2) +
                                                6 * m));
        for (int32_t i = 0; i < 6; ++i) {
            EXPECT_EQ(machines[m].km_Layers[i].kl_ID, -1);
            EXPECT_EQ(machines[m].km_Layers[i].kl_Type, 16 + i);
        }
    }
    // A null geometry or a null name gives -4.
    EXPECT_EQ(AddMachine(nullptr, "X"), -4);
    EXPECT_EQ(AddMachine(geometry.get(), nullptr), -4);
}

TEST(AddMachine, FailedAdditionLeavesTheTableAsItWas)
{
    // Each arming injects a failed allocation into the second AddMachine only. A failure must
    // return -1 and leave the count at 1 and the table pointer as it was. A success hands its
    // machine count back to the sweep.
    const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
        [](test_support::FailureArming& arm) -> std::optional<int32_t> {
            Geometry geometry;
            EXPECT_EQ(AddMachine(geometry.get(), "Laser"), 0);
            const QXMachineRec* before = geometry->kz_Machines;
            const int32_t result = arm([&] { return AddMachine(geometry.get(), "Punch"); });
            if (result >= 0)
                return geometry->kz_NumMachines;
            EXPECT_EQ(result, -1);
            EXPECT_EQ(geometry->kz_NumMachines, 1);
            EXPECT_EQ(geometry->kz_Machines, before);
            return std::nullopt;
        });
    EXPECT_EQ(counts.whole, 0u);
}

// ---- The table of a part's layer definitions -------------------------------------------

// Loads a part with these layer definitions and the machines flag.
void load_layers(Geometry& geometry, const std::vector<kzv::LayerDefinition>& layers,
                 kzv::Version version = {})
{
    kzv::Part part;
    part.version = version;
    part.layers = layers;
    // QXLoadMachines asks the load to build the machine table from the part's layer definitions.
    ASSERT_EQ(geometry.load(kzv::write_part(part), QXLoadMachines), 0);
}

TEST(MachineTable, OneMachinePerNameWithoutRegardToCase)
{
    Geometry geometry;
    // Names are matched without regard to case, so "a" joins machine "A" with type 21. The kind-0
    // definition with id 9003 adds no layer.
    load_layers(geometry,
                {kzv::tooling_layer("A", 9001, 16), kzv::tooling_layer("B", 9002, 17),
                 kzv::LayerDefinition{0, 9003, "", 0, "", "A"}, kzv::tooling_layer("a", 9004, 21)});
    ASSERT_EQ(geometry->kz_NumMachines, 2);
    const QXMachineRec& a = geometry->kz_Machines[0];
    EXPECT_STREQ(a.km_MachineName, "A");
    ASSERT_EQ(a.km_NumLayers, 2) << "kind 0 makes no tooling layer";
    EXPECT_EQ(a.km_Layers[0].kl_ID, 9001);
    EXPECT_EQ(a.km_Layers[0].kl_Type, 16);
    EXPECT_EQ(a.km_Layers[1].kl_ID, 9004);
    EXPECT_EQ(a.km_Layers[1].kl_Type, 21);
    const QXMachineRec& b = geometry->kz_Machines[1];
    EXPECT_STREQ(b.km_MachineName, "B");
    ASSERT_EQ(b.km_NumLayers, 1);
    EXPECT_EQ(b.km_Layers[0].kl_ID, 9002);
    // B's layer follows A's two layers in one shared array.
    EXPECT_EQ(b.km_Layers, a.km_Layers + 2);
    for (const QXMachineRec* machine : {&a, &b}) {
        EXPECT_EQ(machine->km_Current, 0);
        EXPECT_EQ(machine->km_ReadyForProduction, 0);
        expect_defaults(machine->km_CommonCutNestData);
    }
}

TEST(MachineTable, WithoutToolingLayersItIsEmpty)
{
    Geometry geometry;
    // Kinds 15 and 22 make no tooling layer here, and neither does kind 0, so no machine is made
    // and the table pointer stays null.
    load_layers(geometry, {kzv::LayerDefinition{0, 1, "Outline", 0, "", "A"},
                           kzv::tooling_layer("A", 9001, 15), kzv::tooling_layer("A", 9002, 22)});
    EXPECT_EQ(geometry->kz_NumMachines, 0);
    EXPECT_EQ(geometry->kz_Machines, nullptr);
}

TEST(MachineTable, OldLayerDefinitionsGetTheirKindFromTheirAngle)
{
    struct Row {
        uint32_t flags;
        int32_t id;
        double angle;
        int32_t kind; // 0: no tooling layer
    };
    // Below 15.2 the kind comes from the id, the angle and the flags. Id 9000 counts and 8999 does
    // not; π/2 gives 17, π gives 18, -π/2 and 3π/2 give 19, and 0 gives 16. Flag 0x4 gives 20, and
    // a kind in the bits from bit 4 up stands whatever the angle or id, as 18 and 21 show. π/2 off
    // by 2e-6 falls to 16, while π off by 5e-7 still gives 18.
    const Row rows[] = {
        {0, 9000, kPi / 2, 17},    {0, 8999, kPi / 2, 0},
        {0x4, 9000, kPi / 2, 20},  {0, 9500, kPi, 18},
        {0, 9500, -kPi / 2, 19},   {0, 9500, 3 * kPi / 2, 19},
        {0, 9500, 0, 16},          {0, 9500, kPi / 2 + 2e-6, 16},
        {0, 9500, kPi - 5e-7, 18}, {18u << 4, 9500, kPi / 2, 18},
        {21u << 4, 100, 0, 21},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.id << " at " << row.angle << " flags " << row.flags);
        Geometry geometry;
        // Version 15.19, which is before 15.2.
        load_layers(geometry, {kzv::LayerDefinition{row.flags, row.id, "L", row.angle, "S", "M"}},
                    kzv::Version{15, 19, 0});
        if (row.kind == 0) {
            EXPECT_EQ(geometry->kz_NumMachines, 0);
            continue;
        }
        ASSERT_EQ(geometry->kz_NumMachines, 1);
        ASSERT_EQ(geometry->kz_Machines[0].km_NumLayers, 1);
        EXPECT_EQ(geometry->kz_Machines[0].km_Layers[0].kl_Type, row.kind);
    }
    // From 15.2 the record's kind stands as written.
    Geometry current;
    // At 15.20 the flags are 0, so the kind is 0 and no machine is made whatever the angle.
    load_layers(current, {kzv::LayerDefinition{0, 9000, "L", kPi / 2, "S", "M"}},
                kzv::Version{15, 20, 0});
    EXPECT_EQ(current->kz_NumMachines, 0);
}

TEST(MachineTable, MachineNameWithoutNulEndsAtItsField)
{
    kzv::Part part;
    part.layers = {kzv::tooling_layer("M", 9001, 16)};
    std::vector<uint8_t> bytes = kzv::write_part(part);
    // Headers (128 + 256), section head (8), then the machine name at 127 of the record.
    const size_t name = 128 + 256 + 8 + 127;
    // 128 + 256 + 8 + 127 = 519. From there, 81 'M' bytes fill the name field to its end with no
    // NUL.
    std::fill_n(bytes.begin() + name, 81, uint8_t{'M'});
    Geometry geometry;
    ASSERT_EQ(geometry.load(bytes, QXLoadMachines), 0);
    ASSERT_EQ(geometry->kz_NumMachines, 1);
    // The name read back is exactly those 81 bytes, ended where the field ends.
    EXPECT_EQ(std::string(geometry->kz_Machines[0].km_MachineName), std::string(81, 'M'));
}

}

}
