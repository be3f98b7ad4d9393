// Screens through the screen-file module: loading, the locale, layout and drawing,
// with the module's double (libQZB.so beside this program) and a recording class whose
// objects the double makes by name; the module missing or incomplete, through a probe
// program run from a folder of its own.

#include "osmark/classes.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadgets.h"
#include "osmark/images.h"
#include "osmark/tags.h"
#include "osmark/testing.h"
#include "part_file_samples.h"
#include "test_support/child_process.h"
#include "test_support/gdi_test_support.h"
#include "test_support/temp_folder.h"
#include "trennic/screens.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace screens_test_tests {

namespace {

// ---- A class that records what it is sent ------------------------------------------

// The number an element's object is known by in the record (its tag list's data).
constexpr Tag kRecordName = 0x8F000001u;
const char* const kRecordClass = "screenrecordgclass";

std::vector<std::string> g_calls;

struct RecordInstance {
    uintptr_t name;
};

std::string box_text(uintptr_t left, uintptr_t top, uintptr_t width, uintptr_t height)
{
    std::ostringstream text;
    text << static_cast<int32_t>(left) << ' ' << static_cast<int32_t>(top) << ' '
         << static_cast<int32_t>(width) << ' ' << static_cast<int32_t>(height);
    return text.str();
}

void record_set(uintptr_t name, const TagItem* tags)
{
    const std::string prefix = std::to_string(name);
    if (FindTagItem(IA_Left, tags) != nullptr)
        g_calls.push_back(prefix + " image " +
                          box_text(GetTagData(IA_Left, 0, tags), GetTagData(IA_Top, 0, tags),
                                   GetTagData(IA_Width, 0, tags), GetTagData(IA_Height, 0, tags)));
    if (FindTagItem(GA_Left, tags) != nullptr) {
        std::string call = prefix + " gadget " +
                           box_text(GetTagData(GA_Left, 0, tags), GetTagData(GA_Top, 0, tags),
                                    GetTagData(GA_Width, 0, tags), GetTagData(GA_Height, 0, tags));
        if (const auto* bounds = reinterpret_cast<const int32_t*>(GetTagData(GA_Bounds, 0, tags)))
            call += " bounds " +
                    box_text(static_cast<uintptr_t>(bounds[0]), static_cast<uintptr_t>(bounds[1]),
                             static_cast<uintptr_t>(bounds[2]), static_cast<uintptr_t>(bounds[3]));
        g_calls.push_back(call);
    }
}

uintptr_t dispatch_record(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW: {
        const uintptr_t made = DoSuperMethodA(cl, object, message);
        if (made != 0) {
            auto* instance =
                static_cast<RecordInstance*>(InstData(cl, reinterpret_cast<Object*>(made)));
            instance->name =
                GetTagData(kRecordName, 0, reinterpret_cast<SetMsg*>(message)->sm_AttrList);
        }
        return made;
    }
    case OM_SET:
        record_set(static_cast<RecordInstance*>(InstData(cl, object))->name,
                   reinterpret_cast<SetMsg*>(message)->sm_AttrList);
        return DoSuperMethodA(cl, object, message);
    case IM_DRAW: {
        const auto* draw = reinterpret_cast<ImageDrawMsg*>(message);
        g_calls.push_back(std::to_string(static_cast<RecordInstance*>(InstData(cl, object))->name) +
                          (draw->imd_RPort != nullptr ? " draw" : " draw without port"));
        return 0;
    }
    case GM_RENDER: {
        const auto* render = reinterpret_cast<gpRender*>(message);
        const bool complete = render->gpr_RPort != nullptr && render->gpr_Context != nullptr &&
                              render->gpr_Context->gc_Window != nullptr &&
                              render->gpr_Context->gc_RPort == render->gpr_RPort &&
                              render->gpr_Redraw == GREDRAW_REDRAW;
        g_calls.push_back(std::to_string(static_cast<RecordInstance*>(InstData(cl, object))->name) +
                          (complete ? " render" : " render without context"));
        return 0;
    }
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

// The class lives while the program runs; the objects go with the files.
class RecordClassEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        m_class = MakeClass(kRecordClass, "gadgetclass", nullptr, sizeof(RecordInstance));
        ASSERT_NE(m_class, nullptr);
        m_class->cl_Dispatcher = dispatch_record;
        ASSERT_NE(AddClass(m_class), 0);
    }
    void TearDown() override { FreeClass(m_class); }

private:
    Class* m_class = nullptr;
};

