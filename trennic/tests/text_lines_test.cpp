// The text lines at the end of a part file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "part_file_writer.h"
#include "trennic_test_support.h"

namespace text_lines_tests {

namespace {

using trennic_test::Geometry;

// Loads a part with the machines "Laser" (layers 9001, 9002) and "Punch" (9101) and
// these text lines.
void load_lines(Geometry& geometry, const std::vector<std::string>& lines,
                uint32_t flags = QXLoadMachines, const std::string& line_end = "\r\n")
{
    // Two machines come from the layer definitions, Laser with 9001 and 9002 and Punch with 9101,
    // so the line tests can tell machines already in the table from ones the lines add.
    kzv::Part part;
    part.layers = {kzv::tooling_layer("Laser", 9001, 16), kzv::tooling_layer("Laser", 9002, 17),
                   kzv::tooling_layer("Punch", 9101, 16)};
    // The text lines go after the layers, each ended by line_end, so a test can try other endings.
    part.text_lines = lines;
    part.line_end = line_end;
    // A failed load returns only from this helper, because gtest's ASSERT ends the enclosing void
    // function; the test goes on to its own checks.
    ASSERT_EQ(geometry.load(kzv::write_part(part), flags), 0);
}

// The index is not checked against kz_NumMachines, so each test asserts the count before reading
// past the first machines.
const QXMachineRec& machine(Geometry& geometry, int32_t index)
{
    return geometry->kz_Machines[index];
}

TEST(TextLines, CurrentMachineKeysIgnoreCase)
{
    Geometry geometry;
    // The key matches in any case, and so does the machine name ("laser" finds Laser).
    load_lines(geometry, {"C_MACHINE=laser", "c_Machine=Punch"});
    ASSERT_EQ(geometry->kz_NumMachines, 2);
    EXPECT_EQ(machine(geometry, 0).km_Current, 1);
    EXPECT_EQ(machine(geometry, 1).km_Current, 1);
}

TEST(TextLines, ReadinessOfAMachineTheTableLacksAddsIt)
{
    Geometry geometry;
    // The bracket text is ignored ("0", "x" or empty); the name picks the machine, and Bender,
    // absent from the table, is appended as the third machine.
    load_lines(geometry,
               {"mach_data1[0]=Bender|0", "MACH_DATA1[x]=laser|2", "mach_data1[]=Punch|7"});
    ASSERT_EQ(geometry->kz_NumMachines, 3);
    // The number after the bar is not stored as written: Laser's 2 reads back as 3, Punch's 7 as 1
    // and Bender's 0 as 2.
    EXPECT_EQ(machine(geometry, 0).km_ReadyForProduction, 3);
    EXPECT_EQ(machine(geometry, 1).km_ReadyForProduction, 1);
    const QXMachineRec& bender = machine(geometry, 2);
    EXPECT_STREQ(bender.km_MachineName, "Bender");
    EXPECT_EQ(bender.km_ReadyForProduction, 2);
    // A machine added from a line gets six layers of its own, the last of type 21.
    ASSERT_EQ(bender.km_NumLayers, 6);
    EXPECT_EQ(bender.km_Layers[5].kl_Type, 21);
    // The machines from the layer definitions kept their layers through the addition.
    EXPECT_EQ(machine(geometry, 0).km_Layers[1].kl_ID, 9002);
    EXPECT_EQ(machine(geometry, 1).km_Layers[0].kl_ID, 9101);
}

TEST(TextLines, MachineLinesWithoutEqualsOrBarChangeNothing)
{
    Geometry geometry;
    // Each line misses something the reader needs: a bar, the '=', the exact key ("c_machin"), or
    // its key at the line start; "ccnd2" is no key at all.
    load_lines(geometry,
               {"mach_data1[0]=Bender", "mach_data1[0]Bender|0", "mach_data2[0]=Laser",
                "mach_data3[0]=Laser", "c_machin=Laser", " c_machine=Laser", "ccnd2=0,0"});
    ASSERT_EQ(geometry->kz_NumMachines, 2);
    for (int32_t m = 0; m < 2; ++m) {
        EXPECT_EQ(machine(geometry, m).km_Current, 0);
        EXPECT_EQ(machine(geometry, m).km_ReadyForProduction, 0);
        EXPECT_EQ(machine(geometry, m).km_RotationsValid, 0);
    }
    // AllowCluster keeps 1 because no ccnd1 line was read.
    EXPECT_EQ(geometry->kz_CommonCutNestData.qxc_AllowCluster, 1);
}

TEST(TextLines, MachineOptionsTakeTheValuesThatAreThere)
{
    Geometry geometry;
    load_lines(geometry,
               {"mach_data2[0]=Laser|3|1", "mach_data2[1]=Punch|0x7|1|0|1|1|0|1|2.5|70000|99"});
    const QXMachineRec& laser = machine(geometry, 0);
    EXPECT_EQ(laser.km_RotationsValid, 1);
    EXPECT_EQ(laser.km_Rotations, 3);
    EXPECT_EQ(laser.km_UseRASValid, 1);
    EXPECT_EQ(laser.km_UseRAS, 1);
    for (const int32_t valid :
         {laser.km_UseClusterValid, laser.km_FindBestAngleValid, laser.km_CommonCutNestOkValid,
          laser.km_NestMirrorOkValid, laser.km_CommonCutNestUseDataValid, laser.km_ClearanceValid,
          laser.km_RotationAngleToleranceValid}) {
        EXPECT_EQ(valid, 0);
    }
    const QXMachineRec& punch = machine(geometry, 1);
    // The value "0x7" is read as 7.
    EXPECT_EQ(punch.km_Rotations, 7);
    EXPECT_EQ(punch.km_UseCluster, 0);
    EXPECT_EQ(punch.km_FindBestAngle, 1);
    EXPECT_EQ(punch.km_CommonCutNestOk, 1);
    EXPECT_EQ(punch.km_NestMirrorOk, 0);
    EXPECT_EQ(punch.km_CommonCutNestUseData, 1);
    EXPECT_EQ(punch.km_ClearanceValid, 1);
    EXPECT_EQ(punch.km_Clearance, 2.5);
    EXPECT_EQ(punch.km_RotationAngleToleranceValid, 1);
    // 70000 & 0xFFFF is 4464.
    EXPECT_EQ(punch.km_RotationAngleTolerance, 70000 & 0xFFFF) << "kept as 16 bits";
    // An empty first value still counts, as 0.
    Geometry empty;
    load_lines(empty, {"mach_data2[0]=Laser|"});
    EXPECT_EQ(machine(empty, 0).km_RotationsValid, 1);
    EXPECT_EQ(machine(empty, 0).km_Rotations, 0);
    EXPECT_EQ(machine(empty, 0).km_UseRASValid, 0);
}

TEST(TextLines, CommonCutListsOfThePartAndOfAMachine)
{
    Geometry geometry;
    // ccnd1 sets the part's record and mach_data3 sets Punch's record; fields the short ccnd1 list
    // does not reach keep the values checked below.
    load_lines(geometry, {"ccnd1=0,1", "mach_data3[0]=Punch|0|0|0|0|0|1|2|3|4|5|6|7|8|0.9|10|20"});
    const QXCommonCutNestDataRec& part = geometry->kz_CommonCutNestData;
    EXPECT_EQ(part.qxc_AllowCluster, 0);
    EXPECT_EQ(part.qxc_NestLOk, 1);
    EXPECT_EQ(part.qxc_NestROk, 1);
    EXPECT_EQ(part.qxc_ClusterCutoffUtil, 60.0);
    EXPECT_EQ(part.qxc_ClusterSquareUtil, 90.0);
    EXPECT_EQ(part.qxc_AreaToCCLengthWeight, 0.5);
    const QXMachineRec& punch = machine(geometry, 1);
    EXPECT_EQ(punch.km_CommonCutNestDataValid, 0) << "never set by the reader";
    EXPECT_EQ(punch.km_CommonCutNestData.qxc_NestMaxCols, 8);
    EXPECT_EQ(punch.km_CommonCutNestData.qxc_ClusterSquareUtil, 20.0);
}

TEST(TextLines, ApplyWhateverTheFlags)
{
    Geometry geometry;
    // Flags 0 leave out the layer definitions' machines, so the table starts empty and the
    // c_machine line adds Laser as a new six-layer machine.
    load_lines(geometry, {"c_machine=Laser", "ccnd1=0"}, 0);
    ASSERT_EQ(geometry->kz_NumMachines, 1)
        << "the viewer's load still gets the machines of its lines";
    EXPECT_STREQ(machine(geometry, 0).km_MachineName, "Laser");
    EXPECT_EQ(machine(geometry, 0).km_NumLayers, 6);
    EXPECT_EQ(machine(geometry, 0).km_Current, 1);
    EXPECT_EQ(geometry->kz_CommonCutNestData.qxc_AllowCluster, 0);
}

TEST(TextLines, EveryLineEndAndLongLines)
{
    for (const std::string line_end : {"\n", "\r", "\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(line_end));
        Geometry geometry;
        // The empty middle line must be skipped under every ending, not read as the end of the
        // text.
        load_lines(geometry, {"c_machine=Laser", "", "c_machine=Punch"}, QXLoadMachines, line_end);
        EXPECT_EQ(machine(geometry, 0).km_Current, 1);
        EXPECT_EQ(machine(geometry, 1).km_Current, 1);
    }
    // A line longer than 510 characters goes on as the next line.
    Geometry geometry;
    // Each line is read in pieces of 510 characters: the first piece is all spaces and no key, the
    // second is "c_machine=Punch"; the second line's first piece is "c_machine=" and 500 L's, and
    // its 100-L rest matches nothing.
    load_lines(geometry,
               {std::string(510, ' ') + "c_machine=Punch", "c_machine=" + std::string(600, 'L')});
    ASSERT_EQ(geometry->kz_NumMachines, 3) << "the cut-off rest of a line is no key";
    EXPECT_EQ(machine(geometry, 1).km_Current, 1);
    EXPECT_EQ(std::string(machine(geometry, 2).km_MachineName), std::string(500, 'L'));
    EXPECT_EQ(machine(geometry, 2).km_Current, 1);
}

}

}
