// The text editor gadget's styles, scanner modules and bracket matching. The scanner is
// the test double "digits" (bin/editor_scanners/), copied into the scanner folder of an
// "ENV:" of the test's own; it styles runs of digits and counts its calls, which a test
// reads through the same loaded file.

#include "gui/classes/editor/editor_internal.h"
#include "editor_test_lines.h"
#include "image_test_support.h"
#include "osmark/assigns.h"
#include "osmark/classes.h"
#include "osmark/files.h"
#include "osmark/fonts.h"
#include "osmark/gadget_classes.h"
#include "osmark/list_gadgets.h"
#include "osmark/raster_ports.h"
#include "test_support/child_process.h"
#include "test_support/files.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace editor_scanner_tests {

namespace {

using image_test_support::ObjectPtr;
using osmark::editor::EditData;
using osmark::editor::EditLine;
using osmark::editor::EditStyleRun;

// What the double answers (see digits_scanner.c).
constexpr int32_t kDigitStyle = 1;
constexpr int32_t kDigitCell = 10;
constexpr int32_t kDigitLineHeight = 20;
constexpr Colour kDigitTextPen = 0x0000C0u;

constexpr char kScannerFolder[] = "system/classes/gadgets/editgclass/scanners/";

using StyleRun = std::tuple<int32_t, int32_t, int32_t>; // style, length, width

std::vector<StyleRun> runs_of(const EditLine& record)
{
    std::vector<StyleRun> result;
    for (uint32_t i = 0; i < PagedArrayGetCount(record.runs); ++i) {
        const auto* run = static_cast<const EditStyleRun*>(PagedArrayGet(record.runs, i));
        result.emplace_back(run->style, run->length, run->width);
    }
    return result;
}

// The width of a text in a font, measured as any caller of the fonts would.
int32_t text_length(TextFont* font, const std::string& text)
{
    RastPort* rp = __GetRastPort();
    TextFont* previous = rp->rp_Font;
    SetFont(rp, font);
    const int32_t width = TextLength(rp, text.c_str(), static_cast<int32_t>(text.size()));
    SetFont(rp, previous);
    return width;
}

// The double's steering and counters, through its loaded file.
class ScannerDouble {
public:
    // The editor later loads the same file, and dlopen gives back the image already in the process
    // for the same path, so the counters read here are the ones the editor's calls advance; a
    // failed load is only an EXPECT, so the test carries on.
    explicit ScannerDouble(const std::string& path)
        : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        EXPECT_NE(m_handle, nullptr) << dlerror();
    }
    ~ScannerDouble()
    {
        // Releases only a handle that was opened, so the reference the constructor took is given
        // back; after that, is_loaded shows whether the editor still holds the file.
        if (m_handle != nullptr)
            dlclose(m_handle);
    }
    // Copies are refused because each copy would dlclose the one handle again.
    ScannerDouble(const ScannerDouble&) = delete;
    ScannerDouble& operator=(const ScannerDouble&) = delete;

    // The argument names the double's entry point whose calls are counted, as in "OpenScanner" or
    // "ScanMatch".
    int calls(const char* entry) const
    {
        return function<int (*)(const char*)>("digits_scanner_calls")(entry);
    }
    void refuse_open(bool refuse) const
    {
        function<void (*)(int)>("digits_scanner_refuse_open")(refuse ? 1 : 0);
    }
    // Sets the height the double reports; the tests feed it 0 and -20 to check that heights below
    // one pixel are ignored.
    void line_height(int32_t height) const
    {
        function<void (*)(int32_t)>("digits_scanner_line_height")(height);
    }
    // With true, the double answers the match itself and the cursor stays where it was; with
    // false, matching falls through to the editor's own.
    void take_match(bool take) const
    {
        function<void (*)(int)>("digits_scanner_take_match")(take ? 1 : 0);
    }

private:
    // Looks the exported symbol up by name; the pointer type given must match the double's C
    // signature, since the cast checks nothing.
    template <typename Function>
    Function function(const char* name) const
    {
        return reinterpret_cast<Function>(dlsym(m_handle, name));
    }

