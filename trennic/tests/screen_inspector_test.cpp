// The screen inspector: the node tree of screen-file objects built directly, the
// rendered element thumbnails, the tree gadget and its callbacks, and the opening of the
// tree at its warnings.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "osmark/bitmaps.h"
#include "osmark/classes.h"
#include "osmark/formatted_text.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadgets.h"
#include "osmark/images.h"
#include "osmark/memory.h"
#include "osmark/messages.h"
#include "osmark/testing.h"
#include "osmark/tree_gadgets.h"
#include "osmark/windows.h"
#include "screens/inspector_tree.h"
#include "trennic_test_support.h"
#include "test_support/allocation_sweep.h"

namespace screen_inspector_tests {

namespace {

// Turns a pointer into the integer form that TagItem data, ListCell values and GetAttr results
// use, so tests can put addresses into tag lists and compare attributes with addresses.
uintptr_t word(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer);
}

// Does the same for function pointers, so the hook attributes of the gadget and the recorded
// creation tags can be compared with the inspector's callback functions.
template <typename Function>
uintptr_t function_word(Function* function)
{
    return reinterpret_cast<uintptr_t>(function);
}

// A tag of map 3 (a picture) in the table of tag names.
constexpr uint32_t kKnobFrame = 0x8003100Cu;

// A screen-file object with its tables, owned by the test.
class File {
public:
    // Value-initialised, so every table and pointer of the file starts null. Each test sets only
    // the parts it needs; the empty-file test relies on all of them being null.
    QXScreenFile file{};

    // Copies the entry pointers into a vector that the File keeps, then makes a table whose count
    // is the number of entries and whose array is that vector's data. Null pointers stay in as
    // entries, so {first, nullptr} gives a count of 2 and the inspector shows an entry "[1]" for
    // the null. The returned table lives as long as the File.
    template <typename Entry>
    QXScreenTable* table(std::vector<Entry*> entries)
    {
        // Moving a std::vector keeps its buffer, so when m_entries grows, the data() pointer
        // handed to an earlier table still points at that table's entries.
        auto& stored = m_entries.emplace_back();
        for (Entry* entry : entries)
            stored.push_back(const_cast<void*>(static_cast<const void*>(entry)));
        m_tables.push_back(std::make_unique<QXScreenTable>(
            QXScreenTable{static_cast<int32_t>(stored.size()), stored.data()}));
        return m_tables.back().get();
    }

private:
    // One vector of entry pointers per table made, backing the array of the table at the same
    // position in m_tables.
    std::vector<std::vector<void*>> m_entries;
    // Owns the tables, so their addresses stay fixed while the file's fields point at them.
    std::vector<std::unique_ptr<QXScreenTable>> m_tables;
};

// A screen record set up as a new screen is, with the inspector freed at the end.
class Screen {
public:
    // Value-initialised like a fresh screen record. Tests declare their File before their Screen,
    // so the Screen, which still points at the file, is destroyed first.
    QXScreenRec record{};