const testing::Environment* const g_record_class =
    testing::AddGlobalTestEnvironment(new RecordClassEnvironment);

// ---- Screen files for the double ----------------------------------------------------

// Main type 1, design 200 x 100, borders 20, 10, 20, 10.
const char* const kMainWindow = "window 1 0 200 100 20 10 20 10 0\n";

// One recording element per tag list: "element TYPE FLAGS X Y W H" gets name i + 1.
std::string recording_elements(const std::vector<std::string>& elements)
{
    std::string text;
    for (size_t i = 0; i < elements.size(); ++i)
        text += "tags 0x8F000001=" + std::to_string(i + 1) + "\n";
    for (size_t i = 0; i < elements.size(); ++i) {
        std::istringstream words(elements[i]);
        std::string type, flags, x, y, w, h;
        words >> type >> flags >> x >> y >> w >> h;
        text += std::string("element ") + kRecordClass + ' ' + type + ' ' + flags + " 0 " + x +
                ' ' + y + ' ' + w + ' ' + h + ' ' + std::to_string(i) + "\n";
    }
    return text;
}

class ScreenFiles : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.ok());
        m_log = m_folder.path("module.log");
        setenv("QZB_DOUBLE_LOG", m_log.c_str(), 1);
        g_calls.clear();
        QX_NewScreen(&m_screen);
    }
    void TearDown() override
    {
        QX_FreeScreen(&m_screen);
        unsetenv("QZB_DOUBLE_LOG");
        unsetenv("QZB_DOUBLE_LANGUAGE_ANSWER");
        unsetenv("QZB_DOUBLE_BUFFERS_ANSWER");
    }

    std::string screen_file(const std::string& text)
    {
        return m_folder.write("screen" + std::to_string(++m_files) + ".txt", text);
    }
    std::string module_log()
    {
        std::ifstream in(m_log);
        std::stringstream text;
        text << in.rdbuf();
        std::remove(m_log.c_str());
        return text.str();
    }
    void load(const std::string& text)
    {
        ASSERT_EQ(QX_LoadScreen(screen_file(text).c_str(), &m_screen), 0);
        g_calls.clear();
    }

    test_support::TempFolder m_folder;
    std::string m_log;
    int m_files = 0;
    QXScreenRec m_screen{};
};

// ---- Loading and the locale ---------------------------------------------------------

