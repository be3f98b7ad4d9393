// Part reports: the report's own values, its units, and the machine blocks.
#include "units/part_report.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "test_support/temp_folder.h"
#include "units/vector_catalogue.h"

namespace part_report_tests {

namespace {

using namespace vistrel::catalogue;

// The factors the reader must apply to imperial reports: square inches scale by 25.4 x 25.4 =
// 645.16, inches by 25.4 and pounds by 0.45359237.
constexpr double kMmPerInch = 25.4;
constexpr double kKgPerLb = 0.45359237;

// The Machines list hands out untyped item pointers, so each one is cast back to TMchRec. The
// index must be below Machines.Count().
const TMchRec& machine(const TVectorFile& file, int index)
{
    return *static_cast<const TMchRec*>(file.Machines.Items(index));
}

// Splits the text into lines and reads them into a new file record, so every test starts from a
// fresh record.
std::unique_ptr<TVectorFile> read_report(const char* text)
{
    fw::TStringList lines;
    lines.SetText(QString::fromUtf8(text));
    auto file = std::make_unique<TVectorFile>();
    ReadPartReport(lines, *file);
    return file;
}

// A metric report as the nesting software writes it: headings, key lines in its own
// order and two machines, one without laser data.
constexpr const char* kMetricReport = R"(PART REPORT
 UNITS : MM
JOB ID : J-1044
MATERIAL DENSITY : 7,85
PART AREA : 12000.5
HOLES AREA : 314.16
TOTAL AREA : 12314.66
PART WEIGHT : 0.094
HOLES WEIGHT : 0.0025
TOTAL WEIGHT : 0.0965
RECTANGLE WEIGHT : 0.12
#BEGIN_MACHINE_DATA
MACHINE : Punch 5000
NUMBER OF TOOLS : 6
TOTAL HITS : 120
TOTAL NIBBLING HITS : 40
TOTAL SLOW NIBBLING HITS : 10
TOTAL FAST NIBBLING HITS : 30
TIME - MOVEMENT : 12.5
TIME - HITS : 30
TIME - TOTAL : 42,5
#END_MACHINE_DATA
#BEGIN_MACHINE_DATA
   machine : Laser L3
LASER TOTAL PIERCES : 8
LASER TOTAL CUTTING LENGTH : 1520.25
TIME - LASER CUTTING : 61.2
TIME - LASER PIERCES : 4
#END_MACHINE_DATA
)";

TEST(PartReport, ReadsTheReportAndItsMachines)
{
    const auto file = read_report(kMetricReport);
    EXPECT_EQ(file->JobId.toStdString(), "J-1044");
    // The density "7,85" reads as 7.85, so a comma works as the decimal point as well as a point
    // does. TIME - TOTAL "42,5" below is read the same way.
    EXPECT_DOUBLE_EQ(file->Density, 7.85);
    EXPECT_DOUBLE_EQ(file->PartArea, 12000.5);
    EXPECT_DOUBLE_EQ(file->HolesArea, 314.16);
    EXPECT_DOUBLE_EQ(file->TotalArea, 12314.66);
    EXPECT_DOUBLE_EQ(file->PartWgt, 0.094);
    EXPECT_DOUBLE_EQ(file->HolesWgt, 0.0025);
    EXPECT_DOUBLE_EQ(file->TotalWgt, 0.0965);
    EXPECT_DOUBLE_EQ(file->RectWgt, 0.12);

    ASSERT_EQ(file->Machines.Count(), 2);
    const TMchRec& punch = machine(*file, 0);
    EXPECT_EQ(punch.Machine.toStdString(), "Punch 5000");
    EXPECT_EQ(punch.NumTools, 6);
    EXPECT_EQ(punch.TotHits, 120);
    EXPECT_EQ(punch.TotNibbles, 40);
    EXPECT_EQ(punch.TotNibS, 10);
    EXPECT_EQ(punch.TotNibF, 30);
    // Keys missing from a block leave their fields at 0: the punch has no pierces or cutting time,
    // and the laser below has no hits.
    EXPECT_EQ(punch.TotPierce, 0);
    EXPECT_DOUBLE_EQ(punch.TimeMove, 12.5);
    EXPECT_DOUBLE_EQ(punch.TimeHits, 30);
    EXPECT_DOUBLE_EQ(punch.TimeTotal, 42.5);
    EXPECT_DOUBLE_EQ(punch.TimeCut, 0);

    // Keys are found in any case and with blanks before them; values keep their case.
    const TMchRec& laser = machine(*file, 1);
    EXPECT_EQ(laser.Machine.toStdString(), "Laser L3");
    EXPECT_EQ(laser.TotPierce, 8);
    EXPECT_DOUBLE_EQ(laser.TotCutLen, 1520.25);
    EXPECT_DOUBLE_EQ(laser.TimeCut, 61.2);
    EXPECT_DOUBLE_EQ(laser.TimePierce, 4);
    EXPECT_EQ(laser.TotHits, 0);
}

TEST(PartReport, UnitsLineDecidesMetricOrImperial)
{
    struct Row {
        const char* units_line;
        bool metric;
    };
    // A units line counts as metric only when its value, with blanks trimmed and in any letter
    // case, is exactly MM. MMX, INCHES and a missing line are all read as imperial.
    const Row rows[] = {
        {"UNITS : MM", true},  {"UNITS : mm", true}, // the letter case of the value does not make it imperial
        {"units : Mm ", true}, {"UNITS : INCHES", false}, {"UNITS : MMX", false},
        {"", false}, // no units line
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.units_line);
        // Every row carries one valid machine block whose TIME - TOTAL line comes after its first
        // line, so the count check holds in each case.
        const std::string text = std::string(row.units_line) +
                                 "\nPART AREA : 1\nPART WEIGHT : 1\nMATERIAL DENSITY : 1\n"
                                 "#BEGIN_MACHINE_DATA\nLASER TOTAL CUTTING LENGTH : 10\n"
                                 "TIME - TOTAL : 1\n#END_MACHINE_DATA\n";
        const auto file = read_report(text.c_str());
        ASSERT_EQ(file->Machines.Count(), 1);
        if (row.metric) {
            EXPECT_DOUBLE_EQ(file->PartArea, 1.0);
            EXPECT_DOUBLE_EQ(file->PartWgt, 1.0);
            EXPECT_DOUBLE_EQ(file->Density, 1.0);
            EXPECT_DOUBLE_EQ(machine(*file, 0).TotCutLen, 10.0);
        } else {
            // An area of 1 square inch reads as 645.16 square millimetres, and 1 pound reads as
            // 0.45359237 kg.
            EXPECT_NEAR(file->PartArea, kMmPerInch * kMmPerInch, 1e-9);
            EXPECT_NEAR(file->PartWgt, kKgPerLb, 1e-12);
            // The metric density is the one in which steel reads 7.85 (the grams of a
            // cubic centimetre), so 1 lb/in3 reads 27.68.
            EXPECT_NEAR(file->Density, 27.6799, 1e-9);
            // 10 inches of cutting length read as 10 x 25.4 = 254 mm.
            EXPECT_NEAR(machine(*file, 0).TotCutLen, 254.0, 1e-9);
        }
    }
}