    void* m_handle;
};

// RTLD_NOLOAD returns a handle only when the file is already in the process and loads nothing;
// closing it at once leaves the reference count as it was.
bool is_loaded(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

// A 400 by 200 gadget at the origin, made with no window.
ObjectPtr make_editor()
{
    const TagItem tags[] = {
        {GA_Left, 0}, {GA_Top, 0}, {GA_Width, 400}, {GA_Height, 200}, {TagEnd, 0}};
    return ObjectPtr(NewObjectA(osmark::editor::edit_class(), nullptr, tags));
}

// An editor headless, with "ENV:" at a folder of the test's own (no scanner folder yet).
class EditorScanner : public ::testing::Test {
protected:
    // A fresh folder becomes "ENV:" for each test before the editor is made, so the scanner folder
    // and every scanner the tests name live under it.
    void SetUp() override
    {
        ASSERT_TRUE(m_env.ok());
        ASSERT_EQ(AssignPath("ENV", m_env.path().c_str()), 1);
        m_editor = make_editor();
        ASSERT_NE(m_editor, nullptr);
        m_data = osmark::editor::edit_data(m_editor.get());
    }

    // The editor is disposed of before the assign is removed.
    void TearDown() override
    {
        m_editor.reset();
        (void)AssignPath("ENV", nullptr); // taking away: it may not be there
    }

    Object* editor() const { return m_editor.get(); }
    EditData& data() const { return *m_data; }

    // Copies a built double into the scanner folder under a name; its path.
    std::string install(const char* built, const std::string& name) const
    {
        // Reads the built double from beside the test program; an empty read marks a failure but
        // lets the install go on.
        const std::string bytes =
            test_support::read_file(test_support::program_beside_test("editor_scanners/") + built);
        EXPECT_FALSE(bytes.empty()) << built;
        // Returns the written file's path, which ScannerDouble then opens.
        return m_env.write(kScannerFolder + name, bytes);
    }

    void load(const std::vector<const char*>& lines)
    {
        editor_test_lines::replace_lines(editor(), data(), lines);
    }

    // Each command runs in an undo group begun just before it; the tests take 0 as success and -1
    // as failure.
    int32_t run(const char* name, std::initializer_list<const char*> arguments = {})
    {
        osmark::editor::start_undo_group(data());
        return osmark::editor::run_command(editor(), data(), name, arguments);
    }

    EditLine& line(int32_t index) const
    {
        EditLine* record = osmark::editor::line(editor(), data(), index);
        EXPECT_NE(record, nullptr);
        return *record;
    }

    // Read through the gadget's attribute rather than EditData, so the tests see the height the
    // list side of the gadget uses.
    uintptr_t row_height() const
    {
        uintptr_t height = 0;
        GetAttr(LISTGA_RowHeight, editor(), &height);
        return height;
    }

    std::pair<int32_t, int32_t> cursor() const
    {
        return {data().cursor_line, data().cursor_column};
    }

    // Every line one run of style 0 as wide as the line.
    void expect_plain_lines()
    {
        // Checks the state after a scanner has gone or never opened: every line is measured again
        // in the editor's base font.
        for (int32_t i = 0; i < data().line_count; ++i) {
            SCOPED_TRACE("line " + std::to_string(i));
            const EditLine& record = line(i);
            const int32_t width = text_length(data().font, record.text);
            // One run covering record.length, so no styled runs survive.
            EXPECT_EQ(runs_of(record), (std::vector<StyleRun>{{0, record.length, width}}));
            EXPECT_EQ(record.width, width);
        }
    }

    test_support::TempFolder m_env;
    ObjectPtr m_editor;
    EditData* m_data = nullptr;
};

}

// ---- Styles without a scanner -------------------------------------------------------------