TEST_F(ScreenFiles, LoadingAnswersEachCase)
{
    enum class Argument {
        Given,
        NullName,
        NullRecord
    };
    struct Row {
        const char* what;
        std::string text;
        Argument argument;
        bool refuse_allocation;
        int32_t code;
        bool file_kept;
        RectangleBox design;
        const char* calls; // of the module, after the binding
    };
    // Bound first, so that the refused allocation is the module's.
    ASSERT_EQ(QX_LoadScreen(screen_file(kMainWindow).c_str(), &m_screen), 0);
    const std::string read_fails =
        "picture 4 4 0xFF0000\n" + recording_elements({"1 0 1 1 5 5"}) + "fail 7\n";
    const Row rows[] = {
        {"NULL name", kMainWindow, Argument::NullName, false, 2, false, {}, ""},
        {"NULL record", kMainWindow, Argument::NullRecord, false, 2, false, {}, ""},
        {"refused allocation", kMainWindow, Argument::Given, true, 1, false, {}, "AllocFile\n"},
        {"read fails with 7: the object is freed",
         read_fails,
         Argument::Given,
         false,
         7,
         false,
         {},
         "AllocFile\nReadFile\nFreeFile\n"},
        {"unknown statement",
         "frobnicate 1\n",
         Argument::Given,
         false,
         -25,
         false,
         {},
         "AllocFile\nReadFile\nFreeFile\n"},
        {"no window: kept, no design size",
         "string only\n",
         Argument::Given,
         false,
         3,
         true,
         {},
         "AllocFile\nReadFile\n"},
        {"success",
         kMainWindow,
         Argument::Given,
         false,
         0,
         true,
         {0, 0, 200, 100},
         "AllocFile\nReadFile\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QXScreenRec screen;
        QX_NewScreen(&screen);
        const std::string name = screen_file(row.text);
        module_log();
        if (row.refuse_allocation)
            osmark_testing_fail_allocations(0, 1);
        const int32_t code =
            QX_LoadScreen(row.argument == Argument::NullName ? nullptr : name.c_str(),
                          row.argument == Argument::NullRecord ? nullptr : &screen);
        osmark_testing_fail_allocations(0, 0);
        EXPECT_EQ(code, row.code);
        EXPECT_EQ(screen.sc_File != nullptr, row.file_kept);
        EXPECT_EQ(
            box_text(static_cast<uintptr_t>(screen.sc_DesignBox.x0),
                     static_cast<uintptr_t>(screen.sc_DesignBox.y0),
                     static_cast<uintptr_t>(screen.sc_DesignBox.x1),
                     static_cast<uintptr_t>(screen.sc_DesignBox.y1)),
            box_text(static_cast<uintptr_t>(row.design.x0), static_cast<uintptr_t>(row.design.y0),
                     static_cast<uintptr_t>(row.design.x1), static_cast<uintptr_t>(row.design.y1)));
        if (row.code != 0) {
            EXPECT_EQ(screen.sc_TreeGadget, nullptr) << "no inspector";
        }
        std::string calls = module_log();
        // The file names differ from row to row.
        for (size_t at = calls.find("ReadFile "); at != std::string::npos;
             at = calls.find("ReadFile ", at + 1))
            calls.erase(at + 8, calls.find('\n', at) - at - 8);
        EXPECT_EQ(calls, row.calls);
        QX_FreeScreen(&screen);
    }
}

TEST_F(ScreenFiles, LoadingAgainFreesTheOldFileFirst)
{
    const std::string first =
        screen_file(std::string(kMainWindow) + recording_elements({"3 1 5 10 10 20"}));
    const std::string second = screen_file("window 3 0 50 60 0 0 0 0 0\n");
    ASSERT_EQ(QX_LoadScreen(first.c_str(), &m_screen), 0);
    module_log();
    ASSERT_EQ(QX_LoadScreen(second.c_str(), &m_screen), 0);
    EXPECT_EQ(module_log().substr(0, 9), "FreeFile\n") << "before anything of the new file";
    EXPECT_EQ(m_screen.sc_DesignBox.x1, 50);
    EXPECT_EQ(m_screen.sc_DesignBox.y1, 60);
    // (The sanitizer's leak check sees the old file's object and bitmap go.)
}

TEST_F(ScreenFiles, TheLocaleReachesTheModule)
{
    const char* const sections = "ChangeLanguage 4 4 common 0 2000 0 msg1 2000 8000 0 unfold1 "
                                 "10000 2000 0 unfold2 12000 8000 0 "
                                 "autohelp 11 12\nReadCommonBuffers 21 22 23\nSetSystemFont 1\n";
    struct Row {
        const char* what;
        const char* language_answer;
        const char* buffers_answer;
        int32_t result;
    };
    const Row rows[] = {
        {"both succeed", "1", "0", 1},
        {"the language call answers 0", "0", "0", 0},
        {"the buffer call answers non-zero", "7", "5", 0},
    };
    const std::string old_path = GetClassPath();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        setenv("QZB_DOUBLE_LANGUAGE_ANSWER", row.language_answer, 1);
        setenv("QZB_DOUBLE_BUFFERS_ANSWER", row.buffers_answer, 1);
        module_log();
        EXPECT_EQ(QX_SetLocale("SCREENCLASSES:", 11, 12, 21, 22, 23), row.result);
        EXPECT_EQ(module_log(), sections) << "all three calls, whatever the answers";
        EXPECT_STREQ(GetClassPath(), "SCREENCLASSES:");
    }
    SetClassPath(old_path.c_str());
}

// ---- Layout -------------------------------------------------------------------------