    // Sets up the inspector tree and a node pool for the build to take nodes and strings from.
    // NoPoolNoInspector shows that a record without a pool gets no inspector at all.
    Screen()
    {
        NewTree(&record.sc_Inspector);
        record.sc_NodePool = CreatePool(2048, 2048);
    }
    // Frees the inspector while its pool still exists, then deletes the pool. Tests that already
    // called FreeInspector themselves reach this second call with an emptied record.
    ~Screen()
    {
        trennic::FreeInspector(&record);
        DeletePool(record.sc_NodePool);
    }
    // Copying is refused because a copy would free the same inspector and delete the same pool a
    // second time.
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Points the record at the file and builds the node tree from it. Calling build again rebuilds
    // the tree in place, which BuildingAgainFreesTheOldNodes relies on.
    void build(QXScreenFile& file)
    {
        record.sc_File = &file;
        trennic::BuildInspector(&record);
    }
};

// Treats a tree node as the start of its inspector entry. This only holds while each
// QXInspectorNode begins with its TreeNode, the member the tests leave as {} when they build
// entries by hand.
const QXInspectorNode* as_entry(const TreeNode* node)
{
    return reinterpret_cast<const QXInspectorNode*>(node);
}

// The next node in pre-order.
const TreeNode* next_node(const TreeNode* node)
{
    // Goes to the first child if there is one. Otherwise it climbs from the node through its
    // ancestors and takes the first next sibling found. For example, from the last leaf under
    // "HEAD" it climbs to HEAD and returns "STRS". After the last leaf of the tree it returns
    // nullptr.
    if (node->tn_FirstChild != nullptr)
        return node->tn_FirstChild;
    for (const TreeNode* at = node; at != nullptr; at = at->tn_Parent) {
        if (at->tn_NextSibling != nullptr)
            return at->tn_NextSibling;
    }
    return nullptr;
}

// Counts the parents above the node, so the top-level chunk names are at depth 0 and their entries
// at depth 1.
int depth_of(const TreeNode* node)
{
    int depth = 0;
    for (const TreeNode* at = node->tn_Parent; at != nullptr; at = at->tn_Parent)
        ++depth;
    return depth;
}

// One line of an entry: its label and text, "(W)" for a warning, "[img]" with a thumbnail.
std::string line_of(const QXInspectorNode& entry)
{
    // in_Text is always appended as a C string, so every entry reached here needs a non-null text.
    // A thumbnail leaf with empty text gives " [img]"; indented one level, that is the "   [img]"
    // of the expected outlines.
    std::string line;
    if (entry.in_Label != nullptr)
        line += std::string(entry.in_Label) + ": ";
    line += entry.in_Text;
    if (entry.in_Warning != 0)
        line += " (W)";
    if (entry.in_Image != nullptr)
        line += " [img]";
    return line;
}

// The tree as indented lines, two spaces a level.
std::vector<std::string> outline(const Tree& tree)
{
    // Walks the whole tree in pre-order with next_node and indents each line two spaces per level
    // of depth_of.
    std::vector<std::string> lines;
    for (const TreeNode* node = tree.tr_First; node != nullptr; node = next_node(node))
        lines.push_back(std::string(2 * depth_of(node), ' ') + line_of(*as_entry(node)));
    return lines;
}

// The lines below the top-level entry called chunk, without their indentation of one
// level.
std::vector<std::string> chunk(const Tree& tree, const std::string& name)
{
    // Only top-level nodes are compared with the name. The loop does not stop at a match, so two
    // top-level entries of the same name would give their lines one after the other.
    std::vector<std::string> lines;
    for (const TreeNode* node = tree.tr_First; node != nullptr; node = node->tn_NextSibling) {
        if (name != as_entry(node)->in_Text)
            continue;
        // A pre-order walk from the first child leaves the chunk's subtree exactly when it reaches
        // the chunk's next sibling. For the last chunk, "WIND", that sibling is null, so the walk
        // runs to the end of the tree. A chunk without children gives no lines.
        for (const TreeNode* at = node->tn_FirstChild; at != nullptr && at != node->tn_NextSibling;
             at = next_node(at))
            lines.push_back(std::string(2 * (depth_of(at) - 1), ' ') + line_of(*as_entry(at)));
    }
    return lines;
}

// Returns the first entry in pre-order whose rendered line matches, or nullptr when none does.
// Because the whole line is compared, the label, the warning mark and the thumbnail mark must all
// agree.
const QXInspectorNode* find_entry(const Tree& tree, const std::string& line)
{
    for (const TreeNode* node = tree.tr_First; node != nullptr; node = next_node(node)) {
        if (line_of(*as_entry(node)) == line)
            return as_entry(node);
    }
    return nullptr;
}

// Lets bitmaps made by AllocBitMap or returned by RenderElementBitMap be released with FreeBitMap
// when their unique_ptr goes.
struct BitMapDeleter {
    void operator()(BitMap* bitmap) const { FreeBitMap(bitmap); }
};
using BitMapPtr = std::unique_ptr<BitMap, BitMapDeleter>;

// The pixel count is computed in 32-bit ints before widening, so a 4 by 2 bitmap is filled from a
// vector of 8 pixels, all of the given colour.
BitMapPtr filled_bitmap(int32_t width, int32_t height, Colour colour)
{
    std::vector<Colour> pixels(static_cast<size_t>(width * height), colour);
    return BitMapPtr(AllocBitMap(width, height, pixels.data()));
}

// ---- The chunks --------------------------------------------------------------------------

TEST(InspectorTree, EmptyFileGivesNineChunksOfOneLeafAndThreeWarnings)
{
    // The nine chunks come in a fixed order, and each gets one leaf when its part of the file is
    // absent. Only the header, strings and window leaves are marked as warnings; missing fonts,
    // pictures, tag data, tags, maps and elements are not.
    File file;
    Screen screen;
    screen.build(file.file);
    const std::vector<std::string> expected = {
        "HEAD", "  No header in file (W)", "STRS", "  No strings in file (W)",
        "FONT", "  No fonts in file",      "PICS", "  No pictures in file",
        "DATA", "  No tag data in file",   "TAGS", "  No tags in file",
        "MAPS", "  No maps in file",       "ELEM", "  No elements in file",
        "WIND", "  No window in file (W)"};
    EXPECT_EQ(outline(screen.record.sc_Inspector), expected);
}

TEST(InspectorTree, HeaderStringsFontsAndWindowShowTheirFields)
{
    File file;
    char title[] = "Panel";
    char author[] = "Smith";
    // Positional header: version 3 and revision 7, then string fields where only the title and the
    // author are set. Null string fields show nothing after the colon and carry no warning.
    QXScreenHeader header{3, 7, title, nullptr, nullptr, nullptr, author};
    char first[] = "OK";
    // The third field of the font, 0x2, shows as ta_Style and the fourth, 0x10, as ta_Flags, yet
    // ta_Flags is printed first, so the display order is not the field order.
    QXScreenFont named{title, 12, 0x2, 0x10, 1};
    // A font with no name and size 0 gets a warning on both lines, while zero flags, style and
    // family do not.
    QXScreenFont unnamed{nullptr, 0, 0, 0, 0};
    // The borders are given as 20, 10, 21, 11 and shown as left 20, right 21, top 10, bottom 11.
    // The second field appears as fw_WindowFlags and the last as fw_GroupNumber. The null tag list
    // prints as an empty fw_Windowtags.
    QXWindowDesc window{QXWindowMain1, 1, 200, 100, 20, 10, 21, 11, 0, nullptr, 0, 4};
    file.file.sf_Header = &header;
    file.file.sf_Strings = file.table<char>({first, nullptr});
    // The trailing null makes a third font entry, shown as "[2]" with a "The data is NULL (W)"
    // child.
    file.file.sf_Fonts = file.table<QXScreenFont>({&named, &unnamed, nullptr});
    file.file.sf_Window = &window;
    Screen screen;
    screen.build(file.file);
    const Tree& tree = screen.record.sc_Inspector;
    EXPECT_EQ(chunk(tree, "HEAD"),
              (std::vector<std::string>{"fh_Version: 3", "fh_Revision: 7",
                                        "fh_VersionStr: ", "fh_Title: Panel",
                                        "fh_Description: ", "fh_Copyright: ", "fh_Author: Smith"}));
    // A NULL string of the file shows empty.
    EXPECT_EQ(chunk(tree, "STRS"), (std::vector<std::string>{"[0] \"OK\"", "[1] \"\""}));
    // A named font prints its name in quotes and its flags and style in hex, as with "0x10".
    EXPECT_EQ(chunk(tree, "FONT"),
              (std::vector<std::string>{"[0]", "  ta_Name: \"Panel\"", "  ta_Size: 12",
                                        "  ta_Flags: 0x10", "  ta_Style: 0x2", "  ta_Family: 1",
                                        "[1]", "  ta_Name: Font has no name (W)",
                                        "  ta_Size: 0 (W)", "  ta_Flags: 0x0", "  ta_Style: 0x0",
                                        "  ta_Family: 0", "[2]", "  The data is NULL (W)"}));
    // The main types' texts lack their closing parenthesis.
    EXPECT_EQ(
        chunk(tree, "WIND"),
        (std::vector<std::string>{"fw_Width: 200", "fw_Height: 100",
                                  "fw_Type: Main type 1 (left & right borders are window height",
                                  "fw_BorderLeft: 20", "fw_BorderRight: 21", "fw_BorderTop: 10",
                                  "fw_BorderBottom: 11", "fw_GroupNumber: 4", "fw_WindowFlags: 1",
                                  "fw_Windowtags: "}));
}

TEST(InspectorTree, TablesWithoutEntriesShowNone)
{
    char text[] = "x";
    void* entries[] = {text};
    // A count of -1 and, below, a positive count with a null array both give a chunk with no lines
    // at all. Because the table pointer is set, not even the "No strings in file" leaf appears.
    QXScreenTable negative{-1, entries};
    QXScreenTable no_array{3, nullptr};
    File file;
    file.file.sf_Strings = &negative;
    file.file.sf_Elements = &no_array;
    Screen screen;
    screen.build(file.file);
    EXPECT_EQ(chunk(screen.record.sc_Inspector, "STRS"), std::vector<std::string>{});
    EXPECT_EQ(chunk(screen.record.sc_Inspector, "ELEM"), std::vector<std::string>{});
}

TEST(InspectorTree, WindowTypesAndTheirBorders)
{
    // text is null for types that get no fw_Type line; borders says whether the four border lines
    // appear.
    struct Case {
        int32_t type;
        const char* text; // NULL: no type entry
        bool borders;
    };
    const Case cases[] = {
        {QXWindowMain2, "fw_Type: Main type 2 (top & bottom borders are window width", true},
        {QXWindowOverlay, "fw_Type: Overlay", false},
        {QXWindowCentral, "fw_Type: Central", false},
        {QXWindowPopup, "fw_Type: Popup", false},
        {0, nullptr, false},
        {6, nullptr, false}};
    // With a type line the chunk has width, height, type, group number, flags and tag list, which
    // is 6 lines; without it 5. Main type 2 adds its four borders, so 6 + 4 = 10. Overlay, central
    // and popup show no borders, and types 0 and 6 get no type line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        File file;
        QXWindowDesc window{c.type, 0, 10, 10, 1, 2, 3, 4, 0, nullptr, 0, 0};
        file.file.sf_Window = &window;
        Screen screen;
        screen.build(file.file);
        const std::vector<std::string> lines = chunk(screen.record.sc_Inspector, "WIND");
        ASSERT_GE(lines.size(), 3u);
        // Without a type line, fw_GroupNumber moves up to the third place.
        if (c.text != nullptr)
            EXPECT_EQ(lines[2], c.text);
        else
            EXPECT_EQ(lines[2], "fw_GroupNumber: 0");
        EXPECT_EQ(lines.size(), (c.text != nullptr ? 6u : 5u) + (c.borders ? 4u : 0u));
    }
}

