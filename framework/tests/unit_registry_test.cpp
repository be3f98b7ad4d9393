// The program's unit initialisation and finalisation.

#include "framework/sysutils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace unit_registry_tests {

using namespace fw;

TEST(UnitRegistry, FinalisesInReverseOnceEvenWhenAFinalisationRaises)
{
    std::vector<std::string> log;
    {
        UnitRegistry units;
        // Units take an initialiser and a finaliser, either of which may be null, as with "units".
        units.Add(
            "catalogue", [&] { log.push_back("+catalogue"); },
            [&] { log.push_back("-catalogue"); });
        units.Add("units", nullptr, [&] {
            log.push_back("-units");
            throw Exception(QStringLiteral("broken"));
        });
        units.Add(
            "blender", [&] { log.push_back("+blender"); }, [&] { log.push_back("-blender"); });
        units.InitializeAll();
        testing::internal::CaptureStderr();
        // The finaliser of "units" throws, but FinalizeAll reports the failure on stderr, naming
        // the unit and the message, and goes on to the units added before it.
        units.FinalizeAll();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Finalization of units failed: broken\n");
    } // the destructor finalises nothing twice
    // Finalisers run in reverse order of Add, each exactly once, even though the destructor ran
    // after FinalizeAll.
    EXPECT_EQ(log, (std::vector<std::string>{"+catalogue", "+blender", "-blender", "-units",
                                             "-catalogue"}));
}

TEST(UnitRegistry, AFailedInitialisationUndoesTheUnitsBeforeIt)
{
    std::vector<std::string> log;
    UnitRegistry units;
    units.Add(
        "first", [&] { log.push_back("+first"); }, [&] { log.push_back("-first"); });
    units.Add(
        "second", [&] { throw Exception(QStringLiteral("no memory")); },
        [&] { log.push_back("-second"); });
    units.Add(
        "third", [&] { log.push_back("+third"); }, [&] { log.push_back("-third"); });
    // The exception from the second initialiser propagates. The first unit is finalised before
    // that, the failing unit's own finaliser is skipped, and the third unit is never touched.
    EXPECT_THROW(units.InitializeAll(), Exception);
    EXPECT_EQ(log, (std::vector<std::string>{"+first", "-first"}));
}

TEST(UnitRegistry, TheDestructorFinalisesWhatIsLeft)
{
    std::vector<std::string> log;
    {
        UnitRegistry units;
        units.Add("a", nullptr, [&] { log.push_back("-a"); });
        units.Add("b", nullptr, [&] { log.push_back("-b"); });
        units.InitializeAll();
    }
    // Without an explicit FinalizeAll, the destructor finalises the initialised units in reverse
    // order.
    EXPECT_EQ(log, (std::vector<std::string>{"-b", "-a"}));
}

}