TEST_F(ScreenFiles, LayoutPlacesEachRegionByItsScale)
{
    struct Row {
        const char* what;
        const char* window;
        std::vector<std::string> elements; // TYPE FLAGS X Y W H
        std::vector<std::string> placed;
    };
    const Row rows[] = {
        {"main type 1",
         kMainWindow,
         {"3 1 5 10 10 20", "1 2 40 2 20 6"},
         {"1 image 6 21 10 40", "2 gadget 111 3 45 6 bounds 111 3 45 6"}},
        {"window flag bit 0 keeps the sizes",
         "window 1 1 200 100 20 10 20 10 0\n",
         {"3 1 5 10 10 20", "1 2 40 2 20 6"},
         {"1 image 6 11 10 20", "2 gadget 61 3 20 6 bounds 61 3 20 6"}},
        {"main type 1, regions 3, 4 and 0",
         kMainWindow,
         {"0 3 2 10 4 4", "4 4 20 2 10 5", "0 0 100 50 10 10"},
         {"1 image 383 21 4 8", "2 image 66 193 22 5", "3 image 200 100 20 20"}},
        {"main type 2",
         "window 2 0 200 100 20 10 20 10 0\n",
         {"3 1 5 10 10 20", "0 2 40 2 20 6", "0 4 4 4 8 8"},
         // Region 1's vertical scale is (200 - 20) / (100 - 20).
         {"1 image 6 33 10 45", "2 image 81 3 40 6", "3 image 5 195 8 8"}},
        {"other types have region 0 only",
         "window 3 0 200 100 20 10 20 10 0\n",
         {"0 0 10 10 10 10", "0 1 10 10 10 10"},
         {"1 image 20 20 20 20"}},
        {"a design span of 0 gets scale 1",
         "window 1 0 40 0 20 10 20 10 0\n",
         {"1 2 5 2 10 6", "0 0 5 5 10 10"},
         {"1 gadget 26 3 10 6 bounds 26 3 10 6", "2 image 50 5 100 10"}},
        {"attributes, none and objectless elements are not placed",
         kMainWindow,
         {"2 0 5 5 5 5", "5 0 5 5 5 5"},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        load(std::string(row.window) + recording_elements(row.elements) +
             "element - 0 0 0 1 1 5 5\n");
        gdi_test::MemorySurface surface(400, 200);
        const RectangleBox target{0, 0, 400, 200};
        QX_ShowScreen(surface.dc(), &m_screen, &target);
        std::vector<std::string> placed;
        for (const std::string& call : g_calls) {
            if (call.find(" image ") != std::string::npos ||
                call.find(" gadget ") != std::string::npos)
                placed.push_back(call);
        }
        EXPECT_EQ(placed, row.placed);
    }
}

TEST_F(ScreenFiles, LayoutIsRedoneOnlyWhenTheTargetChanges)
{
    load(std::string(kMainWindow) + recording_elements({"3 1 5 10 10 20"}));
    gdi_test::MemorySurface surface(500, 300);
    struct Step {
        const char* what;
        RectangleBox target;
        const char* placed; // NULL: not laid out
    };
    const Step steps[] = {
        {"first", {0, 0, 400, 200}, "1 image 6 21 10 40"},
        {"same rectangle", {0, 0, 400, 200}, nullptr},
        {"moved, same size", {50, 30, 450, 230}, "1 image 56 51 10 40"},
        {"resized", {50, 30, 250, 130}, "1 image 56 41 10 20"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        g_calls.clear();
        QX_ShowScreen(surface.dc(), &m_screen, &step.target);
        ASSERT_FALSE(g_calls.empty());
        if (step.placed == nullptr)
            EXPECT_EQ(g_calls.front(), "1 draw");
        else
            EXPECT_EQ(g_calls.front(), step.placed);
    }
    EXPECT_DOUBLE_EQ(m_screen.sc_ScaleX, 1.0);
    EXPECT_DOUBLE_EQ(m_screen.sc_ScaleY, 1.0);
}

TEST_F(ScreenFiles, OutOfRangeDeviceValuesAreNeitherPlacedNorDrawn)
{
    // Design 1 x 1: a target a million times wider scales x by a million.
    load("window 3 0 1 1 0 0 0 0 0\n" + recording_elements({"0 0 30000 0 1 1", "0 0 0 0 1 1"}));
    gdi_test::MemorySurface surface(8, 8);
    const RectangleBox target{0, 0, 1000000, 8};
    QX_ShowScreen(surface.dc(), &m_screen, &target);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"2 image 0 0 1000000 8", "2 draw"}));
}