TEST(InspectorTree, ElementIdsTypesAndTagLists)
{
    // Each case pairs an element id with the oe_ID line expected for it. The element is otherwise
    // the same, so only the third line of its block changes between cases.
    struct Case {
        int32_t id;
        const char* text;
    };
    const Case cases[] = {{0x02010005, "oe_ID: c1 = 1, c2 = 2, prompt = 5"},
                          {0x02010000, "oe_ID: c1 = 1, c2 = 2"},
                          {0x00010000, "oe_ID: c1 = 1, c2 = 0"},
                          {5, "oe_ID: prompt = 5"},
                          {0, "oe_ID: 0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        File file;
        char name[] = "buttongclass";
        // Positional element: a class name, flags 2, the gadget type, a null tag list and a null
        // object before the id. A null tag list prints as an empty oe_TagList with no children.
        QXScreenElement element{name, 2, QXElementGadget, nullptr, 0, nullptr, c.id, 0, 0, 0, 0};
        file.file.sf_Elements = file.table<QXScreenElement>({&element});
        Screen screen;
        screen.build(file.file);
        EXPECT_EQ(chunk(screen.record.sc_Inspector, "ELEM"),
                  (std::vector<std::string>{"[0]", "  oe_ClassName: \"buttongclass\"",
                                            std::string("  ") + c.text, "  oe_Flags: 2",
                                            "  oe_Type: Gadget", "  oe_TagList: "}));
    }
    // Types 0 to 6 in order. Type 5 is named but marked as a warning, and 6 is unknown.
    const char* const types[] = {"Display", "Gadget",   "Attribute",  "Frame",
                                 "Picture", "None (W)", "Unknown (W)"};
    for (int32_t type = 0; type <= 6; ++type) {
        SCOPED_TRACE(type);
        File file;
        QXScreenElement element{nullptr, 0, type, nullptr, 0, nullptr, 0, 0, 0, 0, 0};
        // The trailing null entry gives a seventh line. For elements, "The data is NULL (W)" sits
        // on the "[1]" line itself, whereas a null font gets it as a child of its index.
        file.file.sf_Elements = file.table<QXScreenElement>({&element, nullptr});
        Screen screen;
        screen.build(file.file);
        const std::vector<std::string> lines = chunk(screen.record.sc_Inspector, "ELEM");
        // Six lines for the element (index, class name, id, flags, type, tag list) plus the one
        // line of the null entry.
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[4], std::string("  oe_Type: ") + types[type]);
        EXPECT_EQ(lines[6], "[1] The data is NULL (W)");
    }
}

TEST(InspectorTree, TagDataByType)
{
    File file;
    char one[] = "one";
    char two[] = "two";
    // The null pointer ends the array, so the inspector makes two quoted leaves.
    char* strings[] = {one, two, nullptr};
    double value = 2.5;
    BitMapPtr pictures[3] = {filled_bitmap(4, 2, 0xFF), filled_bitmap(3, 3, 0xFF00),
                             filled_bitmap(2, 5, 0xFF0000)};
    BitMap* picture_array[] = {pictures[0].get(), pictures[1].get(), pictures[2].get(), nullptr};
    // One record per display case: a generic record, a string array, a double and a null double, a
    // picture array, a data array, the unknown type 9, and then string and picture arrays whose
    // data is null.
    QXTagDataRec records[] = {{0, QXTagDataGeneric, nullptr},
                              {0, QXTagDataStrings, strings},
                              {0, QXTagDataDouble, &value},
                              {0, QXTagDataDouble, nullptr},
                              {0, QXTagDataPictures, picture_array},
                              {0, QXTagDataArray, nullptr},
                              {0, 9, nullptr},
                              {0, QXTagDataStrings, nullptr},
                              {0, QXTagDataPictures, nullptr}};
    // table takes a vector of entry pointers, so the records' addresses are gathered first.
    std::vector<QXTagDataRec*> entries;
    for (QXTagDataRec& record : records)
        entries.push_back(&record);
    file.file.sf_TagData = file.table<QXTagDataRec>(entries);
    Screen screen;
    screen.build(file.file);
    // NULL string and picture arrays give no leaves.
    EXPECT_EQ(chunk(screen.record.sc_Inspector, "DATA"),
              (std::vector<std::string>{
                  "[0] Generic", "[1] String array", "  \"one\"", "  \"two\"", "[2] Double",
                  "  2.500000", "[3] Double", "  Invalid double (W)", "[4] Picture array",
                  "   [img]", "   [img]", "   [img]", "[5] Data array", "[6] Unknown tag data (W)",
                  "[7] String array", "[8] Picture array"}));
    // Each thumbnail has a copy of its own.
    const TreeNode* array = screen.record.sc_Inspector.tr_First;
    // Finds the DATA chunk among the top-level entries, then steps four siblings from its first
    // child to the "[4] Picture array" entry.
    while (std::string(as_entry(array)->in_Text) != "DATA")
        array = array->tn_NextSibling;
    array = array->tn_FirstChild;
    for (int i = 0; i < 4; ++i)
        array = array->tn_NextSibling;
    int index = 0;
    // Each thumbnail's bitmap must be a different object from the file's picture, with the same
    // width and the same first pixel. index must end at 3: one thumbnail for each non-null
    // picture, none for the terminating null.
    for (const TreeNode* leaf = array->tn_FirstChild; leaf != nullptr;
         leaf = leaf->tn_NextSibling, ++index) {
        const BitMap* copy = as_entry(leaf)->in_BitMap;
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, pictures[index].get());
        EXPECT_EQ(copy->bm_Width, pictures[index]->bm_Width);
        EXPECT_EQ(GetBitMapPixel(copy, 0, 0), GetBitMapPixel(pictures[index].get(), 0, 0));
    }
    EXPECT_EQ(index, 3);
}

TEST(InspectorTree, PicturesAndMaps)
{
    File file;
    BitMapPtr picture = filled_bitmap(6, 4, 0xFF0000);
    // A zero-sized bitmap with no pixel data, used to show the warning on both dimensions.
    BitMap empty{0, 0, 0, nullptr, {'B', 'M', 'B', 'M'}};
    file.file.sf_Pictures = file.table<BitMap>({picture.get(), nullptr, &empty});
    // Each byte up to the 255 becomes a line; the 0 after the 255 is never read. The second array
    // starts with 255, so its index shows without children.
    uint8_t maps[] = {0, 1, 2, 3, 4, 5, 6, 255, 0};
    uint8_t no_maps[] = {255};
    file.file.sf_Maps = file.table<uint8_t>({maps, no_maps, nullptr});
    Screen screen;
    screen.build(file.file);
    const Tree& tree = screen.record.sc_Inspector;
    // A picture shows its thumbnail on its index line with width and height below. A null entry is
    // a single "No picture (W)" line with no index. The empty bitmap gets no thumbnail and
    // warnings on both sizes.
    EXPECT_EQ(chunk(tree, "PICS"),
              (std::vector<std::string>{"[0] [img]", "  Width: 6", "  Height: 4", "No picture (W)",
                                        "[2]", "  Width: 0 (W)", "  Height: 0 (W)"}));
    EXPECT_EQ(
        chunk(tree, "MAPS"),
        (std::vector<std::string>{"[0]", "  Generic", "  String", "  Font", "  Picture", "  Data",
                                  "  Object", "  Unknown map: 6 (W)", "[1]", "[2]"}));
    // The thumbnail is a bitmap of its own, not the file's picture.
    const QXInspectorNode* thumbnail = find_entry(tree, "[0] [img]");
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_NE(thumbnail->in_BitMap, picture.get());
}

// ---- Tag lists -------------------------------------------------------------------------