TEST(PartReport, ValuesThatCannotBeReadAreZeroOrEmpty)
{
    // Text that is not a number reads as 0, an empty value as 0 and "none" as an empty job id. A
    // negative value with a comma decimal is kept as -2.5. The last line has no trailing newline.
    const auto file = read_report("UNITS : MM\nJOB ID : none\nPART AREA : about 3\n"
                                  "HOLES AREA :\nTOTAL AREA : -2,5\n"
                                  "#BEGIN_MACHINE_DATA\nMACHINE : M\n"
                                  "TOTAL HITS : 12.5\nTIME - TOTAL : x\n"
                                  "TOTAL SLOW NIBBLING HITS : 3\n#END_MACHINE_DATA");
    EXPECT_TRUE(file->JobId.isEmpty());
    EXPECT_EQ(file->PartArea, 0.0);
    EXPECT_EQ(file->HolesArea, 0.0);
    EXPECT_DOUBLE_EQ(file->TotalArea, -2.5);
    ASSERT_EQ(file->Machines.Count(), 1);
    EXPECT_EQ(machine(*file, 0).TotHits, 0); // a count that is no integer
    EXPECT_EQ(machine(*file, 0).TotNibS, 3);
    // The unreadable time of "x" gives 0, while the rest of the block is still read.
    EXPECT_EQ(machine(*file, 0).TimeTotal, 0.0);
}