// ---- Drawing ------------------------------------------------------------------------

constexpr uint32_t kUntouched = 0x00123456;
constexpr uint32_t kGrey = 0x00C0C0C0;
constexpr uint32_t kBlack = 0;

// The elements of every type in table order, none of them placed where the culling
// would drop it: display 1, gadget 2, attribute 3, frame 4, picture 5, none 6.
const std::vector<std::string> kEveryType = {"0 0 100 50 10 10", "1 0 60 50 10 10",
                                             "2 0 20 20 5 5",    "3 0 30 30 10 10",
                                             "4 0 40 40 10 10",  "5 0 50 20 5 5"};

TEST_F(ScreenFiles, DrawingFillsBordersAndPassesFramesPicturesGadgetsDisplays)
{
    load(std::string(kMainWindow) + recording_elements(kEveryType) + "element - 3 0 0 10 10 5 5\n");
    gdi_test::MemorySurface surface(400, 200);
    surface.fill(kUntouched);
    const RectangleBox target{0, 0, 400, 200};
    QX_ShowScreen(surface.dc(), &m_screen, &target);

    std::vector<std::string> drawn;
    for (const std::string& call : g_calls) {
        if (call.find(" image ") == std::string::npos && call.find(" gadget ") == std::string::npos)
            drawn.push_back(call);
    }
    EXPECT_EQ(drawn, (std::vector<std::string>{"4 draw", "5 draw", "2 render", "1 draw"}));
    struct Probe {
        int x, y;
        uint32_t pixel;
    };
    const Probe probes[] = {{0, 0, kGrey},      {19, 100, kGrey},  {20, 10, kBlack},
                            {379, 189, kBlack}, {380, 100, kGrey}, {200, 9, kGrey},
                            {200, 190, kGrey},  {399, 199, kGrey}, {200, 100, kBlack},
                            {20, 189, kBlack}};
    for (const Probe& probe : probes) {
        SCOPED_TRACE(std::to_string(probe.x) + "," + std::to_string(probe.y));
        EXPECT_EQ(surface.at(probe.x, probe.y), probe.pixel);
    }
    EXPECT_EQ(surface.count(kGrey) + surface.count(kBlack), 400 * 200);
    EXPECT_EQ(surface.count(kBlack), 360 * 180);
}

uintptr_t record_back_fill(Hook* hook, void* /*port*/, void* message)
{
    const auto* box = static_cast<const RectangleBox*>(message);
    reinterpret_cast<std::vector<std::string>*>(hook->h_Data)
        ->push_back(box_text(static_cast<uintptr_t>(box->x0), static_cast<uintptr_t>(box->y0),
                             static_cast<uintptr_t>(box->x1), static_cast<uintptr_t>(box->y1)));
    return 0;
}