TEST(InspectorTags, MapArraysDecideHowTagsAreShown)
{
    // Each tag of a list is read alongside the byte at the same position in the map array of the
    // same index. That byte chooses how the value is shown, and a tag whose byte differs from the
    // map the inspector has stored for it gets a warning instead of a value.
    File file;
    char text[] = "Start";
    QXScreenFont font{text, 9, 0, 0, 0};
    BitMapPtr picture = filled_bitmap(2, 2, 0xFF);
    double value = 1.0;
    QXTagDataRec record{0, QXTagDataDouble, &value};
    // Text, font, picture and data tags come in pairs: one value the inspector can resolve and one
    // it cannot (a null pointer, or 1234 matching no tag data record).
    TagItem mapped[] = {{IA_Data, 7},
                        {GA_Text, word(text)},
                        {GA_Left, 5},
                        {GA_Text, word(text)},
                        {IA_TextAttr, word(&font)},
                        {IA_TextAttr, 0},
                        {kKnobFrame, word(picture.get())},
                        {kKnobFrame, 0},
                        {GA_UserData, word(&value)},
                        {GA_UserData, 1234},
                        {0x12345678, 1},
                        {TagEnd, 0}};
    // One map byte per tag, with the 255 at the position of TagEnd.
    uint8_t maps[] = {0, 0, 0, 1, 2, 2, 3, 3, 4, 4, 0, 255};
    // The tag lists table has two lists but the maps table only one, so this second list has no
    // map array.
    TagItem unmapped[] = {{GA_Left, 1}, {0x12345678, 2}, {TagEnd, 0}};
    file.file.sf_TagLists = file.table<TagItem>({mapped, unmapped});
    file.file.sf_Maps = file.table<uint8_t>({maps});
    file.file.sf_TagData = file.table<QXTagDataRec>({&record});
    Screen screen;
    screen.build(file.file);
    // Tag numbers print as eight lowercase hex digits followed by the name. GA_UserData with map 4
    // resolves by matching its pointer against the data of the tag data records, giving "[0]
    // Double" when it matches and a warning when it does not. Without a map array, tags show by
    // name only, and an unknown tag gets no warning.
    EXPECT_EQ(chunk(screen.record.sc_Inspector, "TAGS"),
              (std::vector<std::string>{
                  "[0]",
                  "  80020007 (IA_Data)",
                  "  80030009 (GA_Text) Different maps (file = Generic, stored = String) (W)",
                  "  80030001 (GA_Left) (map = Generic)",
                  "    5",
                  "  80030009 (GA_Text) (map = String)",
                  "    Start",
                  "  80020025 (IA_TextAttr) (map = Font)",
                  "    ta_Name: \"Start\"",
                  "    ta_Size: 9",
                  "    ta_Flags: 0x0",
                  "    ta_Style: 0x0",
                  "    ta_Family: 0",
                  "  80020025 (IA_TextAttr) (map = Font)",
                  "    The data is NULL (W)",
                  "  8003100c (PGA_KnobFrame) (map = Picture)",
                  "     [img]",
                  "  8003100c (PGA_KnobFrame) (map = Picture)",
                  "    No picture (W)",
                  "  80030011 (GA_UserData) (map = Data)",
                  "    [0] Double",
                  "      1.000000",
                  "  80030011 (GA_UserData) (map = Data)",
                  "    Could not find tag data in file (W)",
                  "  12345678 (unknown tag) (W)",
                  "[1] No map array (W)",
                  "  80030001 (GA_Left)",
                  "  12345678 (unknown tag)"}));
}

TEST(InspectorTags, ObjectTagsFindTheirElement)
{
    File file;
    // A real image object from the built-in class, used as the object of a picture element.
    Object* image = NewObject(nullptr, "imageclass", IA_Width, 3, IA_Height, 2);
    ASSERT_NE(image, nullptr);
    int other = 0;
    // Positional element of the picture type holding the image, with 3 and 2 as its last two
    // fields.
    QXScreenElement element{nullptr, 0, QXElementPicture, nullptr, 0, image, 0, 0, 0, 3, 2};
    TagItem tags[] = {
        {GA_Image, word(image)}, {GA_Image, word(&other)}, {GA_Image, 0}, {TagEnd, 0}};
    // Map 5 for all three tags, matched against the three GA_Image tags above.
    uint8_t maps[] = {5, 5, 5, 255};
    file.file.sf_TagLists = file.table<TagItem>({tags});
    file.file.sf_Maps = file.table<uint8_t>({maps});
    file.file.sf_Elements = file.table<QXScreenElement>({&element});
    Screen screen;
    screen.build(file.file);
    // An object tag whose value is an element's object shows that element's index with its
    // thumbnail. An unknown pointer gets a warning, and a zero value prints as a plain 0.
    EXPECT_EQ(chunk(screen.record.sc_Inspector, "TAGS"),
              (std::vector<std::string>{"[0]", "  8003002d (GA_Image) (map = Object)",
                                        "    [0] [img]", "  8003002d (GA_Image) (map = Object)",
                                        "    Could not find tag data in file (W)",
                                        "  8003002d (GA_Image) (map = Object)", "    0"}));
    screen.record.sc_File = nullptr;
    // The inspector, with the thumbnail it made from the image, is freed before the image is
    // disposed. The Screen destructor then frees an already emptied record.
    trennic::FreeInspector(&screen.record);
    DisposeObject(image);
}

TEST(InspectorTags, ElementAndWindowListsUseTheMapOfTheirIndex)
{
    File file;
    TagItem first[] = {{GA_Left, 1}, {TagEnd, 0}};
    TagItem second[] = {{GA_Top, 2}, {TagEnd, 0}};
    TagItem loose[] = {{GA_Width, 3}, {TagEnd, 0}};
    uint8_t first_maps[] = {0, 255};
    file.file.sf_TagLists = file.table<TagItem>({first, second});
    // The maps table is shorter than the tag lists': the second list has no map array.
    file.file.sf_Maps = file.table<uint8_t>({first_maps});
    // Element tag lists are matched to the tag list table by pointer: by_first points at list 0,
    // which has a map array, and by_second at list 1, which has none.
    QXScreenElement by_first{nullptr, 0, QXElementNone, first, 0, nullptr, 0, 0, 0, 0, 0};
    QXScreenElement by_second{nullptr, 0, QXElementNone, second, 0, nullptr, 0, 0, 0, 0, 0};
    file.file.sf_Elements = file.table<QXScreenElement>({&by_first, &by_second});
    // The window's list is not in the tag list table at all, so its tag shows by name only.
    QXWindowDesc window{QXWindowCentral, 0, 10, 10, 0, 0, 0, 0, 0, loose, 0, 0};
    file.file.sf_Window = &window;
    Screen screen;
    screen.build(file.file);
    const Tree& tree = screen.record.sc_Inspector;
    const std::vector<std::string> elements = chunk(tree, "ELEM");
    // The first element has its 6 lines plus a tag line and a value line, 8 in all; the second has
    // 6 plus a bare tag line, 7. That makes 15, with the values at indices 6 and 7 and the bare
    // tag at 14.
    ASSERT_EQ(elements.size(), 15u);
    EXPECT_EQ(elements[6], "    80030001 (GA_Left) (map = Generic)");
    EXPECT_EQ(elements[7], "      1");
    EXPECT_EQ(elements[14], "    80030003 (GA_Top)");
    const std::vector<std::string> window_lines = chunk(tree, "WIND");
    EXPECT_EQ(window_lines.back(), "  80030005 (GA_Width)");
    // In TAGS, list 0 takes "[0]", its tag and its value, so the fourth line is list 1 with its
    // warning.
    EXPECT_EQ(chunk(tree, "TAGS")[3], "[1] No map array (W)");
}

TEST(InspectorTags, AListShorterThanItsMapArrayEndsTheWalk)
{
    File file;
    // The list ends after one tag; reading on would run past its end.
    auto list = std::make_unique<TagItem[]>(2);
    list[0] = TagItem{GA_Left, 4};
    list[1] = TagItem{TagEnd, 0};
    // Four map bytes for a list of one tag: the walk stops at TagEnd, so only one tag and its
    // value appear and the other bytes go unused.
    uint8_t maps[] = {0, 0, 0, 0, 255};
    file.file.sf_TagLists = file.table<TagItem>({list.get()});
    file.file.sf_Maps = file.table<uint8_t>({maps});
    Screen screen;
    screen.build(file.file);
    EXPECT_EQ(chunk(screen.record.sc_Inspector, "TAGS"),
              (std::vector<std::string>{"[0]", "  80030001 (GA_Left) (map = Generic)", "    4"}));
}