TEST_F(EditorScanner, WithoutAScannerALineIsOneRunInTheStyleOfItsFlags)
{
    // The flags set on the line and the style its single run must then take.
    struct Case {
        uint32_t flags;
        int32_t style;
    };
    // With both flags set, the protected style wins over the marked one.
    const Case cases[] = {
        {0, osmark::editor::kStyleText},
        {osmark::editor::kLineIsProtected, osmark::editor::kStyleProtected},
        {osmark::editor::kLineMarked, osmark::editor::kStyleMarked},
        {osmark::editor::kLineIsProtected | osmark::editor::kLineMarked,
         osmark::editor::kStyleProtected},
    };
    load({"int x = 42; // the answer"});
    const int32_t width = text_length(data().font, "int x = 42; // the answer");
    ASSERT_GT(width, 0);
    // The same line is scanned again for each case; only the flags change, so the width stays the
    // measured width of the text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EditLine& record = line(0);
        record.flags = c.flags;
        osmark::editor::scan_line(editor(), data(), record);
        EXPECT_EQ(runs_of(record), (std::vector<StyleRun>{{c.style, record.length, width}}));
        EXPECT_EQ(record.width, width);
    }
}

TEST_F(EditorScanner, WithoutAScannerTheStyleTableGivesTheLookAndOtherStylesTakeStyleZeros)
{
    // Slots 2 and 3 of the table hold styles 0 and -1; style 7 has no entry of its own, so it must
    // come back with style 0's pen and the editor's font.
    data().styles[2].text_pen = 0x123456u; // style 0
    data().styles[3].text_pen = 0x654321u; // style -1
    EXPECT_EQ(osmark::editor::style_entry(data(), 0).text_pen, 0x123456u);
    EXPECT_EQ(osmark::editor::style_entry(data(), 7).text_pen, 0x123456u);
    EXPECT_EQ(osmark::editor::style_entry(data(), -1).text_pen, 0x654321u);
    EXPECT_EQ(osmark::editor::style_font(data(), 7), data().font);
    int32_t height = 0;
    // With no scanner the editor answers the line height query itself, as the font's height plus
    // 2, so an 8 pixel font gives 10; query 2 gets no answer.
    ASSERT_TRUE(osmark::editor::scan_data(data(), osmark::editor::kScanLineHeight, &height));
    EXPECT_EQ(height, data().font->tf_YSize + 2);
    EXPECT_FALSE(osmark::editor::scan_data(data(), 2, &height));
}

// ---- Bracket and comment matching ---------------------------------------------------------