TEST_F(ScreenFiles, TheBackFillHookFillsWhatIsOutsideTheInnerArea)
{
    std::vector<std::string> filled;
    Hook hook{};
    hook.h_Entry = record_back_fill;
    hook.h_Data = reinterpret_cast<uintptr_t>(&filled);
    gdi_test::MemorySurface surface(400, 200);
    const RectangleBox target{0, 0, 400, 200};
    struct Row {
        const char* what;
        const char* window;
        std::vector<std::string> filled;
    };
    const Row rows[] = {
        {"main type: the four borders",
         kMainWindow,
         {"0 0 400 10", "0 190 400 200", "0 10 20 190", "380 10 400 190"}},
        {"other types: the whole target", "window 4 0 200 100 20 10 20 10 0\n", {"0 0 400 200"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        load(row.window);
        m_screen.sc_BackFill = &hook;
        surface.fill(kUntouched);
        filled.clear();
        QX_ShowScreen(surface.dc(), &m_screen, &target);
        EXPECT_EQ(filled, row.filled);
    }
    EXPECT_EQ(surface.count(kUntouched), 400 * 200)
        << "the hook draws nothing, and type 4 has no inner area";
}

TEST_F(ScreenFiles, TheClipBoxLimitsTheDrawing)
{
    load(std::string(kMainWindow) + recording_elements(kEveryType));
    gdi_test::MemorySurface surface(400, 200);
    const RectangleBox target{0, 0, 400, 200};
    struct Row {
        const char* what;
        RectangleBox clip, area;
        RECT ink; // right < left: nothing
        std::vector<std::string> drawn;
    };
    const Row rows[] = {
        {"clip box alone", {0, 0, 70, 65}, {}, {0, 0, 69, 64}, {"4 draw"}},
        {"clip box within the area box",
         {0, 0, 70, 65},
         {10, 10, 30, 30},
         {10, 10, 29, 29},
         {"4 draw"}},
        {"clip box missing the area box",
         {0, 0, 10, 10},
         {100, 100, 200, 200},
         {400, 200, -1, -1},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_screen.sc_ClipBox = row.clip;
        m_screen.sc_AreaBox = row.area;
        surface.fill(kUntouched);
        SetTextColor(surface.dc(), RGB(1, 2, 3));
        const HGDIOBJ pen = GetCurrentObject(surface.dc(), OBJ_PEN);
        const HGDIOBJ brush = GetCurrentObject(surface.dc(), OBJ_BRUSH);
        const HGDIOBJ font = GetCurrentObject(surface.dc(), OBJ_FONT);
        g_calls.clear();
        QX_ShowScreen(surface.dc(), &m_screen, &target);
        const RECT ink = surface.ink(kUntouched);
        EXPECT_EQ(box_text(static_cast<uintptr_t>(ink.left), static_cast<uintptr_t>(ink.top),
                           static_cast<uintptr_t>(ink.right), static_cast<uintptr_t>(ink.bottom)),
                  box_text(static_cast<uintptr_t>(row.ink.left),
                           static_cast<uintptr_t>(row.ink.top),
                           static_cast<uintptr_t>(row.ink.right),
                           static_cast<uintptr_t>(row.ink.bottom)));
        std::vector<std::string> drawn;
        for (const std::string& call : g_calls) {
            if (call.find(" image ") == std::string::npos &&
                call.find(" gadget ") == std::string::npos)
                drawn.push_back(call);
        }
        EXPECT_EQ(drawn, row.drawn);
        EXPECT_EQ(GetTextColor(surface.dc()), RGB(1, 2, 3));
        EXPECT_EQ(GetCurrentObject(surface.dc(), OBJ_PEN), pen);
        EXPECT_EQ(GetCurrentObject(surface.dc(), OBJ_BRUSH), brush);
        EXPECT_EQ(GetCurrentObject(surface.dc(), OBJ_FONT), font);
        RECT clip{};
        EXPECT_EQ(GetClipBox(surface.dc(), &clip), SIMPLEREGION);
        EXPECT_EQ(clip.right, 400) << "no clip region is left behind";
    }
}

// ---- Bad input ----------------------------------------------------------------------

TEST_F(ScreenFiles, NullArgumentsAndIncompleteRecordsDrawNothing)
{
    gdi_test::MemorySurface surface(40, 40);
    surface.fill(kUntouched);
    const RectangleBox target{0, 0, 40, 40};
    QX_NewScreen(nullptr);
    QX_FreeScreen(nullptr);
    QX_ShowScreen(nullptr, &m_screen, &target);
    QX_ShowScreen(surface.dc(), nullptr, &target);
    QX_ShowScreen(surface.dc(), &m_screen, nullptr);
    QX_ShowScreen(surface.dc(), &m_screen, &target) /* no file */;
    QX_ShowGeometry(nullptr, nullptr, nullptr);
    QX_ShowGeometry(surface.dc(), nullptr, nullptr);
    ASSERT_EQ(QX_LoadScreen(screen_file("string no window\n").c_str(), &m_screen), 3);
    QX_ShowScreen(surface.dc(), &m_screen, &target) /* a file without window */;
    EXPECT_EQ(surface.count(kUntouched), 40 * 40);
}

TEST_F(ScreenFiles, AnObjectMadeByHandDrawsWithoutHarm)
{
    // NULL tables and entries, and a gadget element whose object is no gadget.
    Object* image = NewObject(nullptr, "imageclass", IA_Width, 5, IA_Height, 5);
    ASSERT_NE(image, nullptr);
    QXWindowDesc window{};
    window.fw_Type = QXWindowMain1;
    window.fw_Width = 40;
    window.fw_Height = 40;
    QXScreenElement element{};
    element.oe_Type = QXElementGadget;
    element.oe_Object = image;
    element.oe_Width = 5;
    element.oe_Height = 5;
    void* entries[] = {nullptr, &element};
    QXScreenTable elements{2, entries};
    QXScreenTable empty{3, nullptr};
    QXScreenFile file{};
    file.sf_Window = &window;
    file.sf_Elements = &elements;
    file.sf_Strings = &empty;
    gdi_test::MemorySurface surface(40, 40);
    const RectangleBox target{0, 0, 40, 40};
    m_screen.sc_File = &file;
    m_screen.sc_DesignBox = RectangleBox{0, 0, 40, 40};
    QX_ShowScreen(surface.dc(), &m_screen, &target);
    file.sf_Elements = &empty;
    m_screen.sc_LayoutBox = RectangleBox{};
    QX_ShowScreen(surface.dc(), &m_screen, &target);
    EXPECT_EQ(surface.count(kBlack), 40 * 40) << "no borders: the whole target is inside";
    m_screen.sc_File = nullptr;
    DisposeObject(image);
}

TEST(ShowGeometry, DrawsThePartOfTheRecord)
{
    QXGeometryRec geometry;
    QX_NewGeometry(&geometry);
    const std::vector<uint8_t> bytes = kzv::write_part(kzv::plate({15, 20, 0}));
    ASSERT_EQ(QX_LoadGeometryMem(bytes.data(), static_cast<uint32_t>(bytes.size()), &geometry), 0);
    gdi_test::MemorySurface surface(64, 64);
    surface.fill(gdi_test::kWhitePixel);
    RectangleRec rect{0, 0, 63, 63};
    QX_ShowGeometry(nullptr, &geometry, &rect);
    QX_ShowGeometry(surface.dc(), nullptr, &rect);
    EXPECT_EQ(surface.count(gdi_test::kWhitePixel), 64 * 64) << "nothing without a DC or record";
    QX_ShowGeometry(surface.dc(), &geometry, &rect);
    EXPECT_LT(surface.count(gdi_test::kWhitePixel), 64 * 64);
    QX_FreeGeometry(&geometry);
}

// ---- The module missing or incomplete -----------------------------------------------

std::string folder_of(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

TEST(ScreenModule, IsTriedAgainAtEveryCallNeedsAllSixEntriesAndGoesWithTheExitList)
{
    struct Row {
        const char* what;
        const char* module;
        const char* output;
    };
    const Row rows[] = {
        {"the double", "libQZB.so", "before 2 0\nafter 0 1 loaded\nexit list: unloaded\n"},
        {"without QZB_SetSystemFont", "libQZB_no_system_font.so",
         "before 2 0\nafter 2 0 unloaded\nexit list: unloaded\n"},
    };
    const std::string libraries = folder_of(folder_of(test_support::program_beside_test("x")));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test_support::TempFolder folder;
        ASSERT_TRUE(folder.ok());
        std::ifstream in(libraries + "/trennic_screen_probe", std::ios::binary);
        std::stringstream program;
        program << in.rdbuf();
        const std::string probe = folder.write("trennic_screen_probe", program.str());
        ASSERT_EQ(chmod(probe.c_str(), 0755), 0);
        const std::string screen = folder.write("screen.txt", kMainWindow);
        const test_support::ChildResult result =
            test_support::run_child(probe, {test_support::program_beside_test(row.module), screen},
                                    {{"LD_LIBRARY_PATH", libraries}, {"QZB_DOUBLE_LOG", ""}});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, row.output);
    }
}

}

}