// Building twice gives the same number of lines, so the second build replaces the old nodes rather
// than adding to them. FreeInspectorNodes then leaves an empty tree.
TEST(InspectorTree, BuildingAgainFreesTheOldNodes)
{
    File file;
    char text[] = "x";
    file.file.sf_Strings = file.table<char>({text, text, text});
    Screen screen;
    screen.build(file.file);
    const size_t count = outline(screen.record.sc_Inspector).size();
    screen.build(file.file);
    EXPECT_EQ(outline(screen.record.sc_Inspector).size(), count);
    trennic::FreeInspectorNodes(&screen.record);
    EXPECT_EQ(screen.record.sc_Inspector.tr_First, nullptr);
    // The pool holds nothing more: every node and string went back.
    EXPECT_EQ(CompactPool(screen.record.sc_NodePool), 1);
}

// Asks the testing hook for the running total of allocations, ignoring the live count. The
// difference between two calls is the number of allocations made in between.
uint32_t allocation_total()
{
    uint32_t live = 0;
    uint32_t total = 0;
    osmark_testing_allocation_counts(&live, &total);
    return total;
}

// Refused memory at every point of a build: entries are left out (a thumbnail made for
// an entry that could not be made is freed with it), nothing leaks, nothing breaks.
TEST(InspectorTree, RefusedMemoryAtEachStepLeavesEntriesOutAndLeaksNothing)
{
    // 150 strings make the build allocate many times. The two pictures appear both in PICS and as
    // tag data, so thumbnails are made in two different places.
    File file;
    std::vector<char*> strings(150, nullptr);
    char text[] = "a string of the file";
    for (char*& string : strings)
        string = text;
    BitMapPtr pictures[2] = {filled_bitmap(5, 5, 0xFF), filled_bitmap(3, 3, 0xFF00)};
    BitMap* picture_array[] = {pictures[0].get(), pictures[1].get(), nullptr};
    QXTagDataRec record{0, QXTagDataPictures, picture_array};
    file.file.sf_Strings = file.table<char>(strings);
    file.file.sf_Pictures = file.table<BitMap>({pictures[0].get(), pictures[1].get()});
    file.file.sf_TagData = file.table<QXTagDataRec>({&record});
    size_t full = 0;
    uint32_t steps = 0;
    {
        Screen screen;
        const uint32_t before = allocation_total();
        screen.build(file.file);
        steps = allocation_total() - before;
        full = outline(screen.record.sc_Inspector).size();
    }
    // With no allocations counted, the sweep would exercise nothing.
    ASSERT_GT(steps, 0u);
    // Once and from there on. The inspector only shows the screen's parts, and building
    // it answers nothing: an entry that cannot be made is left out, the rest stays.
    const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<bool> {
            // Every run gets a fresh Screen, and only the build is armed, so refusals fall inside
            // BuildInspector. A failed run may show fewer lines but never more.
            Screen screen;
            arm([&] { screen.build(file.file); });
            EXPECT_LE(outline(screen.record.sc_Inspector).size(), full);
            return true;
        });
    // The sweep must see the same number of allocations as the measured build, so both runs walk
    // the same allocation points.
    EXPECT_EQ(counts.allocations, steps);
}

// ---- Rendered elements -----------------------------------------------------------------

// A gadget and an image class that record what they are asked to draw and fill their
// box with blue.
struct Drawn {
    // renders counts the drawing calls. left and top keep the box position at drawing time, and
    // their -1 defaults tell "never drawn" apart from a drawing at 0. window and redraw are set
    // only by the gadget dispatcher.
    int renders = 0;
    RastPort* port = nullptr;
    Window* window = nullptr;
    uintptr_t redraw = 0;
    int32_t left = -1;
    int32_t top = -1;
};
// Global because the dispatchers are plain functions with no user data; each RenderedElements test
// resets it in SetUp.
Drawn g_drawn;

constexpr Colour kBlue = 0xFF0000;

// Records a drawing of an object whose box lay at left, top, and fills its size blue.
void record_drawing(RastPort* port, int32_t left, int32_t top, int32_t width, int32_t height)
{
    g_drawn.renders++;
    g_drawn.port = port;
    g_drawn.left = left;
    g_drawn.top = top;
    const RectangleBox box{0, 0, width, height};
    RectFill(port, &box, kBlue);
}

// Only GM_RENDER is intercepted. Creation, attribute reads and disposal go to the superclass, so
// the GA_ tags given to NewObject set the gadget's box that is read here.
uintptr_t dispatch_probe_gadget(Class* cl, Object* object, Msg* message)
{
    if (message->MethodID != GM_RENDER)
        return DoSuperMethodA(cl, object, message);
    const auto* render = reinterpret_cast<const gpRender*>(message);
    const auto* gadget = reinterpret_cast<const Gadget*>(object);
    // The render context may be null, in which case no window is recorded.
    g_drawn.window = render->gpr_Context != nullptr ? render->gpr_Context->gc_Window : nullptr;
    g_drawn.redraw = render->gpr_Redraw;
    record_drawing(render->gpr_RPort, gadget->gg_LeftEdge, gadget->gg_TopEdge, gadget->gg_Width,
                   gadget->gg_Height);
    return 0;
}

// Only IM_DRAW is intercepted, and the image's own box is recorded the same way as a gadget's.
uintptr_t dispatch_probe_image(Class* cl, Object* object, Msg* message)
{
    if (message->MethodID != IM_DRAW)
        return DoSuperMethodA(cl, object, message);
    const auto* draw = reinterpret_cast<const ImageDrawMsg*>(message);
    const auto* image = reinterpret_cast<const Image*>(object);
    record_drawing(draw->imd_RPort, image->im_Left, image->im_Top, image->im_Width,
                   image->im_Height);
    return 0;
}

// Makes private classes, with no class name, on top of the built-in gadget and image classes and
// swaps in the probe dispatchers. Objects made from them draw blue and record the call.
class RenderedElements : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears what an earlier test recorded.
        g_drawn = Drawn{};
        m_gadget_class = MakeClass(nullptr, "gadgetclass", nullptr, 0);
        m_image_class = MakeClass(nullptr, "imageclass", nullptr, 0);
        ASSERT_NE(m_gadget_class, nullptr);
        ASSERT_NE(m_image_class, nullptr);
        m_gadget_class->cl_Dispatcher = dispatch_probe_gadget;
        m_image_class->cl_Dispatcher = dispatch_probe_image;
    }
    // The test must dispose its objects before the classes they were made from are freed here.
    void TearDown() override
    {
        FreeClass(m_gadget_class);
        FreeClass(m_image_class);
    }

    Class* m_gadget_class = nullptr;
    Class* m_image_class = nullptr;
};

// A gadget placed at 40, 30 is drawn at the origin of a bitmap of its own 12 by 8 size, with a
// full redraw and the first window as context. Afterwards its box is back at 40, 30.
TEST_F(RenderedElements, AGadgetIsDrawnAtTheOriginAndPutBack)
{
    Object* gadget =
        NewObject(m_gadget_class, nullptr, GA_Left, 40, GA_Top, 30, GA_Width, 12, GA_Height, 8);
    ASSERT_NE(gadget, nullptr);
    BitMapPtr bitmap(trennic::RenderElementBitMap(gadget));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->bm_Width, 12);
    EXPECT_EQ(bitmap->bm_Height, 8);
    EXPECT_EQ(g_drawn.renders, 1);
    EXPECT_EQ(g_drawn.left, 0);
    EXPECT_EQ(g_drawn.top, 0);
    EXPECT_EQ(g_drawn.redraw, GREDRAW_REDRAW);
    EXPECT_EQ(g_drawn.window, GetFirstWindow());
    EXPECT_EQ(GetBitMapPixel(bitmap.get(), 11, 7), kBlue);
    const auto* record = reinterpret_cast<const Gadget*>(gadget);
    EXPECT_EQ(record->gg_LeftEdge, 40);
    EXPECT_EQ(record->gg_TopEdge, 30);
    DisposeObject(gadget);
}