TEST_F(EditorScanner, MatchGoesToThePartnerOrStays)
{
    // Each case loads its lines, puts the cursor on `from`, runs "match" and expects the cursor at
    // `to`.
    struct Case {
        const char* name;
        std::vector<const char*> lines;
        std::pair<int32_t, int32_t> from;
        std::pair<int32_t, int32_t> to;
    };
    const Case cases[] = {
        {"first ( to the last )", {"f(a(b)c)"}, {0, 1}, {0, 7}},
        {"last ) back to the first (", {"f(a(b)c)"}, {0, 7}, {0, 1}},
        {"inner pair", {"f(a(b)c)"}, {0, 3}, {0, 5}},
        {"[ and {", {"x[{a}]"}, {0, 1}, {0, 5}},
        {"} back", {"x[{a}]"}, {0, 4}, {0, 2}},
        {"backquote to apostrophe", {"`a `b' c'"}, {0, 0}, {0, 8}},
        {"apostrophe back", {"`a `b' c'"}, {0, 5}, {0, 3}},
        {"across an empty line", {"if (a", "", "  b)"}, {0, 3}, {2, 3}},
        {"back across lines", {"if (a", "", "  b)"}, {2, 3}, {0, 3}},
        {"closer's star back over a nested comment", {"/* a /* b */ c */"}, {0, 15}, {0, 1}},
        {"closer's slash to the opener's slash", {"/* a /* b */ c */"}, {0, 16}, {0, 0}},
        {"opener's slash forward over a nested one", {"/* a /* b */ c */"}, {0, 0}, {0, 16}},
        {"opener's star to the closer's star", {"/* a /* b */ c */"}, {0, 1}, {0, 15}},
        {"comment across lines", {"/* a", "/* b */", "c */"}, {0, 0}, {2, 3}},
        {"no partner forward", {"f(a", "b"}, {0, 1}, {0, 1}},
        {"no partner back", {"a)"}, {0, 1}, {0, 1}},
        {"a lone star", {"a * b"}, {0, 2}, {0, 2}},
        {"another character", {"f(a)"}, {0, 0}, {0, 0}},
        {"past the line's end", {"f(a)"}, {0, 6}, {0, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.lines);
        osmark::editor::go_to(editor(), data(), c.from.first, c.from.second);
        run("match");
        EXPECT_EQ(cursor(), c.to);
    }
}

TEST_F(EditorScanner, MatchReadsTheCursorLineFromTheWorkLine)
{
    load({"x", "y)"});
    osmark::editor::insert_text(editor(), data(), 0, "(");
    run("match");
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
    EXPECT_EQ(std::string(line(0).text), "(x"); // written back
}

// ---- Scanner modules ----------------------------------------------------------------------

TEST_F(EditorScanner, TheDoubleStylesDigitsAndSetsTheRowHeight)
{
    // The file is copied into the scanner folder first, and the test opens it before the editor
    // does, so both share one loaded image.
    const std::string path = install("digits", "digits");
    ScannerDouble scanner(path);
    load({"ab12cd3", "plain"});
    // The argument names a file inside the scanner folder; opening rescans every line with the
    // double.
    ASSERT_EQ(run("open_scanner", {"digits"}), 0);
    ASSERT_NE(data().scanner, nullptr);
    EXPECT_EQ(scanner.calls("OpenScanner"), 1);
    // "ab12cd3" splits into "ab", "12", "cd" and "3"; the digits take kDigitStyle, and each
    // character is kDigitCell wide, so the runs come to 20, 20, 20 and 10, 70 in all.
    const std::vector<StyleRun> styled = {{0, 2, 2 * kDigitCell},
                                          {kDigitStyle, 2, 2 * kDigitCell},
                                          {0, 2, 2 * kDigitCell},
                                          {kDigitStyle, 1, kDigitCell}};
    EXPECT_EQ(runs_of(line(0)), styled);
    EXPECT_EQ(line(0).width, 7 * kDigitCell);
    // The work record is the cursor line's copy while it is edited, and it is styled as well.
    EXPECT_EQ(runs_of(data().work_record), styled); // the cursor line as it is edited
    EXPECT_EQ(runs_of(line(1)), (std::vector<StyleRun>{{0, 5, 5 * kDigitCell}}));
    // Opening asks for a redraw of everything, and the row height follows the scanner's answer.
    EXPECT_NE(data().redraw_flags & osmark::editor::kRedrawAll, 0u);
    EXPECT_EQ(row_height(), static_cast<uintptr_t>(kDigitLineHeight));
    EXPECT_EQ(data().line_height, kDigitLineHeight);
    // Its own style is its answer; the editor's styles stay the table's.
    EXPECT_EQ(osmark::editor::style_entry(data(), kDigitStyle).text_pen, kDigitTextPen);
    EXPECT_EQ(osmark::editor::style_entry(data(), 0).text_pen, data().styles[2].text_pen);
    // Edits of the work line are scanned as they are made.
    osmark::editor::go_to(editor(), data(), 1, 5);
    osmark::editor::insert_text(editor(), data(), 5, "99");
    EXPECT_EQ(runs_of(data().work_record),
              (std::vector<StyleRun>{{0, 5, 5 * kDigitCell}, {kDigitStyle, 2, 2 * kDigitCell}}));
}

TEST_F(EditorScanner, ALineHeightBelowOnePixelLeavesTheRowHeight)
{
    const std::string path = install("digits", "digits");
    ScannerDouble scanner(path);
    const uintptr_t before = row_height();
    const int32_t line_height = data().line_height;
    // Each pass opens again, which closes the previous scanner first; the open still succeeds, but
    // neither the row height nor the line height changes.
    for (const int32_t height : {0, -20}) {
        SCOPED_TRACE(height);
        scanner.line_height(height);
        ASSERT_EQ(run("open_scanner", {"digits"}), 0);
        EXPECT_EQ(row_height(), before);
        EXPECT_EQ(data().line_height, line_height);
    }
}

TEST_F(EditorScanner, CloseScannerLeavesPlainLinesAndAFullRedraw)
{
    const std::string path = install("digits", "digits");
    ScannerDouble scanner(path);
    load({"ab12cd3", "x 1"});
    ASSERT_EQ(run("open_scanner", {"digits"}), 0);
    // Cleared so that the redraw flag checked below can only come from the close.
    data().redraw_flags = 0;
    EXPECT_EQ(run("close_scanner"), 0);
    EXPECT_EQ(data().scanner, nullptr);
    EXPECT_EQ(scanner.calls("CloseScanner"), 1);
    expect_plain_lines();
    EXPECT_NE(data().redraw_flags & osmark::editor::kRedrawAll, 0u);
    // With the scanner gone, the row height falls back to the font's height plus 2.
    EXPECT_EQ(row_height(), static_cast<uintptr_t>(data().font->tf_YSize + 2));
    // Closing again closes nothing.
    EXPECT_EQ(run("close_scanner"), 0);
    EXPECT_EQ(scanner.calls("CloseScanner"), 1);
}

TEST_F(EditorScanner, SetupScannerCallsTheScannerAndRescans)
{
    const std::string path = install("digits", "digits");
    ScannerDouble scanner(path);
    load({"a1"});
    ASSERT_EQ(run("open_scanner", {"digits"}), 0);
    // Zeroed so that a width of 2 * kDigitCell afterwards, the two cells of "a1", proves the line
    // was scanned again.
    line(0).width = 0;
    data().redraw_flags = 0;
    EXPECT_EQ(run("setup_scanner"), 0);
    EXPECT_EQ(scanner.calls("SetupScanner"), 1);
    EXPECT_EQ(line(0).width, 2 * kDigitCell);
    EXPECT_NE(data().redraw_flags & osmark::editor::kRedrawAll, 0u);
}

TEST_F(EditorScanner, AnotherOpenClosesTheLoadedScannerFirst)
{
    const std::string path = install("digits", "digits");
    ScannerDouble scanner(path);
    ASSERT_EQ(run("open_scanner", {"digits"}), 0);
    // The second open calls CloseScanner once on the loaded scanner, then OpenScanner again, and
    // leaves a scanner loaded.
    ASSERT_EQ(run("open_scanner", {"digits"}), 0);
    EXPECT_EQ(scanner.calls("OpenScanner"), 2);
    EXPECT_EQ(scanner.calls("CloseScanner"), 1);
    EXPECT_NE(data().scanner, nullptr);
}

TEST_F(EditorScanner, MatchAsksTheScannerFirst)
{
    const std::string path = install("digits", "digits");
    ScannerDouble scanner(path);
    load({"f(a)"});
    ASSERT_EQ(run("open_scanner", {"digits"}), 0);
    // Column 1 is the "(" of "f(a)"; its partner is at column 3.
    osmark::editor::set_column(editor(), data(), 1);
    // The scanner takes the match, so the cursor stays on column 1; once it declines, the editor's
    // own matching moves it to column 3. ScanMatch is called both times.
    scanner.take_match(true);
    run("match");
    EXPECT_EQ(scanner.calls("ScanMatch"), 1);
    EXPECT_EQ(cursor(), std::make_pair(0, 1)); // the scanner did the matching
    scanner.take_match(false);
    run("match");
    EXPECT_EQ(scanner.calls("ScanMatch"), 2);
    EXPECT_EQ(cursor(), std::make_pair(0, 3));
}

TEST_F(EditorScanner, AScannerThatCannotOpenLeavesNoneLoaded)
{
    struct Case {
        const char* name;
        const char* built; // copied as the file "scanner", or NULL
        const char* argument;
        bool refuse;
    };
    // Cases: a double built without ScanLine; OpenScanner refusing; a missing file; a file that is
    // not a shared library; a name with "..", refused although it points back into the same
    // folder; an empty name. Each must return -1, set the error text and leave no scanner and
    // plain lines.
    const Case cases[] = {
        {"lacks ScanLine", "no_scan_line", "scanner", false},
        {"OpenScanner refuses", "digits", "scanner", true},
        {"no such file", nullptr, "nothing", false},
        {"not a library", nullptr, "text", false},
        {"a name that leaves the folder", "digits", "../scanners/scanner", false},
        {"an empty name", nullptr, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder as "ENV:", in place of the fixture's, so files from one
        // case are not seen by the next.
        test_support::TempFolder env;
        ASSERT_TRUE(env.ok());
        ASSERT_EQ(AssignPath("ENV", env.path().c_str()), 1);
        // Written in every case for the "not a library" case to name.
        env.write(std::string(kScannerFolder) + "text", "not a library\n");
        std::string path;
        if (c.built != nullptr) {
            path = env.write(std::string(kScannerFolder) + "scanner",
                             test_support::read_file(
                                 test_support::program_beside_test("editor_scanners/") + c.built));
        }
        {
            // Kept in a scope so the test's handle is closed before is_loaded is asked.
            std::unique_ptr<ScannerDouble> scanner;
            if (c.built != nullptr) {
                scanner = std::make_unique<ScannerDouble>(path);
                scanner->refuse_open(c.refuse);
            }
            load({"a1"});
            // Cleared so that the message checked below can only come from this open.
            data().error_text = nullptr;
            EXPECT_EQ(run("open_scanner", {c.argument}), -1);
            EXPECT_STREQ(data().error_text, "Unable to open scanner");
            EXPECT_EQ(data().scanner, nullptr);
            expect_plain_lines();
            if (scanner != nullptr) {
                EXPECT_EQ(scanner->calls("CloseScanner"), 0); // a refused open closes nothing
            }
        }
        // With the test's handle gone, the file must be out of the process, so the editor unloaded
        // whatever it loaded.
        if (c.built != nullptr) {
            EXPECT_FALSE(is_loaded(path));
        }
    }
}

TEST_F(EditorScanner, AFailedOpenUnloadsTheScannerLoadedBefore)
{
    const std::string path = install("digits", "digits");
    ScannerDouble scanner(path);
    load({"a1"});
    ASSERT_EQ(run("open_scanner", {"digits"}), 0);
    // Opening a missing name first closes the loaded double, with one CloseScanner, and then
    // fails, leaving none loaded.
    EXPECT_EQ(run("open_scanner", {"nothing"}), -1);
    EXPECT_EQ(data().scanner, nullptr);
    EXPECT_EQ(scanner.calls("CloseScanner"), 1);
    expect_plain_lines();
}

TEST_F(EditorScanner, TheScannerFolderIsMadeWhenMissing)
{
    // The fixture makes no scanner folder; even a failed open must create it.
    const std::string folder = m_env.path(kScannerFolder);
    ASSERT_FALSE(test_support::exists(folder));
    EXPECT_EQ(run("open_scanner", {"digits"}), -1);
    EXPECT_TRUE(test_support::exists(folder));
}

TEST_F(EditorScanner, DisposingOfTheEditorUnloadsItsScanner)
{
    const std::string path = install("digits", "digits");
    {
        ScannerDouble scanner(path);
        ASSERT_EQ(run("open_scanner", {"digits"}), 0);
        // Disposing of the editor calls CloseScanner on its scanner while the test still holds its
        // own handle.
        m_editor.reset();
        EXPECT_EQ(scanner.calls("CloseScanner"), 1);
    }
    // A new editor takes m_data as well, since the old pointer belonged to the disposed editor.
    m_editor = make_editor();
    m_data = osmark::editor::edit_data(m_editor.get());
    ASSERT_EQ(run("open_scanner", {"digits"}), 0);
    // This time the test holds no handle, so only the editor's reference keeps the file loaded,
    // and disposing of the editor must drop it.
    EXPECT_TRUE(is_loaded(path));
    m_editor.reset();
    EXPECT_FALSE(is_loaded(path));
}

}