TEST(PartReport, MachineBlocksWhereverTheMarkersLie)
{
    struct Row {
        const char* name;
        const char* text;
        const char* machines; // the names read, each followed by ';'
    };
    // In the data row, F's time of 0.00001 with zero hits drops the block while G's 0.00002 keeps
    // it, so the cut-off lies between the two. The TIME row shows that this test is exact: a TIME
    // line first, one with leading blanks, or one in lower case all fail, unlike keys.
    const Row rows[] = {
        {"a marker on the first line opens a block",
         "#BEGIN_MACHINE_DATA\nMACHINE : A\nTIME - TOTAL : 1\n#END_MACHINE_DATA\n", "A;"},
        {"an empty block is passed over",
         "UNITS : MM\n#BEGIN_MACHINE_DATA\n#END_MACHINE_DATA\n"
         "#BEGIN_MACHINE_DATA\nMACHINE : B\nTIME - TOTAL : 1\n#END_MACHINE_DATA\n",
         "B;"},
        {"the end marker as the last line",
         "x\n#BEGIN_MACHINE_DATA\nMACHINE : C\nTIME - TOTAL : 1\n#END_MACHINE_DATA", "C;"},
        {"a block without an end ends the reading",
         "x\n#BEGIN_MACHINE_DATA\nMACHINE : D\nTIME - TOTAL : 1\n"
         "#BEGIN_MACHINE_DATA\nMACHINE : E\nTIME - TOTAL : 1\n",
         ""},
        {"only data count, not the name or the tools",
         "x\n#BEGIN_MACHINE_DATA\nMACHINE : F\nNUMBER OF TOOLS : 9\nTIME - TOTAL : 0.00001\n"
         "TOTAL HITS : 0\n#END_MACHINE_DATA\n"
         "#BEGIN_MACHINE_DATA\nMACHINE : G\nTIME - TOTAL : 0.00002\n#END_MACHINE_DATA\n",
         "G;"},
        {"a block needs a line starting with TIME - after its first",
         "x\n#BEGIN_MACHINE_DATA\nTIME - TOTAL : 5\nMACHINE : H\nTOTAL HITS : 5\n"
         "#END_MACHINE_DATA\n"
         "#BEGIN_MACHINE_DATA\nMACHINE : I\n  TIME - TOTAL : 5\n#END_MACHINE_DATA\n"
         "#BEGIN_MACHINE_DATA\nMACHINE : J\ntime - total : 5\n#END_MACHINE_DATA\n",
         ""},
        {"markers count only exactly at the start of a line",
         "x\n #BEGIN_MACHINE_DATA\nMACHINE : K\nTIME - TOTAL : 1\n#END_MACHINE_DATA\n"
         "#begin_machine_data\nMACHINE : L\nTIME - TOTAL : 1\n#END_MACHINE_DATA\n"
         "#BEGIN_MACHINE_DATA 2\nMACHINE : M\nTIME - TOTAL : 1\n#END_MACHINE_DATA extra\n",
         "M;"},
        {"keys are searched within their own block",
         "MACHINE : outside\nx\n#BEGIN_MACHINE_DATA\nTOTAL HITS : 1\nTIME - TOTAL : 1\n"
         "#END_MACHINE_DATA\nMACHINE : after\n",
         ";"},
        {"a begin marker inside a block opens a second block to the same end",
         "x\n#BEGIN_MACHINE_DATA\nMACHINE : N\n#BEGIN_MACHINE_DATA\nMACHINE : O\n"
         "TIME - TOTAL : 1\n#END_MACHINE_DATA\n",
         "N;O;"},
    };
    // Across the rows, "#BEGIN_MACHINE_DATA 2" and "#END_MACHINE_DATA extra" still count, so a
    // marker only has to begin its line. The nested block N runs to O's end marker and keeps the
    // first MACHINE key it meets.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = read_report(row.text);
        std::string names;
        for (int index = 0; index < file->Machines.Count(); ++index)
            names += machine(*file, index).Machine.toStdString() + ";";
        EXPECT_EQ(names, row.machines);
    }
}