// An object that is not a gadget is drawn through IM_DRAW. A negative left of -3 is moved to 0 for
// drawing and restored afterwards.
TEST_F(RenderedElements, AnImageIsDrawnWhenItIsNoGadget)
{
    Object* image =
        NewObject(m_image_class, nullptr, IA_Left, -3, IA_Top, 9, IA_Width, 5, IA_Height, 6);
    ASSERT_NE(image, nullptr);
    BitMapPtr bitmap(trennic::RenderElementBitMap(image));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->bm_Width, 5);
    EXPECT_EQ(bitmap->bm_Height, 6);
    EXPECT_EQ(g_drawn.renders, 1);
    EXPECT_EQ(g_drawn.left, 0);
    EXPECT_EQ(GetBitMapPixel(bitmap.get(), 4, 5), kBlue);
    // A negative left comes back as it was.
    const auto* record = reinterpret_cast<const Image*>(image);
    EXPECT_EQ(record->im_Left, -3);
    EXPECT_EQ(record->im_Top, 9);
    DisposeObject(image);
}

TEST_F(RenderedElements, NoSizeNoBitmap)
{
    struct Case {
        Class* cl;
        uint32_t width_tag;
        uint32_t height_tag;
        uintptr_t width;
        uintptr_t height;
    };
    // A zero width or height for either kind of object means no bitmap and no drawing.
    const Case cases[] = {{m_gadget_class, GA_Width, GA_Height, 0, 5},
                          {m_gadget_class, GA_Width, GA_Height, 5, 0},
                          {m_image_class, IA_Width, IA_Height, 0, 5},
                          {m_image_class, IA_Width, IA_Height, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Object* object = NewObject(c.cl, nullptr, c.width_tag, c.width, c.height_tag, c.height);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(trennic::RenderElementBitMap(object), nullptr);
        DisposeObject(object);
    }
    EXPECT_EQ(g_drawn.renders, 0);
    // A null object also gives no bitmap.
    EXPECT_EQ(trennic::RenderElementBitMap(nullptr), nullptr);
}

TEST_F(RenderedElements, ElementsGetTheirThumbnail)
{
    Object* gadget = NewObject(m_gadget_class, nullptr, GA_Width, 10, GA_Height, 4);
    ASSERT_NE(gadget, nullptr);
    File file;
    QXScreenElement drawn{nullptr, 0, QXElementGadget, nullptr, 0, gadget, 0, 0, 0, 10, 4};
    QXScreenElement bare{nullptr, 0, QXElementGadget, nullptr, 0, nullptr, 0, 0, 0, 0, 0};
    file.file.sf_Elements = file.table<QXScreenElement>({&drawn, &bare});
    {
        Screen screen;
        screen.build(file.file);
        const std::vector<std::string> lines = chunk(screen.record.sc_Inspector, "ELEM");
        EXPECT_EQ(lines[0], "[0] [img]");
        EXPECT_EQ(lines[6], "[1]");
    }
    DisposeObject(gadget);
}

// ---- The gadget and its callbacks --------------------------------------------------------

uintptr_t attribute(Object* object, uint32_t tag)
{
    // Stays 0 when GetAttr does not set the value; its result is not checked.
    uintptr_t value = 0;
    GetAttr(tag, object, &value);
    return value;
}

// The gadget entry's tgn_Value holds the address of the inspector node it shows.
const QXInspectorNode* entry_node(const TreeGadgetNode* entry)
{
    return reinterpret_cast<const QXInspectorNode*>(entry->tgn_Value);
}

// Reuses the pre-order walk on the gadget entry's embedded TreeNode. This only holds because
// gadget entries link to each other through that node.
const TreeGadgetNode* next_entry(const TreeGadgetNode* entry)
{
    return reinterpret_cast<const TreeGadgetNode*>(next_node(&entry->tgn_Node));
}

TEST(InspectorGadget, TheGadgetHoldsTheTreeWithTheCallbacks)
{
    File file;
    char text[] = "x";
    file.file.sf_Strings = file.table<char>({text, text});
    Screen screen;
    screen.record.sc_File = &file.file;
    // CreateInspector builds the node tree from sc_File and makes the tree gadget, storing it in
    // sc_TreeGadget.
    trennic::CreateInspector(&screen.record);
    Object* gadget = screen.record.sc_TreeGadget;
    ASSERT_NE(gadget, nullptr);
    // Six hooks are set to the inspector's callbacks, while the construct and columns hooks stay
    // 0.
    EXPECT_EQ(attribute(gadget, LISTGA_RenderHook),
              function_word(&trennic::inspector::render_entry));
    EXPECT_EQ(attribute(gadget, LISTGA_PopupHook),
              function_word(&trennic::inspector::overflow_box));
    EXPECT_EQ(attribute(gadget, LISTGA_CompareHook),
              function_word(&trennic::inspector::compare_entries));
    EXPECT_EQ(attribute(gadget, LISTGA_MeasureHook),
              function_word(&trennic::inspector::measure_entry));
    EXPECT_EQ(attribute(gadget, LISTGA_SelectHook),
              function_word(&trennic::inspector::filter_input));
    EXPECT_EQ(attribute(gadget, TREEGA_ExpandHook),
              function_word(&trennic::inspector::expand_entry));
    EXPECT_EQ(attribute(gadget, LISTGA_ConstructHook), 0u);
    EXPECT_EQ(attribute(gadget, LISTGA_ColumnsHook), 0u);
    // The gadget's entries mirror the nodes, in order, groups with children.
    const auto* entry = reinterpret_cast<const TreeGadgetNode*>(attribute(gadget, TREEGA_Root));
    const TreeNode* node = screen.record.sc_Inspector.tr_First;
    size_t count = 0;
    // Both trees are walked in pre-order together. Each gadget entry must point at the matching
    // node, and only group nodes may be marked as having children. Both walks must end at the same
    // time.
    for (; entry != nullptr && node != nullptr; entry = next_entry(entry), node = next_node(node)) {
        ++count;
        EXPECT_EQ(entry_node(entry), as_entry(node));
        EXPECT_EQ((entry->tgn_Flags & TREENODE_CHILDREN) != 0, as_entry(node)->in_Group != 0);
    }
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(count, outline(screen.record.sc_Inspector).size());
    // FreeInspector clears both the gadget pointer and the node tree.
    trennic::FreeInspector(&screen.record);
    EXPECT_EQ(screen.record.sc_TreeGadget, nullptr);
    EXPECT_EQ(screen.record.sc_Inspector.tr_First, nullptr);
}

// A "treegclass" of a higher version that records the tags it is made with.
std::vector<std::pair<uint32_t, uintptr_t>> g_creation_tags;

// On OM_NEW it copies the creation tags up to TagEnd, accepting a null list, and then always
// passes the message on, so a real tree gadget is still made.
uintptr_t dispatch_recording_tree(Class* cl, Object* object, Msg* message)
{
    if (message->MethodID == OM_NEW) {
        const auto* set = reinterpret_cast<const SetMsg*>(message);
        for (const TagItem* item = set->sm_AttrList; item != nullptr && item->ti_Tag != TagEnd;
             ++item)
            g_creation_tags.emplace_back(static_cast<uint32_t>(item->ti_Tag), item->ti_Data);
    }
    return DoSuperMethodA(cl, object, message);
}

TEST(InspectorGadget, TheGadgetIsMadeWithItsTenTagsInOrder)
{
    Class* tree_class = ObtainClass("treegclass");
    ASSERT_NE(tree_class, nullptr);
    // A subclass that takes the name "treegclass", with a version one higher, so that making the
    // inspector's gadget goes through the recording dispatcher.
    Class* recording = MakeClass("treegclass", nullptr, tree_class, 0);
    ASSERT_NE(recording, nullptr);
    recording->cl_Dispatcher = dispatch_recording_tree;
    recording->cl_Version = tree_class->cl_Version + 1;
    ASSERT_EQ(AddClass(recording), 1);
    g_creation_tags.clear();
    {
        File file;
        Screen screen;
        screen.record.sc_File = &file.file;
        trennic::CreateInspector(&screen.record);
        EXPECT_NE(screen.record.sc_TreeGadget, nullptr);
        trennic::FreeInspector(&screen.record);
    }
    // The built-in class serves the other tests again.
    FreeClass(recording);
    // Freeing the subclass alone leaves the built-in class marked as superseded; clearing the flag
    // puts it back in use.
    tree_class->cl_Flags &= ~CLF_SUPERSEDED;
    using trennic::inspector::compare_entries;
    using trennic::inspector::expand_entry;
    using trennic::inspector::filter_input;
    using trennic::inspector::measure_entry;
    using trennic::inspector::overflow_box;
    using trennic::inspector::render_entry;
    // The ten creation tags in the order they are passed, each with either 0 or the address of one
    // of the callbacks.
    const std::vector<std::pair<uint32_t, uintptr_t>> expected = {
        {0x8004001Bu, function_word(&expand_entry)},
        {0x80039016u, 0},
        {0x80039017u, 0},
        {0x80039018u, 0},
        {0x80039019u, function_word(&render_entry)},
        {0x8003901Au, function_word(&overflow_box)},
        {0x80039015u, function_word(&compare_entries)},
        {0x80039044u, function_word(&measure_entry)},
        {0x8003903Bu, function_word(&filter_input)},
        {0x80039032u, 0}};
    EXPECT_EQ(g_creation_tags, expected);
}

TEST(InspectorGadget, NoPoolNoInspector)
{
    File file;
    // A record with no node pool: CreateInspector makes neither a tree nor a gadget.
    QXScreenRec record{};
    record.sc_File = &file.file;
    trennic::CreateInspector(&record);
    EXPECT_EQ(record.sc_TreeGadget, nullptr);
    EXPECT_EQ(record.sc_Inspector.tr_First, nullptr);
    // Null records are accepted by CreateInspector, FreeInspector and ShowTreeWarnings, as is a
    // record that has no gadget.
    trennic::CreateInspector(nullptr);
    trennic::FreeInspector(nullptr);
    ShowTreeWarnings(nullptr, nullptr);
    ShowTreeWarnings(nullptr, &record);
}

// Whether a warning lies below a gadget entry.
bool has_warning_below(const TreeNode* entry)
{
    // Recurses through the children of a gadget entry, reading the inspector node behind each one,
    // and reports whether any entry below is marked as a warning.
    for (const TreeNode* child = entry->tn_FirstChild; child != nullptr;
         child = child->tn_NextSibling) {
        const auto* node = entry_node(reinterpret_cast<const TreeGadgetNode*>(child));
        if (node->in_Warning != 0 || has_warning_below(child))
            return true;
    }
    return false;
}

TEST(InspectorGadget, ShowTreeWarningsOpensOnlyTheWaysToTheWarnings)
{
    File file;
    char text[] = "x";
    // Font 0 has size 0, so its ta_Size line is a warning under FONT and "[0]". List 1 has no map
    // array, so its index line is a warning that also has a child.
    QXScreenFont fonts[] = {{text, 0, 0, 0, 0}, {text, 8, 0, 0, 0}};
    TagItem unmapped[] = {{GA_Left, 1}, {TagEnd, 0}};
    TagItem mapped[] = {{GA_Left, 1}, {TagEnd, 0}};
    uint8_t maps[] = {0, 255};
    file.file.sf_Strings = file.table<char>({text});
    file.file.sf_Fonts = file.table<QXScreenFont>({&fonts[0], &fonts[1]});
    file.file.sf_TagLists = file.table<TagItem>({mapped, unmapped});
    file.file.sf_Maps = file.table<uint8_t>({maps});
    Screen screen;
    screen.record.sc_File = &file.file;
    trennic::CreateInspector(&screen.record);
    Object* gadget = screen.record.sc_TreeGadget;
    ASSERT_NE(gadget, nullptr);
    const auto* root = reinterpret_cast<TreeGadgetNode*>(attribute(gadget, TREEGA_Root));
    // Open entries that hold no warning close.
    for (auto* entry = const_cast<TreeGadgetNode*>(root); entry != nullptr;
         entry = const_cast<TreeGadgetNode*>(next_entry(entry))) {
        if ((entry->tgn_Flags & TREENODE_CHILDREN) != 0) {
            tmExpand open{TM_EXPAND, nullptr, entry, 0, TREEACT_EXPAND, nullptr};
            DoMethodA(gadget, reinterpret_cast<Msg*>(&open));
        }
    }
    // After this, a group should be open exactly when a warning lies below it, or when it is
    // itself a warning with children.
    ShowTreeWarnings(nullptr, &screen.record);
    std::vector<std::string> open;
    for (const TreeGadgetNode* entry = root; entry != nullptr; entry = next_entry(entry)) {
        const QXInspectorNode* node = entry_node(entry);
        const bool expanded = (entry->tgn_Flags & TREENODE_EXPANDED) != 0;
        const bool wanted = has_warning_below(&entry->tgn_Node) ||
                            (node->in_Warning != 0 && entry->tgn_Node.tn_FirstChild != nullptr);
        SCOPED_TRACE(line_of(*node));
        EXPECT_EQ(expanded, wanted);
        if (expanded)
            open.push_back(line_of(*node));
    }
    // HEAD and WIND are open for their single warning leaves, and FONT and "[0]" for the font size
    // warning. STRS, holding one good string, stays closed.
    EXPECT_EQ(open, (std::vector<std::string>{"HEAD", "FONT", "[0]", "TAGS", "[1] No map array (W)",
                                              "WIND"}));
    // The list shows the rows of the open entries.
    EXPECT_EQ(attribute(gadget, LISTGA_Entries), 9u + 1 + 2 + 5 + 2 + 1 + 1);
}

class EntryCallbacks : public ::testing::Test {
protected:
    // A 200 by 20 bitmap with its own rast port stands in for one list row with one column, so
    // render_entry can be called directly and its pixels read back.
    void SetUp() override
    {
        m_bitmap = filled_bitmap(200, 20, 0);
        ASSERT_NE(m_bitmap, nullptr);
        m_port = AllocBitMapRastPort(m_bitmap.get());
        ASSERT_NE(m_port, nullptr);
        m_info.lri_RPort = m_port;
        m_info.lri_Pens = m_pens;
        m_info.lri_PatternColour = ColourNone;
        m_info.lri_ColumnCount = 1;
    }
    void TearDown() override
    {
        FreeBitMapRastPort(m_port);
        DisposeObject(m_image);
    }

    // The cell covers the whole bitmap, holds the address of the inspector node as its value and
    // centres text vertically.
    ListCell cell_for(const QXInspectorNode& node)
    {
        ListCell cell{};
        cell.lce_Right = 200;
        cell.lce_Bottom = 20;
        cell.lce_Value = word(&node);
        cell.lce_TextFlags = FT_VCENTRE;
        return cell;
    }

    // Drawing may still be pending in the rast port, so it is flushed before a pixel is read.
    Colour at(int32_t x, int32_t y)
    {
        FlushRastPort(m_port);
        return GetBitMapPixel(m_bitmap.get(), x, y);
    }

    // Only the width of the measured extent is returned.
    int32_t extent(const char* text, uint32_t flags)
    {
        int32_t size[2] = {};
        FTextExtent(m_port, text, static_cast<uint32_t>(-1), size, flags);
        return size[0];
    }

    BitMapPtr m_bitmap;
    RastPort* m_port = nullptr;
    Colour m_pens[LIST_PENS] = {0xFFFFFF, 0, 0x800000, 0xFFFFFF, 0x8000,  0xFFFFFF,
                                0xC0C0C0, 0, 0,        0x808080, 0xE0FFFF};
    ListRenderInfo m_info{};
    Object* m_image = nullptr;
    char m_text[8] = "Value";
    char m_label[8] = "Name";
};

TEST_F(EntryCallbacks, MeasuringAddsTheLabelAndTheImage)
{
    m_image = NewObject(nullptr, "imageclass", IA_Width, 4, IA_Height, 4);
    struct Case {
        bool label;
        bool image;
        int32_t extra;
    };
    // The text is measured with dots and the label without conversion, matching what measure_entry
    // adds for each.
    const int32_t text = extent(m_text, FT_DOTS);
    const int32_t label = extent(m_label, FT_NOCONVERT | FT_DOTS);
    ASSERT_GT(text, 0);
    ASSERT_GT(label, 0);
    const Case cases[] = {
        {false, false, 0}, {true, false, 5 + label}, {false, true, 34}, {true, true, 39 + label}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        QXInspectorNode node{
            {}, 0, m_text, c.label ? m_label : nullptr, c.image ? m_image : nullptr, nullptr, 0};
        ListCell cell = cell_for(node);
        ListCellSize size{-1, -1};
        trennic::inspector::measure_entry(nullptr, &m_info, &cell, 0, &size);
        EXPECT_EQ(size.lcs_Width, text + c.extra);
        // The measured height is 0 in every case.
        EXPECT_EQ(size.lcs_Height, 0);
    }
}

TEST_F(EntryCallbacks, RowsOfWarningsAreYellowAndImagesLeadTheRow)
{
    BitMapPtr picture = filled_bitmap(8, 8, kBlue);
    // An 8 by 8 blue picture scaled into an 8 by 8 image, so the drawn image is entirely blue.
    m_image = NewObject(nullptr, "scaleiclass", IA_Data, word(picture.get()), IA_Width, 8,
                        IA_Height, 8, IA_ScaleFlags, 3);
    ASSERT_NE(m_image, nullptr);
    struct Case {
        int32_t warning;
        int32_t state;
        Colour back;
    };
    // Rows without a warning take the background of their state, matching the first, third and
    // fifth of the fixture's pens. Warning rows get the same background whether normal or active.
    const Case cases[] = {{0, LISTSTATE_NORMAL, 0xFFFFFF},
                          {1, LISTSTATE_NORMAL, 0xFFFF},
                          {0, LISTSTATE_MARKED, 0x800000},
                          {1, LISTSTATE_ACTIVE, 0xFFFF},
                          {0, LISTSTATE_ACTIVE, 0x8000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        QXInspectorNode node{{}, 0, m_text, nullptr, m_image, nullptr, c.warning};
        ListCell cell = cell_for(node);
        cell.lce_State = c.state;
        trennic::inspector::render_entry(nullptr, &m_info, &cell, 0);
        // The background fills the whole row, including its far corner and column 1. The image
        // fills columns 2 to 33, and column 34 is background again.
        EXPECT_EQ(at(199, 0), c.back);
        EXPECT_EQ(at(1, 10), c.back);
        EXPECT_EQ(at(2, 10), kBlue);
        EXPECT_EQ(at(33, 10), kBlue);
        EXPECT_EQ(at(34, 10), c.back);
    }
}

TEST_F(EntryCallbacks, ThePopupUsesItsOwnBackground)
{
    QXInspectorNode node{{}, 0, m_text, m_label, nullptr, nullptr, 1};
    ListCell cell = cell_for(node);
    // In the popup the background comes from the popup pen, even though this entry is a warning.
    m_info.lri_Popup = 1;
    trennic::inspector::render_entry(nullptr, &m_info, &cell, 0);
    EXPECT_EQ(at(199, 0), m_pens[LISTPEN_POPUPBACK]);
}

TEST_F(EntryCallbacks, TheOverflowBoxHoldsTheWholeEntry)
{
    QXInspectorNode node{{}, 0, m_text, nullptr, nullptr, nullptr, 0};
    ListCell cell = cell_for(node);
    cell.lce_TextFlags = 0;
    // The popup is needed once the visible part is narrower than the text width plus 4. A visible
    // box one pixel short of that width makes overflow_box answer 1.
    const int32_t width = extent(m_text, FT_NOCONVERT | FT_DOTS) + 4;
    RectangleBox full{0, 0, 200, 20};
    RectangleBox visible{0, 0, 200, 20};
    RectangleBox popup{};
    EXPECT_EQ(trennic::inspector::overflow_box(nullptr, &m_info, &cell, &full, &visible, &popup, 0),
              0);
    visible.x1 = width - 1;
    EXPECT_EQ(trennic::inspector::overflow_box(nullptr, &m_info, &cell, &full, &visible, &popup, 0),
              1);
    // The popup is then 7 pixels wider than that width and 24 high, measured between its corners.
    EXPECT_EQ(popup.x1 - popup.x0, width + 7);
    EXPECT_EQ(popup.y1 - popup.y0, 24);
}

TEST(InspectorCallbacks, ComparisonIsCaseBlindAndReversedByBitZero)
{
    struct Case {
        const char* a;
        const char* b;
        uint32_t state;
        int sign;
    };
    // The comparison ignores case, so "Abc" and "aBC" are equal. State 1 turns the order around,
    // while state 2, without bit 0, keeps it.
    const Case cases[] = {{"abc", "ABD", 0, -1}, {"abc", "ABD", 1, 1}, {"Abc", "aBC", 0, 0},
                          {"b", "A", 0, 1},      {"b", "A", 1, -1},    {"b", "A", 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        QXInspectorNode first{{}, 0, const_cast<char*>(c.a), nullptr, nullptr, nullptr, 0};
        QXInspectorNode second{{}, 0, const_cast<char*>(c.b), nullptr, nullptr, nullptr, 0};
        // compare_entries gets gadget entries as words, and each entry's tgn_Value points at the
        // inspector node whose text is compared.
        TreeGadgetNode a{{}, word(&first), 0, 0};
        TreeGadgetNode b{{}, word(&second), 0, 0};
        const int32_t result =
            trennic::inspector::compare_entries(nullptr, 0, c.state, word(&a), word(&b), 0);
        // Only the sign of the result is checked.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
}

TEST(InspectorCallbacks, OnlyALeftPressIsFilteredOut)
{
    struct Case {
        uint32_t im_class;
        uint32_t code;
        int32_t verdict;
    };
    // Only a left press of the mouse button gives 0. A release, the right button, or a move with
    // the left-down code all give 1.
    const Case cases[] = {{IDCMP_MouseButton, MOUSECODE_LEFTDOWN, 0},
                          {IDCMP_MouseButton, MOUSECODE_LEFTUP, 1},
                          {IDCMP_MouseButton, MOUSECODE_RIGHTDOWN, 1},
                          {IDCMP_MouseMoved, MOUSECODE_LEFTDOWN, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        IDCMPMsg input{};
        input.im_Class = c.im_class;
        input.im_Code = c.code;
        EXPECT_EQ(trennic::inspector::filter_input(nullptr, 0, 0, &input, 0), c.verdict);
    }
    // No input counts as not filtered, and expand_entry answers 1 to a close request.
    EXPECT_EQ(trennic::inspector::filter_input(nullptr, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(trennic::inspector::expand_entry(nullptr, TREEEXPAND_CLOSE, nullptr, 0), 1);
}

}

}
