// The data side of the list gadget: insertion (positions, sorted insertion, allocation
// failure), marks and click selection, the model's clamping, the column format and the
// column widths text, the hook choice and the creation labels. Driven without a window
// (a NULL gadget context changes the data only).

#include "gui/classes/list_gadget_attributes.h"
#include "gui/classes/list_gadget_internal.h"
#include "osmark/classes.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/list_gadgets.h"
#include "osmark/testing.h"
#include "test_support/allocation_sweep.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace list_gadget_tests {

namespace {

using osmark::list::ListData;

// Drives listgclass objects without a window and checks the entries, marks, columns and hooks
// through the internal ListData. make_list adds a 300 by 200 size and the end tag to the given
// tags and wraps the object in ObjectPtr, whose Disposer calls DisposeObject when the pointer goes
// away. set sends OM_SET and returns its answer, and data_of gives direct access to the data, so
// texts, marks, set_marks and widths can read or write entries and columns. Some tests send
// messages through DoMethodA, others call osmark::list functions such as insert_entry and
// select_by_click with a null context. The hook globals g_counts, g_select_answer and g_notified
// are shared, so each test resets the ones it uses.
struct Disposer {
    void operator()(Object* object) const { DisposeObject(object); }
};
using ObjectPtr = std::unique_ptr<Object, Disposer>;

// The tags are taken by value, so the appended size and end tag do not change the caller's vector.
// A failed creation gives an empty ObjectPtr.
ObjectPtr make_list(std::vector<TagItem> tags)
{
    tags.push_back({GA_Width, 300});
    tags.push_back({GA_Height, 200});
    tags.push_back({TagEnd, 0});
    return ObjectPtr(NewObjectA(nullptr, "listgclass", tags.data()));
}

uintptr_t set(Object* object, std::vector<TagItem> tags)
{
    tags.push_back({TagEnd, 0});
    SetMsg message{OM_SET, tags.data(), nullptr};
    // The answer is 0 when the set stops early, as in the format test below.
    return DoMethodA(object, reinterpret_cast<Msg*>(&message));
}

uintptr_t attribute(Object* object, uint32_t id)
{
    uintptr_t value = 0;
    GetAttr(id, object, &value);
    return value;
}

uintptr_t word(const char* text)
{
    return reinterpret_cast<uintptr_t>(text);
}

// Needs a list that exists; a null list is dereferenced.
ListData& data_of(Object* list)
{
    return *osmark::list::list_data(list);
}

void insert(Object* list, std::vector<const char*> texts, intptr_t position)
{
    std::vector<uintptr_t> items;
    for (const char* text : texts)
        items.push_back(word(text));
    items.push_back(0);
    // Count -1 reads the items up to the 0 terminator.
    lmInsertArray message{LM_INSERTARRAY, nullptr, items.data(), -1, position};
    DoMethodA(list, reinterpret_cast<Msg*>(&message));
}

// Treats each entry value as a C string, so it fits only lists filled with text pointers.
std::vector<std::string> texts(Object* list)
{
    std::vector<std::string> result;
    const ListData& data = data_of(list);
    for (int32_t i = 0; i < data.entry_count; ++i)
        result.emplace_back(reinterpret_cast<const char*>(data.entries[i]->le_Value));
    return result;
}

// One character per entry: 'x' if marked and '.' otherwise. For example, "x.." means only the
// first entry is marked.
std::string marks(Object* list)
{
    std::string result;
    const ListData& data = data_of(list);
    for (int32_t i = 0; i < data.entry_count; ++i)
        result += (data.entries[i]->le_Flags & LISTENTRY_MARKED) != 0 ? 'x' : '.';
    return result;
}

// The pattern must have at least entry_count characters.
void set_marks(Object* list, const std::string& pattern)
{
    ListData& data = data_of(list);
    for (int32_t i = 0; i < data.entry_count; ++i) {
        if (pattern[static_cast<size_t>(i)] == 'x')
            data.entries[i]->le_Flags |= LISTENTRY_MARKED;
        else
            data.entries[i]->le_Flags &= ~LISTENTRY_MARKED;
    }
}

std::vector<int32_t> widths(Object* list)
{
    std::vector<int32_t> result;
    const ListData& data = data_of(list);
    for (int32_t i = 0; i < data.column_count; ++i)
        result.push_back(data.columns[i].lc_Width);
    return result;
}

TEST(ListGadget, InsertsAtEachKindOfPosition)
{
    struct Row {
        const char* what;
        std::vector<TagItem> tags;
        std::vector<const char*> before;
        intptr_t position;
        std::vector<std::string> after;
    };
    // Each row inserts "b" into the list "a","c". Positions -1 and -2 insert at the front, -3 at
    // the end, and -4 in sorted order, which appends when there is no compare hook. An index at or
    // past the count appends, and -5 inserts nothing. The message answers 0 in every row, and
    // Entries and Total follow the resulting size.
    const Row rows[] = {
        {"sorted without a compare hook appends",
         {{LISTGA_CompareHook, 0}},
         {"a", "c"},
         -4,
         {"a", "c", "b"}},
        {"sorted ascending", {}, {"a", "c"}, -4, {"a", "b", "c"}},
        {"sorted descending", {{LISTGA_SortState, 1}}, {"c", "a"}, -4, {"c", "b", "a"}},
        {"front", {}, {"a", "c"}, -1, {"b", "a", "c"}},
        {"front too", {}, {"a", "c"}, -2, {"b", "a", "c"}},
        {"end", {}, {"a", "c"}, -3, {"a", "c", "b"}},
        {"an index", {}, {"a", "c"}, 1, {"a", "b", "c"}},
        {"past the count", {}, {"a", "c"}, 7, {"a", "c", "b"}},
        {"another negative position", {}, {"a", "c"}, -5, {"a", "c"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ObjectPtr list = make_list(row.tags);
        ASSERT_NE(list, nullptr);
        insert(list.get(), row.before, 0);
        lmInsertSingle message{LM_INSERTSINGLE, nullptr, word("b"), row.position};
        EXPECT_EQ(DoMethodA(list.get(), reinterpret_cast<Msg*>(&message)), 0u);
        EXPECT_EQ(texts(list.get()), row.after);
        EXPECT_EQ(attribute(list.get(), LISTGA_Entries), row.after.size());
        EXPECT_EQ(attribute(list.get(), LISTGA_Total), row.after.size());
    }
}

TEST(ListGadget, SortedInsertionFollowsTheSortStateOfARemappedColumn)
{
    struct Row {
        uintptr_t state;
        std::vector<std::string> after;
    };
    const Row rows[] = {
        {0, {"a", "b", "bb", "c"}},
        {LISTCOL_DESCENDING, {"c", "bb", "b", "a"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        // The display columns show the data columns the other way round.
        ObjectPtr list = make_list({{LISTGA_Format, word("C=1,C=0")}});
        ASSERT_NE(list, nullptr);
        insert(list.get(), {"b", "c", "a"}, 0);
        lmSort sort{LM_SORT, nullptr, 0, row.state};
        DoMethodA(list.get(), reinterpret_cast<Msg*>(&sort));
        EXPECT_EQ(attribute(list.get(), LISTGA_SortState), row.state);
        lmInsertSingle message{LM_INSERTSINGLE, nullptr, word("bb"), -4};
        DoMethodA(list.get(), reinterpret_cast<Msg*>(&message));
        EXPECT_EQ(texts(list.get()), row.after);
    }
}

TEST(ListGadget, InsertionPastTheCountAnswersThePositionAskedFor)
{
    ObjectPtr list = make_list({});
    insert(list.get(), {"a", "b"}, 0);
    // With two entries, position 9 stores the entry at index 2, while the answer repeats the 9
    // that was asked for.
    const auto result = osmark::list::insert_entry(list.get(), data_of(list.get()), word("c"), 9);
    EXPECT_TRUE(result.inserted);
    EXPECT_EQ(result.index, 2);
    EXPECT_EQ(result.answer, 9);
}

// Counts what the construct and destruct hooks see; values are the items themselves.
struct HookCounts {
    int constructed = 0;
    int destructed = 0;
    std::vector<uintptr_t> user_data;
};
HookCounts g_counts;

// Returns the item itself, so every stored value is the inserted item, and records the user data
// each call receives.
uintptr_t counting_construct(Object*, Pool*, uintptr_t item, uintptr_t user_data)
{
    ++g_counts.constructed;
    g_counts.user_data.push_back(user_data);
    return item;
}

void counting_destruct(Object*, Pool*, uintptr_t, uintptr_t)
{
    ++g_counts.destructed;
}

TEST(ListGadget, AnInsertionThatCannotGetMemoryIsNeitherCountedNorLeaked)
{
    // Start from a full entry array, so that the next insertion must grow it; then fail
    // the allocations from every point on.
    std::vector<uintptr_t> items(300);
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = 0x1000 + i;
    // The allocations fail once and from every point on: the insertions that answer
    // success took every value, those that cannot get memory count none of theirs.
    test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<int32_t> {
            g_counts = HookCounts{};
            ObjectPtr list =
                make_list({{LISTGA_ConstructHook, reinterpret_cast<uintptr_t>(counting_construct)},
                           {LISTGA_DestructHook, reinterpret_cast<uintptr_t>(counting_destruct)}});
            // Fills 100 entries first, outside the failures, so only the next insertions can run
            // out of memory.
            lmInsertArray fill{LM_INSERTARRAY, nullptr, items.data(), 100, 0};
            EXPECT_EQ(DoMethodA(list.get(), reinterpret_cast<Msg*>(&fill)), 100u);
            lmInsertArray more{LM_INSERTARRAY, nullptr, items.data() + 100, 200, -3};
            lmInsertSingle one{LM_INSERTSINGLE, nullptr, 0x9999, -3};
            uintptr_t inserted = 0;
            uintptr_t single = 0;
            arm([&] {
                // 200 more values at the end, then a single value 0x9999, both while allocations
                // may fail.
                inserted = DoMethodA(list.get(), reinterpret_cast<Msg*>(&more));
                single = DoMethodA(list.get(), reinterpret_cast<Msg*>(&one));
            });
            const int32_t count = data_of(list.get()).entry_count;
            // inserted is how many values the array insertion took. The single insertion adds at
            // most one more.
            EXPECT_GE(count, 100 + static_cast<int32_t>(inserted));
            EXPECT_LE(count, 101 + static_cast<int32_t>(inserted));
            // Every value kept is one constructed and not destructed again.
            EXPECT_EQ(g_counts.constructed - g_counts.destructed, count);
            EXPECT_EQ(attribute(list.get(), LISTGA_Total), static_cast<uintptr_t>(count));
            // Only a run that stored everything (100 + 200 + 1 = 301) returns a value. It returns
            // 1301 when the single insertion answered 0 and 301 otherwise.
            if (inserted != 200 || count != 301)
                return std::nullopt;
            return count + static_cast<int32_t>(single != 0 ? 0 : 1000);
        });
}

TEST(ListGadget, RemovalAndClearDestructTheValuesAndIgnoreIndicesOutOfRange)
{
    g_counts = HookCounts{};
    ObjectPtr list =
        make_list({{LISTGA_ConstructHook, reinterpret_cast<uintptr_t>(counting_construct)},
                   {LISTGA_DestructHook, reinterpret_cast<uintptr_t>(counting_destruct)}});
    std::vector<uintptr_t> items = {1, 2, 3, 4, 5, 0};
    lmInsertArray fill{LM_INSERTARRAY, nullptr, items.data(), -1, 0};
    DoMethodA(list.get(), reinterpret_cast<Msg*>(&fill));
    struct Row {
        intptr_t first;
        intptr_t count;
        std::vector<uintptr_t> after;
    };
    // The rows act on one list in turn. Index 5 (past the end), -1 and a count of 0 change
    // nothing. Then -3 removes the last value, giving 1 to 4, and -2 removes the first, giving 2
    // to 4. Finally index 1 with count 9 is cut at the end, leaving 2. Unlike insertion, -1 does
    // nothing here.
    const Row rows[] = {
        {5, 1, {1, 2, 3, 4, 5}}, {-1, 1, {1, 2, 3, 4, 5}}, {0, 0, {1, 2, 3, 4, 5}},
        {-3, 1, {1, 2, 3, 4}},   {-2, 1, {2, 3, 4}},       {1, 9, {2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.first << " count " << row.count);
        lmRemove remove{LM_REMOVE, nullptr, row.first, row.count};
        DoMethodA(list.get(), reinterpret_cast<Msg*>(&remove));
        std::vector<uintptr_t> values;
        for (int32_t i = 0; i < data_of(list.get()).entry_count; ++i)
            values.push_back(data_of(list.get()).entries[i]->le_Value);
        EXPECT_EQ(values, row.after);
        EXPECT_EQ(g_counts.constructed - g_counts.destructed, static_cast<int>(values.size()));
    }
    // Clearing destructs every value that is left, so the two counts match.
    lmContext clear{LM_CLEAR, nullptr};
    DoMethodA(list.get(), reinterpret_cast<Msg*>(&clear));
    EXPECT_EQ(g_counts.destructed, g_counts.constructed);
    EXPECT_EQ(attribute(list.get(), LISTGA_Total), 0u);
}

TEST(ListGadget, MarksOneOrAllEntries)
{
    ObjectPtr list = make_list({});
    insert(list.get(), {"a", "b", "c"}, 0);
    struct Row {
        const char* before;
        intptr_t entry;
        intptr_t action;
        const char* after;
        intptr_t result;
    };
    // Entry -2 applies the action to every entry and reports the resulting state, so toggling
    // "x.." gives ".xx" and answers on. A single entry reports its new state. An index past the
    // end, or -1 when no entry is active, changes nothing and leaves the preset 77 alone.
    const Row rows[] = {
        {"x..", -2, LISTMARK_TOGGLE, ".xx", LISTMARK_ON},
        {"x..", -2, LISTMARK_OFF, "...", LISTMARK_OFF},
        {"x..", -2, LISTMARK_ON, "xxx", LISTMARK_ON},
        {"x..", 1, LISTMARK_TOGGLE, "xx.", LISTMARK_ON},
        {"x..", 0, LISTMARK_TOGGLE, "...", LISTMARK_OFF},
        {"x..", 3, LISTMARK_TOGGLE, "x..", 77},
        {"x..", -1, LISTMARK_TOGGLE, "x..", 77}, // no entry is active
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.before << " " << row.entry << " " << row.action);
        set_marks(list.get(), row.before);
        intptr_t result = 77;
        lmMark message{LM_MARK, nullptr, row.entry, row.action, &result};
        DoMethodA(list.get(), reinterpret_cast<Msg*>(&message));
        EXPECT_EQ(marks(list.get()), row.after);
        EXPECT_EQ(result, row.result);
    }
    set_marks(list.get(), ".x.");
    intptr_t index = -1;
    // The message is sent twice with the same index variable. The second search starts after 1,
    // finds no further mark and answers -1.
    lmNextMarked next{LM_NEXTMARKED, nullptr, &index};
    DoMethodA(list.get(), reinterpret_cast<Msg*>(&next));
    EXPECT_EQ(index, 1);
    DoMethodA(list.get(), reinterpret_cast<Msg*>(&next));
    EXPECT_EQ(index, -1);
}

// What a click's select hook answers, and the notifications the list sends.
int32_t g_select_answer = 1;
// Every click's select hook answers the value set in g_select_answer.
int32_t answering_select(Object*, int32_t, int32_t, IDCMPMsg*, uintptr_t)
{
    return g_select_answer;
}

std::vector<std::vector<TagItem>> g_notified;
// Copies the tags of each notification, so notified() can look in the latest one after the list's
// own storage has changed.
uintptr_t recording_hook(Hook*, void*, void* message)
{
    const auto* update = static_cast<const UpdateMsg*>(message);
    std::vector<TagItem> tags;
    TagItem* cursor = update->um_AttrList;
    while (const TagItem* item = NextTagItem(&cursor))
        tags.push_back(*item);
    g_notified.push_back(tags);
    return 0;
}

uintptr_t notified(uint32_t tag)
{
    // 0xDEAD means no notification was received or the tag was missing from the latest one.
    if (g_notified.empty())
        return 0xDEAD;
    for (const TagItem& item : g_notified.back()) {
        if (item.ti_Tag == tag)
            return item.ti_Data;
    }
    return 0xDEAD;
}

TEST(ListGadget, AClickMarksByTheSelectionMode)
{
    struct Row {
        const char* what;
        uint32_t mode;
        uint32_t qualifier;
        const char* before;
        int32_t clicked;
        const char* after;
    };
    // Each row starts a new four-entry list in the given mode. Single mode replaces the marks even
    // with shift held. Shift and control modes add only with qualifier 0x1 or 0x8. Alt mode with
    // shift replaces, and mode 8 adds and keeps a marked entry unless toggling is set. Mode 0x5
    // with all qualifiers replaces.
    const Row rows[] = {
        {"mode 0 leaves only the clicked entry", LISTSEL_SINGLE, QUALIFIER_SHIFT, "x.xx", 1,
         ".x.."},
        {"mode 0 on a marked entry", LISTSEL_SINGLE, 0, "x.xx", 2, "..x."},
        {"shift mode without shift", LISTSEL_SHIFT, 0, "x.x.", 1, ".x.."},
        {"shift mode with shift adds", LISTSEL_SHIFT, 0x1, "x.x.", 1, "xxx."},
        {"control mode with control adds", LISTSEL_CONTROL, 0x8, "x...", 3, "x..x"},
        {"alt mode with shift does not extend", LISTSEL_ALT, 0x1, "x...", 3, "...x"},
        {"mode 8 adds", LISTSEL_ALWAYS, 0, "x...", 3, "x..x"},
        {"mode 8 keeps a marked entry", LISTSEL_ALWAYS, 0, "x..x", 3, "x..x"},
        {"mode 8 with toggling unmarks it", LISTSEL_ALWAYS | LISTSEL_TOGGLE, 0, "x..x", 3, "x..."},
        {"an unknown mode never extends", 0x5, 0xFF, "x...", 3, "...x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ObjectPtr list = make_list({{LISTGA_SelectMode, row.mode}});
        insert(list.get(), {"a", "b", "c", "d"}, 0);
        set_marks(list.get(), row.before);
        IDCMPMsg press{};
        press.im_Class = IDCMP_MouseButton;
        press.im_Code = MOUSECODE_LEFTDOWN;
        press.im_Qualifier = row.qualifier;
        int32_t termination = -1;
        const uintptr_t result = osmark::list::select_by_click(
            list.get(), data_of(list.get()), nullptr, &press, row.clicked, 0, &termination);
        EXPECT_EQ(result, GMR_NOREUSE | GMR_VERIFY);
        EXPECT_EQ(termination, 0);
        EXPECT_EQ(marks(list.get()), row.after);
    }
}

TEST(ListGadget, ASelectHookDecidesTheMarkButTheClickIsAlwaysStoredAndNotified)
{
    struct Row {
        int32_t answer;
        const char* after;
    };
    // Starting from "xx." and clicking entry 1: answer 1 leaves entry 1 marked alone, 0 unmarks
    // just entry 1, and -1 leaves the marks as they were.
    const Row rows[] = {{1, ".x."}, {0, "x.."}, {-1, "xx."}};
    Hook hook{};
    hook.h_Entry = recording_hook;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        g_select_answer = row.answer;
        ObjectPtr list =
            make_list({{LISTGA_SelectHook, reinterpret_cast<uintptr_t>(answering_select)},
                       {GA_ID, 42},
                       {GA_Hook, reinterpret_cast<uintptr_t>(&hook)}});
        insert(list.get(), {"a", "b", "c"}, 0);
        set_marks(list.get(), "xx.");
        g_notified.clear();
        IDCMPMsg press{};
        // The press is zero apart from its time of 5 seconds, and the same press is reused below
        // with later milliseconds.
        press.im_Seconds = 5;
        osmark::list::select_by_click(list.get(), data_of(list.get()), nullptr, &press, 1, 2,
                                      nullptr);
        EXPECT_EQ(marks(list.get()), row.after);
        // The clicked entry and column are stored and notified with the gadget's ID, whatever the
        // hook answered.
        EXPECT_EQ(attribute(list.get(), LISTGA_Clicked), 1u);
        EXPECT_EQ(attribute(list.get(), LISTGA_ClickedColumn), 2u);
        EXPECT_EQ(notified(GA_ID), 42u);
        EXPECT_EQ(notified(LISTGA_Clicked), 1u);
        EXPECT_EQ(notified(LISTGA_ClickedColumn), 2u);
        EXPECT_EQ(notified(LISTGA_DoubleClick), 0u);
        // The same entry again at once is a double click; another entry is not.
        press.im_Milliseconds = 100;
        osmark::list::select_by_click(list.get(), data_of(list.get()), nullptr, &press, 1, 2,
                                      nullptr);
        EXPECT_EQ(notified(LISTGA_DoubleClick), 1u);
        press.im_Milliseconds = 200;
        osmark::list::select_by_click(list.get(), data_of(list.get()), nullptr, &press, 2, 2,
                                      nullptr);
        EXPECT_EQ(notified(LISTGA_DoubleClick), 0u);
    }
    // Restores the default answer for any later test.
    g_select_answer = 1;
}

TEST(ListGadget, TheModelKeepsTheTopAndLeftInRange)
{
    // Rows of 20 pixels in a 200-pixel gadget show fewer than 30 rows, so scrolling has room to
    // move.
    ObjectPtr list = make_list({{LISTGA_RowHeight, 20}});
    std::vector<const char*> names(30, "row");
    insert(list.get(), names, 0);
    ListData& data = data_of(list.get());
    const auto visible = static_cast<int32_t>(attribute(list.get(), LISTGA_Visible));
    ASSERT_GT(visible, 1);
    ASSERT_LT(visible, 30);
    EXPECT_EQ(visible, osmark::list::visible_rows(list.get(), data));

    set(list.get(), {{LISTGA_Top, 100}});
    // A top of 100 is cut to the last full page, 30 less the visible rows.
    EXPECT_EQ(attribute(list.get(), LISTGA_Top), static_cast<uintptr_t>(30 - visible));
    EXPECT_EQ(data.top, 30 - visible);

    struct Row {
        const char* what;
        uint32_t tag;
        intptr_t data;
        int32_t top_before;
        int32_t top_after;
    };
    const int32_t last = 30 - visible;
    // The model object takes the same attributes. LineDown moves one row with data 1 and none with
    // data 0. LineUp moves from 3 to 2 with data 2. The top stays between 0 and the last page.
    const Row rows[] = {
        {"down on the last page", LISTGA_LineDown, 1, last, last},
        {"down", LISTGA_LineDown, 1, 3, 4},
        {"down with data 0", LISTGA_LineDown, 0, 3, 3},
        {"up at the top", LISTGA_LineUp, 1, 0, 0},
        {"up", LISTGA_LineUp, 2, 3, 2},
        {"a top below 0", LISTGA_Top, -4, 3, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        set(data.model, {{LISTGA_Top, static_cast<uintptr_t>(row.top_before)}});
        set(data.model, {{row.tag, static_cast<uintptr_t>(row.data)}});
        EXPECT_EQ(attribute(data.model, LISTGA_Top), static_cast<uintptr_t>(row.top_after));
    }

    // Left: at most the total width less the visible width, in steps of 10.
    set(data.model, {{LISTGA_HorizTotal, 500}, {LISTGA_HorizVisible, 200}, {LISTGA_Left, 0}});
    set(data.model, {{LISTGA_ColumnRight, 1}});
    // Total 500 and visible 200 allow a left position from 0 to 300. One column step to the right
    // moves by 10.
    EXPECT_EQ(attribute(data.model, LISTGA_Left), 10u);
    set(data.model, {{LISTGA_Left, 900}});
    EXPECT_EQ(attribute(data.model, LISTGA_Left), 300u);
    set(data.model, {{LISTGA_HorizTotal, 100}});
    // A total narrower than the visible width leaves 0 as the only left position.
    EXPECT_EQ(attribute(data.model, LISTGA_Left), 0u);
}

TEST(ListGadget, TheColumnFormatMakesColumns)
{
    struct Row {
        const char* format;
        std::vector<int32_t> widths; // -1: the inner width
        std::vector<bool> sortable;
    };
    const std::string many = [] {
        std::string text;
        for (int i = 0; i < 65; ++i)
            text += i == 0 ? "W=7" : ",W=7";
        return text;
    }();
    // The empty format makes one column of the inner width. Widths are capped at 1000, MIN and MAX
    // bound W, and keywords ignore case. Values may be hex around tabs, so 0x10 gives 16. Columns
    // with no width share the inner width, S=1 makes a column sortable, and only the first 64 of
    // 65 columns are kept.
    const Row rows[] = {
        {"", {-1}, {false}},
        {"W=100,W=50", {100, 50}, {false, false}},
        {"W=2000", {1000}, {false}},
        {"WIDTH=30,S=1,SORT 0", {30, -2, -2}, {false, true, false}},
        {"min=40 w=5,MAX=20 W=90,w\t=\t0x10", {40, 20, 16}, {false, false, false}},
        {"WX=5,W", {-2, -2}, {false, false}}, // no value lead: not keywords
        {many.c_str(), std::vector<int32_t>(64, 7), std::vector<bool>(64, false)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        ObjectPtr list = make_list({{LISTGA_Format, word(row.format)}, {LISTGA_StretchColumns, 0}});
        ASSERT_NE(list, nullptr);
        const auto inner = static_cast<int32_t>(attribute(list.get(), LISTGA_InnerWidth));
        // For example, an inner width of 300 over three columns expects 100 for each column
        // without a width.
        const int32_t share = inner / static_cast<int32_t>(row.widths.size());
        std::vector<int32_t> expected = row.widths;
        for (int32_t& width : expected)
            width = width == -1 ? inner : (width == -2 ? share : width);
        EXPECT_EQ(widths(list.get()), expected);
        const ListData& data = data_of(list.get());
        for (int32_t i = 0; i < data.column_count; ++i)
            EXPECT_EQ((data.columns[i].lc_Flags & LISTCOL_NOSORT) == 0, row.sortable[size_t(i)])
                << "column " << i;
    }
}

TEST(ListGadget, TheColumnFormatReadsAlignmentDataColumnsAndHiddenColumns)
{
    // The expected text-flag values pin what each P= and AS= combination produces. C=9 with four
    // columns ends as data column 3, the last one. Lower-case h=1 hides column 1, D=7 sets its
    // gap, AS=OFF switches auto size off and AS=12 keeps 12.
    ObjectPtr list = make_list({{LISTGA_Format, word("P=R C=9,P=c h=1 D=7,P=L P=H AS=OFF,AS=12")}});
    const ListData& data = data_of(list.get());
    ASSERT_EQ(data.column_count, 4);
    EXPECT_EQ(data.cells[0].lce_TextFlags, 0x16u);
    EXPECT_EQ(data.cells[0].lce_DataColumn, 3);
    EXPECT_EQ(data.cells[1].lce_TextFlags, 0x1Cu);
    EXPECT_EQ(data.columns[1].lc_Flags & LISTCOL_HIDDEN, LISTCOL_HIDDEN);
    EXPECT_EQ(data.cells[1].lce_Gap, 7);
    EXPECT_EQ(data.cells[2].lce_TextFlags, 0x14u);
    EXPECT_EQ(data.columns[2].lc_AutoSize, LISTCOL_AUTOSIZEOFF);
    EXPECT_EQ(data.cells[3].lce_TextFlags, 0x1014u);
    EXPECT_EQ(data.columns[3].lc_AutoSize, 12);
}

TEST(ListGadget, AFormatWhoseCellsCannotBeMadeEndsTheSetAndLeavesNoColumns)
{
    ObjectPtr list = make_list({});
    // Sixty-four columns, so making the cells needs an allocation that can fail.
    std::string format = "W=5";
    for (int i = 0; i < 63; ++i)
        format += ",W=5";
    // Allocations are made to fail only around the set.
    osmark_testing_fail_allocations(0, 1000000);
    const uintptr_t result =
        set(list.get(), {{LISTGA_Format, word(format.c_str())}, {LISTGA_UserData, 9}});
    osmark_testing_fail_allocations(0, 0);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(data_of(list.get()).column_count, 0);
    EXPECT_EQ(data_of(list.get()).cells, nullptr);
    // The set ended there: the attributes after the format were not applied.
    EXPECT_EQ(attribute(list.get(), LISTGA_UserData), 0u);
}

TEST(ListGadget, TheColumnWidthsTextReadsAndWritesEveryColumn)
{
    ObjectPtr list =
        make_list({{LISTGA_Format, word("W=100,MIN=-10 W=-5,W=30")}, {LISTGA_StretchColumns, 0}});
    // A width of -5 below a minimum of -10 still reads back as 0.
    EXPECT_STREQ(reinterpret_cast<const char*>(attribute(list.get(), LISTGA_ColumnWidths)),
                 "100,0,30");

    set(list.get(), {{LISTGA_ColumnWidths, word("12;2000 -20")}});
    EXPECT_EQ(widths(list.get()), (std::vector<int32_t>{12, 1000, 0}));
    EXPECT_EQ(
        data_of(list.get()).flags & (osmark::list::kStretch | osmark::list::kStretchUntouched), 0u);

    // Once MAX is raised, the text holds 64 ten-digit widths and their commas in full.
    std::string format = "MAX=2000000000 W=2000000000";
    std::string expected = "2000000000";
    for (int i = 1; i < 64; ++i) {
        format += ",MAX=2000000000 W=2000000000";
        expected += ",2000000000";
    }
    set(list.get(), {{LISTGA_Format, word(format.c_str())}});
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(attribute(list.get(), LISTGA_ColumnWidths))),
        expected);
}

TEST(ListGadget, AGetOfTheTitlesAnswersOneAndLeavesTheVariable)
{
    const char* titles[] = {"One", nullptr};
    ObjectPtr list = make_list({{LISTGA_Titles, reinterpret_cast<uintptr_t>(titles)}});
    uintptr_t value = 1234;
    // The get answers 1 but leaves the variable alone, while the title row still pushes the inner
    // top down.
    EXPECT_EQ(GetAttr(LISTGA_Titles, list.get(), &value), 1);
    EXPECT_EQ(value, 1234u);
    EXPECT_GT(attribute(list.get(), LISTGA_InnerTop), 0u);
}

TEST(ListGadget, CreationLabelsReachTheConstructHookBeforeTheUserData)
{
    g_counts = HookCounts{};
    const uintptr_t labels[] = {1, 2, 0};
    ObjectPtr list =
        make_list({{LISTGA_UserData, 55},
                   {LISTGA_ConstructHook, reinterpret_cast<uintptr_t>(counting_construct)},
                   {LISTGA_Labels, reinterpret_cast<uintptr_t>(labels)}});
    ASSERT_NE(list, nullptr);
    // Labels given at creation are constructed with user data 0, although LISTGA_UserData 55 comes
    // first in the tags. The value is stored afterwards.
    EXPECT_EQ(g_counts.user_data, (std::vector<uintptr_t>{0, 0}));
    EXPECT_EQ(attribute(list.get(), LISTGA_UserData), 55u);
    EXPECT_EQ(attribute(list.get(), LISTGA_Entries), 2u);
    EXPECT_EQ(attribute(list.get(), LISTGA_Total), 2u);
}

TEST(ListGadget, TheLastBuiltInHookChoosesTheModeOfTheOthers)
{
    using namespace osmark::list;
    struct Row {
        const char* what;
        std::vector<TagItem> tags;
        bool cell_construct;
        bool cell_render;
    };
    // In cell mode construct, destruct and compare are all the cell hooks, and render is
    // cell_render. A cell construct followed by a text render gives text mode. A cell measure with
    // a text render after it still gives cell mode.
    const Row rows[] = {
        {"no choice", {}, false, false},
        {"cell render", {{LISTGA_RenderHook, LIST_HOOK_CELL}}, true, true},
        {"cell construct, then text render",
         {{LISTGA_ConstructHook, LIST_HOOK_CELL}, {LISTGA_RenderHook, LIST_HOOK_TEXT}},
         false,
         false},
        {"text render, then cell measure",
         {{LISTGA_MeasureHook, LIST_HOOK_CELL}, {LISTGA_RenderHook, LIST_HOOK_TEXT}},
         true,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ObjectPtr list = make_list(row.tags);
        const ListHooks& hooks = data_of(list.get()).hooks;
        EXPECT_EQ(hooks.construct == cell_construct, row.cell_construct);
        EXPECT_EQ(hooks.destruct == cell_destruct, row.cell_construct);
        EXPECT_EQ(hooks.compare == cell_compare, row.cell_construct);
        EXPECT_EQ(hooks.render == cell_render, row.cell_render);
    }
    // A caller's function is kept whatever the mode.
    ObjectPtr list =
        make_list({{LISTGA_ConstructHook, reinterpret_cast<uintptr_t>(counting_construct)},
                   {LISTGA_RenderHook, LIST_HOOK_CELL}});
    // Choosing cell render does not replace a construct function the caller gave.
    EXPECT_EQ(data_of(list.get()).hooks.construct, counting_construct);
}

TEST(ListGadget, SortingOrdersTheEntriesAndKeepsTheSortState)
{
    ObjectPtr list = make_list({{LISTGA_Format, word("S=1,S=1 C=0")}});
    insert(list.get(), {"b", "C", "a"}, 0);
    lmSort sort{LM_SORT, nullptr, 0, 1};
    DoMethodA(list.get(), reinterpret_cast<Msg*>(&sort));
    // Sorting descending gives "C","b","a", so the default compare ignores case. By byte value,
    // 'C' would come after "a".
    EXPECT_EQ(texts(list.get()), (std::vector<std::string>{"C", "b", "a"}));
    EXPECT_EQ(attribute(list.get(), LISTGA_SortColumn), 0u);
    EXPECT_EQ(attribute(list.get(), LISTGA_SortState), 1u);
    // Column 2 is past the last column, so this sort leaves the order as it was.
    lmSort out_of_range{LM_SORT, nullptr, 2, 0};
    DoMethodA(list.get(), reinterpret_cast<Msg*>(&out_of_range));
    EXPECT_EQ(texts(list.get()), (std::vector<std::string>{"C", "b", "a"}));

    // A set of the sort column moves the sort position and the title press with it.
    set(list.get(), {{LISTGA_SortColumn, 1}});
    EXPECT_EQ(data_of(list.get()).sort_position, 1);
    EXPECT_EQ(data_of(list.get()).pressed_title, 1);
    set(list.get(), {{LISTGA_SortColumn, 5}});
    // A sort column of 5 is out of range and leaves the sort position at 1.
    EXPECT_EQ(data_of(list.get()).sort_position, 1);
}

}

}