TEST(PartReport, MachineRecordReadsOneBlockInTheGivenUnits)
{
    fw::TStringList block;
    block.SetText(QStringLiteral("MACHINE : R\nROUTING TOTAL CUTTING LENGTH : 2\nTIME - ROUTING "
                                 "CUTTING : 3\n"));
    TMchRec routed;
    // Only the length is converted from inches, 2 x 25.4 = 50.8 mm. The routing time keeps its
    // value of 3.
    EXPECT_TRUE(routed.LoadData(&block, vistrel::qxInches));
    EXPECT_DOUBLE_EQ(routed.TotRoutLen, 2 * kMmPerInch);
    EXPECT_DOUBLE_EQ(routed.TimeRout, 3.0);

    block.SetText(QStringLiteral("MACHINE : idle\nNUMBER OF TOOLS : 4\n"));
    TMchRec idle;
    // A name and a tool count are not data, so LoadData returns false, yet NumTools is still read
    // as 4. A null block also gives false.
    EXPECT_FALSE(idle.LoadData(&block, vistrel::qxMM));
    EXPECT_EQ(idle.NumTools, 4);
    EXPECT_FALSE(idle.LoadData(nullptr, vistrel::qxMM));
}

TEST(PartReport, ReportBesidePartFileIsReadWithTheCatalogue)
{
    test_support::TempFolder folder;
    ASSERT_TRUE(folder.ok());
    // Empty files are enough because only the names matter here: a report is read when a .gr file
    // with the same base name lies beside a .KZV file.
    folder.write("BRACKET(C).KZV", "");
    folder.write("BRACKET(C).gr", kMetricReport);
    folder.write("PLAIN.KZV", "");
    folder.write("DRAWING.dxf", "");
    folder.write("DRAWING.gr", kMetricReport); // reports belong to part files only

    TVectorManager catalogue;
    catalogue.GetFiles(QString::fromStdString(folder.path()), nullptr);
    // The three files are the two .KZV files and the .dxf; the .gr reports are not listed as files
    // of their own.
    ASSERT_EQ(catalogue.FileCount(), 3);
    const TVectorFile* bracket = catalogue.NamedFile(QStringLiteral("BRACKET(C).KZV"));
    ASSERT_NE(bracket, nullptr);
    EXPECT_EQ(bracket->JobId.toStdString(), "J-1044");
    EXPECT_EQ(bracket->Machines.Count(), 2);
    // A part file without a report, and a drawing even with a report beside it, keep an empty job
    // id, zero density and no machines.
    for (const char* name : {"PLAIN.KZV", "DRAWING.dxf"}) {
        SCOPED_TRACE(name);
        const TVectorFile* file = catalogue.NamedFile(QString::fromUtf8(name));
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(file->JobId.isEmpty());
        EXPECT_EQ(file->Density, 0.0);
        EXPECT_EQ(file->Machines.Count(), 0);
    }
}

}

}
