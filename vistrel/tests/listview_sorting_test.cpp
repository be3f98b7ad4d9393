// Sorting of the list-view control: the three sorters against a plain reference, the
// default comparison under the focused column, the control's compare events, data
// objects that order themselves, when a sort runs (lockout, the update count, AutoSort)
// and regrouping by key.

#include "framework/classes.h"
#include "listview/common/text_routines.h"
#include "listview/control/header.h"
#include "listview/control/listview.h"
#include "listview/input/selection.h"
#include "listview/model/columns.h"
#include "listview/model/data_interfaces.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/model/sorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <stdexcept>
#include <vector>

namespace listview_sorting_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

// One row per sorter: its enumeration value, a name for the traces, and whether the tests expect
// it to keep equal objects in their input order.
struct AlgorithmRow {
    TLqSortAlgorithm algorithm;
    const char* name;
    bool stable;
};
// The loops go through these rows in order, so merge is the algorithm left set after a full pass.
constexpr AlgorithmRow kAlgorithms[] = {
    {esaQuickSort, "quick", false},
    {esaBubbleSort, "bubble", true},
    {esaMergeSort, "merge", true},
};

// A control with a window, one column (focused) and one group.
class SortingTest : public ::testing::Test {
protected:
    // Each test gets a new control; TOwned frees it when the fixture is destroyed.
    TOwned<TLqListview> lv{new TLqListview(nullptr)};
    TLqColumn* column = nullptr;
    TLqGroup* group = nullptr;
    // Incremented by the OnSortBegin and OnSortEnd handlers installed in SetUp.
    int sorts_begun = 0;
    int sorts_ended = 0;

    void SetUp() override
    {
        // Without a border and with a window handle, the control behaves as one that is shown.
        lv->SetBorderStyle(bsNone);
        lv->SetBounds(0, 0, 300, 200);
        lv->HandleNeeded();
        // One column in place of the one the control made itself at its first size change.
        lv->BeginUpdate();
        lv->Header()->Columns()->Clear(true);
        column = lv->Header()->Columns()->Add(nullptr);
        lv->EndUpdate();
        // SortAll orders items by the focused column, so this makes the single column the one in
        // charge.
        lv->Selection()->SetFocusedColumn(column);
        // The one group that fill adds its items to.
        group = lv->Groups()->Add(nullptr);
        lv->OnSortBegin = [this](TObject*) { ++sorts_begun; };
        lv->OnSortEnd = [this](TObject*) { ++sorts_ended; };
    }

    // Items are appended in caption order and returned in that order, which is the input order the
    // stability checks compare against.
    std::vector<TLqItem*> fill(const std::vector<QString>& captions)
    {
        std::vector<TLqItem*> items;
        for (const QString& caption : captions) {
            items.push_back(group->Items()->Add(nullptr));
            items.back()->SetCaption(caption);
        }
        return items;
    }
    // Reads the group's current order, slot by slot, so it can be compared with an expected
    // vector.
    std::vector<TLqItem*> items_of(TLqGroup* g) const
    {
        std::vector<TLqItem*> items;
        for (int i = 0; i < g->ItemCount(); ++i)
            items.push_back(g->Item(i));
        return items;
    }
    static std::vector<QString> captions_of(TLqGroup* g)
    {
        std::vector<QString> captions;
        for (int i = 0; i < g->ItemCount(); ++i)
            captions.push_back(g->Item(i)->Caption());
        return captions;
    }
};

// Converts UTF-8 literals to the QString vectors that captions_of returns.
std::vector<QString> texts(std::initializer_list<const char*> list)
{
    std::vector<QString> result;
    for (const char* text : list)
        result.push_back(QString::fromUtf8(text));
    return result;
}

// "A" sorts before "b" because case is ignored. esdNone sorts the same way as esdAscending. After
// each sort, every item's Index equals its slot again.
TEST_F(SortingTest, EverySorterOrdersCaptionsWithoutRegardToCaseUnderTheColumnsDirection)
{
    const struct {
        TLqSortDirection direction;
        std::vector<QString> expected;
    } directions[] = {
        {esdAscending, texts({"A", "b", "c"})},
        {esdNone, texts({"A", "b", "c"})},
        {esdDescending, texts({"c", "b", "A"})},
    };
    fill(texts({"b", "A", "c"}));
    for (const AlgorithmRow& row : kAlgorithms) {
        lv->Sort()->SetAlgorithm(row.algorithm);
        for (const auto& direction : directions) {
            SCOPED_TRACE(testing::Message()
                         << row.name << " sort, direction " << direction.direction);
            column->SetSortDirection(direction.direction);
            lv->Sort()->SortAll(false);
            EXPECT_EQ(captions_of(group), direction.expected);
            for (int i = 0; i < group->ItemCount(); ++i)
                EXPECT_EQ(group->Item(i)->Index(), i) << "the sorted list is numbered again";
        }
    }
    // The loop above ended on merge, so that sorter is the one still set.
    EXPECT_NE(dynamic_cast<TLqMergeSort*>(lv->Sort()->Sorter()), nullptr);
    lv->Sort()->SetAlgorithm(esaQuickSort);
    EXPECT_NE(dynamic_cast<TLqQuickSort*>(lv->Sort()->Sorter()), nullptr);
}

// A value that names no algorithm (a stored byte, a cast in the application) leaves the
// manager as it was: the same algorithm and sorter, and SortAll still sorts.
TEST_F(SortingTest, AnAlgorithmOutsideTheEnumerationIsRefusedAndTheSorterKept)
{
    const uint8_t bad_values[] = {esaMergeSort + 1, 0x7F, 0xFF};
    for (const AlgorithmRow& row : kAlgorithms) {
        lv->Sort()->SetAlgorithm(row.algorithm);
        const TLqSorter* sorter = lv->Sort()->Sorter();
        ASSERT_NE(sorter, nullptr);
        for (const uint8_t bad : bad_values) {
            SCOPED_TRACE(testing::Message() << row.name << " sort, value " << int{bad});
            // Clearing and refilling gives every pass the unsorted b, A, c, so the final check
            // proves a sort really happened.
            group->Items()->Clear();
            fill(texts({"b", "A", "c"}));
            lv->Sort()->SetAlgorithm(static_cast<TLqSortAlgorithm>(bad));
            EXPECT_EQ(lv->Sort()->Algorithm(), row.algorithm);
            EXPECT_EQ(lv->Sort()->Sorter(), sorter) << "the sorter is kept, not remade";
            lv->Sort()->SortAll(false);
            EXPECT_EQ(captions_of(group), texts({"A", "b", "c"})) << "sorting still works";
        }
    }
}

// Item caption N belongs to the column of Index N; where the column stands in the
// header does not change which caption it sorts by.
TEST_F(SortingTest, TheFocusedColumnSortsByTheCaptionLineOfItsIndexNotOfItsPosition)
{
    TLqColumn* second = lv->Header()->Columns()->Add(nullptr);
    second->SetPosition(0);
    ASSERT_EQ(column->Position(), 1);
    const struct {
        const char* line0;
        const char* line1;
    } rows[] = {{"a", "3"}, {"b", "1"}, {"c", "2"}};
    for (const auto& row : rows) {
        TLqItem* item = group->Items()->Add(nullptr);
        item->SetCaption(QString::fromUtf8(row.line0));
        item->SetCaptions(1, QString::fromUtf8(row.line1));
    }
    lv->Selection()->SetFocusedColumn(second);
    second->SetSortDirection(esdAscending);
    lv->Sort()->SortAll(false);
    EXPECT_EQ(captions_of(group), texts({"b", "c", "a"}));
    EXPECT_EQ(second->Position(), 0) << "the columns really stand the other way round";
}

// "x" and "X" compare equal when case is ignored, so a stable sorter must leave them in fill
// order; quick sort is skipped because it is not stable.
TEST_F(SortingTest, BubbleAndMergeSortsKeepEqualObjectsInTheirOrder)
{
    column->SetSortDirection(esdAscending);
    for (const AlgorithmRow& row : kAlgorithms) {
        if (!row.stable)
            continue;
        SCOPED_TRACE(row.name);
        lv->Sort()->SetAlgorithm(row.algorithm);
        group->Items()->Clear();
        const std::vector<TLqItem*> items = fill(texts({"x", "X"}));
        lv->Sort()->SortAll(false);
        EXPECT_EQ(items_of(group), items);
    }
}

// Random captions over small alphabets (many ties, in both cases), every range size up
// to 9 for the small-range paths and a few hundred items: the stable sorters must agree
// with std::stable_sort object for object, the quick sort must give an ordered
// permutation. The sorters key each caption by its first folded code points in fields
// as narrow as every caption of the sort allows (8, 16 or 21 bits); the alphabets take
// each width, with captions longer than the key (shared prefixes beyond it) and empty
// ones, and pieces that fold at the edges of the widths or pair as surrogates.
TEST_F(SortingTest, EverySorterAgreesWithTheStandardSortOnRandomCaptions)
{
    column->SetSortDirection(esdAscending);
    // Built from a count and a unit, because a u"\0" literal turned into a std::u16string would
    // stop at the NUL and come out empty.
    const std::u16string nul(1, u'\0');
    const std::u16string lone_high(1, char16_t{0xD801});
    const struct {
        const char* name;
        std::vector<std::u16string> pieces;
        int max_length;
    } alphabets[] = {
        {"letters", {u"a", u"A", u"b", u"B", u"c"}, 2},
        {"two letters, past the key", {u"a", u"A"}, 12},
        // U+00FE and U+00DE fold to 254, the highest an 8-bit field holds.
        {"Latin-1", {u"a", u"\u00FE", u"\u00DE", u"\u00E4", u"\u00C4", nul}, 10},
        // U+00FF (folded 255) and U+00B5 (folds to U+03BC) take 16-bit fields.
        {"8-bit edge", {u"a", u"\u00FF", u"\u0178", u"\u00B5", u"\u03BC"}, 10},
        {"Greek", {u"\u03A3", u"\u03C3", u"\u03C2", u"s"}, 6},
        // A pair beyond the basic plane (folding to another), a lone high surrogate.
        {"surrogates", {u"\U00010400", u"\U00010428", lone_high, u"a", u"\uFF21"}, 6},
    };
    // A fixed seed makes every run produce the same captions.
    std::mt19937 random(20240611);
    // Every size from 0 to 9 reaches the small-range paths; the two larger sizes cover the general
    // ones.
    const std::vector<int> counts{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 300, 517};
    for (const AlgorithmRow& row : kAlgorithms) {
        lv->Sort()->SetAlgorithm(row.algorithm);
        for (const auto& alphabet : alphabets) {
            for (int count : counts) {
                SCOPED_TRACE(testing::Message()
                             << row.name << " sort of " << count << " " << alphabet.name);
                group->Items()->Clear();
                std::vector<QString> captions;
                for (int i = 0; i < count; ++i) {
                    QString caption;
                    // The length lies in 0..max_length inclusive, so empty captions occur.
                    const int length =
                        static_cast<int>(random() % static_cast<unsigned>(alphabet.max_length + 1));
                    for (int k = 0; k < length; ++k)
                        caption += QString::fromStdU16String(
                            alphabet.pieces[random() % alphabet.pieces.size()]);
                    captions.push_back(caption);
                }
                // The reference is the fill order put through std::stable_sort with the same
                // comparison the sorters use by default.
                std::vector<TLqItem*> expected = fill(captions);
                std::stable_sort(expected.begin(), expected.end(), [](TLqItem* x, TLqItem* y) {
                    return CompareTextNoCase(x->Caption(), y->Caption()) < 0;
                });
                lv->Sort()->SortAll(false);
                const std::vector<TLqItem*> sorted = items_of(group);
                // A stable sorter must match the reference item for item. The quick sort only has
                // to return the same items in a non-decreasing order.
                if (row.stable) {
                    EXPECT_EQ(sorted, expected);
                    continue;
                }
                // Comparing multisets shows the result is a permutation of the input, with nothing
                // lost or repeated.
                EXPECT_EQ(std::multiset<TLqItem*>(sorted.begin(), sorted.end()),
                          std::multiset<TLqItem*>(expected.begin(), expected.end()));
                EXPECT_TRUE(
                    std::is_sorted(sorted.begin(), sorted.end(), [](TLqItem* x, TLqItem* y) {
                        return CompareTextNoCase(x->Caption(), y->Caption()) < 0;
                    }));
            }
        }
    }
}

// Captions that tie in their first six characters, differ only in case, carry a NUL or
// a character beyond the basic plane (a surrogate pair, which orders by its code point:
// after U+FF21 though its first unit is smaller), or fold specially: every sorter must
// order them as the case-insensitive comparison of the common units does.
TEST_F(SortingTest, EverySorterOrdersAwkwardCaptionsAsTheTextComparisonDoes)
{
    column->SetSortDirection(esdAscending);
    // The a-plus-NUL caption is built by concatenation so that the NUL is part of the string.
    const std::vector<QString> captions = {
        QStringLiteral("abcdefY"),     QStringLiteral("ABCDEFx"),
        QStringLiteral("abcdef"),      QStringLiteral("ABCDEFZ"),
        QStringLiteral("abcdefx"),     QString(),
        QStringLiteral("\uFF21"),      QStringLiteral("\U0001F600"),
        QStringLiteral("\U0001F600a"), QStringLiteral("\u03A3"),
        QStringLiteral("\u03C2"),      QStringLiteral("\u03C3b"),
        QStringLiteral("\u00DF"),      QStringLiteral("ss"),
        QStringLiteral("SS"),          QString(QChar(u'a')) + QChar(0),
        QStringLiteral("a"),           QStringLiteral("\u00C4b"),
        QStringLiteral("\u00E4B"),     QStringLiteral("\u017F"),
        QStringLiteral("s"),
    };
    const auto before = [](TLqItem* x, TLqItem* y) {
        return CompareTextNoCase(x->Caption(), y->Caption()) < 0;
    };
    for (const AlgorithmRow& row : kAlgorithms) {
        SCOPED_TRACE(row.name);
        lv->Sort()->SetAlgorithm(row.algorithm);
        group->Items()->Clear();
        std::vector<TLqItem*> expected = fill(captions);
        std::stable_sort(expected.begin(), expected.end(), before);
        lv->Sort()->SortAll(false);
        const std::vector<TLqItem*> sorted = items_of(group);
        if (row.stable)
            EXPECT_EQ(sorted, expected);
        else
            EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), before));
    }
}

// A control class of its own may answer the compare dispatchers otherwise; the sort
// asks them for every pair even without a handler.
class ReversingListview : public TLqListview {
public:
    using TLqListview::TLqListview;
    // Negates the base result, so every item comparison is reversed even when no OnItemCompare
    // handler is set.
    int DoItemCompare(TLqColumn* column, TLqGroup* group, TLqItem* item1, TLqItem* item2) override
    {
        return -TLqListview::DoItemCompare(column, group, item1, item2);
    }
    // Negates the base result in the same way, so group order is reversed as well.
    int DoGroupCompare(TLqColumn* column, TLqGroup* group1, TLqGroup* group2) override
    {
        return -TLqListview::DoGroupCompare(column, group1, group2);
    }
};

// The second group's "z" sorts after the first group's empty caption, so reversing puts "z" first.
// The items come out c, b, A for each sorter.
TEST_F(SortingTest, ADerivedControlsCompareDispatchersAreAskedWithoutAHandler)
{
    TOwned<ReversingListview> reversing(new ReversingListview(nullptr));
    TLqGroup* g = reversing->Groups()->Add(nullptr);
    reversing->Groups()->Add(nullptr)->SetCaption(QStringLiteral("z"));
    for (const char* caption : {"b", "A", "c"})
        g->Items()->Add(nullptr)->SetCaption(QString::fromUtf8(caption));
    for (const AlgorithmRow& row : kAlgorithms) {
        SCOPED_TRACE(row.name);
        reversing->Sort()->SetAlgorithm(row.algorithm);
        reversing->Sort()->SortAll(false);
        EXPECT_EQ(captions_of(g), texts({"c", "b", "A"}));
        EXPECT_EQ(reversing->Groups()->Groups(0)->Caption(), QStringLiteral("z"));
    }
}

// A handler that sorts the control again while it is being sorted: the inner sort must
// not work in the outer one's storage.
TEST_F(SortingTest, ASortStartedFromACompareHandlerLeavesTheOuterSortWhole)
{
    // Because 37 and 50 share no factor, (i*37)%50 hits each of 0..49 once: i=1 gives "137" and
    // i=2 gives "124". All captions have three digits, so text order equals number order.
    column->SetSortDirection(esdAscending);
    std::vector<QString> captions;
    for (int i = 0; i < 50; ++i)
        captions.push_back(QString::number((i * 37) % 50 + 100));
    const std::vector<TLqItem*> items = fill(captions);
    for (const AlgorithmRow& row : kAlgorithms) {
        SCOPED_TRACE(row.name);
        lv->Sort()->SetAlgorithm(row.algorithm);
        int calls = 0;
        // The handler leaves do_default alone, so the default comparison still decides the order.
        // On its fifth call it forces a nested sort of the same control.
        lv->OnItemCompare = [this, &calls](TObject*, TLqColumn*, TLqGroup*, TLqItem*, TLqItem*,
                                           bool&) {
            if (++calls == 5)
                lv->Sort()->SortAll(true);
            return 0;
        };
        lv->Sort()->SortAll(false);
        const std::vector<TLqItem*> sorted = items_of(group);
        EXPECT_EQ(std::set<TLqItem*>(sorted.begin(), sorted.end()),
                  std::set<TLqItem*>(items.begin(), items.end()));
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [](TLqItem* x, TLqItem* y) {
            return CompareTextNoCase(x->Caption(), y->Caption()) < 0;
        }));
    }
}

// LqDefaultCompare is called here with no sort running. A column's descending direction reverses
// the result, and a null column leaves it unreversed.
TEST_F(SortingTest, TheDefaultComparisonOutsideASortReadsTheObjects)
{
    const std::vector<TLqItem*> items = fill(texts({"apple", "Banana"}));
    column->SetSortDirection(esdAscending);
    EXPECT_LT(LqDefaultCompare(column, items[0], items[1]), 0);
    EXPECT_EQ(LqDefaultCompare(nullptr, items[0], items[0]), 0);
    column->SetSortDirection(esdDescending);
    EXPECT_GT(LqDefaultCompare(column, items[0], items[1]), 0);
    EXPECT_LT(LqDefaultCompare(nullptr, items[0], items[1]), 0) << "no column: never reversed";
}

// The sorters called directly: a range beyond the list is clipped to it, one object or
// none is left alone, and only the slots of the range move.
TEST_F(SortingTest, ASorterSortsOnlyItsRangeClippedToTheCollection)
{
    // An empty compare callback, so the sorters use only the default caption comparison.
    const TLqDoItemCompare none;
    for (const AlgorithmRow& row : kAlgorithms) {
        SCOPED_TRACE(row.name);
        lv->Sort()->SetAlgorithm(row.algorithm);
        TLqSorter* sorter = lv->Sort()->Sorter();
        group->Items()->Clear();
        // An empty list with the range 0..-1 is left as it is.
        sorter->Sort(nullptr, group->Items(), 0, -1, nullptr, none, false);
        EXPECT_EQ(group->ItemCount(), 0);

        fill(texts({"z"}));
        // A one-item list with the range 0..5 is clipped to the single item and left alone.
        sorter->Sort(nullptr, group->Items(), 0, 5, nullptr, none, false);
        EXPECT_EQ(captions_of(group), texts({"z"}));

        // fill appends, so the group reads z, e, d, c, b, a. Slots 2..4 (d, c, b) become b, c, d.
        // The range 3..100 is then clipped to 3..5, and c, d, a becomes a, c, d.
        fill(texts({"e", "d", "c", "b", "a"}));
        sorter->Sort(nullptr, group->Items(), 2, 4, nullptr, none, false);
        EXPECT_EQ(captions_of(group), texts({"z", "e", "b", "c", "d", "a"}));
        sorter->Sort(nullptr, group->Items(), 3, 100, nullptr, none, false);
        EXPECT_EQ(captions_of(group), texts({"z", "e", "b", "a", "c", "d"}));
    }
}

// Comparisons that are no order at all: every sorter must stay inside its range (the
// sanitizers watch) and end with the same objects, each once.
TEST_F(SortingTest, AComparisonThatIsNoOrderNeitherRunsOffTheListNorLosesObjects)
{
    // The "at random" answer captures this generator by reference, so each call draws the next
    // value.
    std::mt19937 random(7);
    const struct {
        const char* name;
        std::function<int()> answer;
    } answers[] = {
        {"always -1", [] { return -1; }},
        {"always +1", [] { return 1; }},
        {"at random", [&random] { return static_cast<int>(random() % 3) - 1; }},
    };
    std::vector<QString> captions;
    for (int i = 0; i < 64; ++i)
        captions.push_back(QString::number(i));
    const std::vector<TLqItem*> items = fill(captions);
    for (const AlgorithmRow& row : kAlgorithms) {
        lv->Sort()->SetAlgorithm(row.algorithm);
        for (const auto& answer : answers) {
            SCOPED_TRACE(testing::Message() << row.name << " sort, " << answer.name);
            // Clearing do_default makes the handler's answer the one the sort uses.
            lv->OnItemCompare = [&answer](TObject*, TLqColumn*, TLqGroup*, TLqItem*, TLqItem*,
                                          bool& do_default) {
                do_default = false;
                return answer.answer();
            };
            lv->Sort()->SortAll(false);
            const std::vector<TLqItem*> sorted = items_of(group);
            EXPECT_EQ(std::set<TLqItem*>(sorted.begin(), sorted.end()),
                      std::set<TLqItem*>(items.begin(), items.end()));
        }
    }
}

// When do_default stays true, the handler's reversed result is ignored and the default ascending
// order A, b, c wins. When it is cleared, the reversal decides and gives c, b, A.
TEST_F(SortingTest, OnItemCompareCountsOnlyWhenItClearsDoDefault)
{
    column->SetSortDirection(esdAscending);
    const struct {
        bool clear_do_default;
        std::vector<QString> expected;
    } rows[] = {
        {false, texts({"A", "b", "c"})},
        {true, texts({"c", "b", "A"})},
    };
    fill(texts({"b", "A", "c"}));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.clear_do_default ? "DoDefault cleared" : "DoDefault left True");
        lv->OnItemCompare = [&row](TObject*, TLqColumn*, TLqGroup*, TLqItem* x, TLqItem* y,
                                   bool& do_default) {
            do_default = !row.clear_do_default;
            return -CompareTextNoCase(x->Caption(), y->Caption());
        };
        lv->Sort()->SortAll(false);
        EXPECT_EQ(captions_of(group), row.expected);
    }
}

TEST_F(SortingTest, GroupsSortByCaptionLineZeroOrByOnGroupCompare)
{
    column->SetSortDirection(esdDescending);
    group->SetCaption(QStringLiteral("b"));
    lv->Groups()->Add(nullptr)->SetCaption(QStringLiteral("A"));
    lv->Groups()->Add(nullptr)->SetCaption(QStringLiteral("c"));
    const auto group_captions = [this] {
        std::vector<QString> captions;
        for (int i = 0; i < lv->Groups()->Count(); ++i)
            captions.push_back(lv->Groups()->Groups(i)->Caption());
        return captions;
    };
    lv->Sort()->SortAll(false);
    EXPECT_EQ(group_captions(), texts({"A", "b", "c"})) << "no column: never reversed";

    lv->OnGroupCompare = [](TObject*, TLqGroup* x, TLqGroup* y) {
        return -CompareTextNoCase(x->Caption(), y->Caption());
    };
    lv->Sort()->SortAll(false);
    EXPECT_EQ(group_captions(), texts({"c", "b", "A"}));
}

// A data object that orders itself by a number, the reverse of its caption's order.
class Numbered : public TInterfacedObject, public ILqDataCompare, public ILqDataCaptions {
public:
    // The number is what Compare orders by.
    explicit Numbered(int number) : number(number) {}
    int number;

    // Answers both data interfaces for this object and leaves every other interface to the base.
    HRESULT QueryInterface(const TGUID& iid, void** object) override
    {
        if (AnswerInterface<ILqDataCompare>(this, iid, object) ||
            AnswerInterface<ILqDataCaptions>(this, iid, object))
            return S_OK;
        return TInterfacedObject::QueryInterface(iid, object);
    }
    // Negative when the other comes before this one.
    int Compare(IUnknown* data, TLqColumn*) override
    {
        // For this=2 and data=0 it returns -2, so an object with a smaller number sorts first.
        return dynamic_cast<Numbered*>(data)->number - number;
    }
    // The caption is 'a' + (9 - number): 0 gives "j", 1 gives "i" and 2 gives "h", so the number
    // order is the reverse of the caption order.
    void GetCaption(int, QVariant& caption) override
    {
        caption = QString(QChar(u'a' + (9 - number)));
    }
};

// As long as every item carries a Numbered object, the sort orders by number, giving j, i, h. Once
// a plain item "a" joins the group, the whole group falls back to captions and sorts a, h, i, j.
TEST_F(SortingTest, DataObjectsOrderThemselvesUnlessOneItemOfTheGroupCannot)
{
    column->SetSortDirection(esdAscending);
    std::vector<TInterfacePtr<Numbered>> data;
    for (int number : {2, 0, 1}) {
        data.push_back(NewInterfaced<Numbered>(number));
        group->Items()->AddInterfaced(TInterfacePtr<IUnknown>(data.back().get()), nullptr);
    }
    EXPECT_EQ(captions_of(group), texts({"h", "j", "i"}));
    for (const AlgorithmRow& row : kAlgorithms) {
        SCOPED_TRACE(row.name);
        lv->Sort()->SetAlgorithm(row.algorithm);
        lv->Sort()->SortAll(false);
        EXPECT_EQ(captions_of(group), texts({"j", "i", "h"})) << "by number";
    }

    group->Items()->Add(nullptr)->SetCaption(QStringLiteral("a"));
    for (const AlgorithmRow& row : kAlgorithms) {
        SCOPED_TRACE(row.name);
        lv->Sort()->SetAlgorithm(row.algorithm);
        lv->Sort()->SortAll(false);
        EXPECT_EQ(captions_of(group), texts({"a", "h", "i", "j"})) << "by caption";
    }
}

// With lockout on, SortAll(false) does nothing and raises no OnSortBegin, while SortAll(true)
// sorts anyway. With lockout off, an open sort update still holds a sort back, and with AutoSort
// off the EndUpdate does not run it later.
TEST_F(SortingTest, LockoutAndTheUpdateCountHoldSortsBackUnlessForced)
{
    fill(texts({"b", "A"}));
    lv->Sort()->SetLockoutSort(true);
    lv->Sort()->SortAll(false);
    EXPECT_EQ(captions_of(group), texts({"b", "A"}));
    EXPECT_EQ(sorts_begun, 0);
    lv->Sort()->SortAll(true);
    EXPECT_EQ(captions_of(group), texts({"A", "b"}));
    EXPECT_EQ(sorts_ended, 1);

    lv->Sort()->SetLockoutSort(false);
    group->Item(0)->SetCaption(QStringLiteral("z"));
    lv->Sort()->BeginUpdate();
    lv->Sort()->SortAll(false);
    EXPECT_EQ(captions_of(group), texts({"z", "b"}));
    lv->Sort()->EndUpdate();
    EXPECT_EQ(sorts_begun, 1) << "AutoSort is off: the end of the update does not sort";
}

// Turning AutoSort on sorts at once. The item in slot 0, "A" after that sort, becomes "d". Only
// the outer EndUpdate sorts, which gives b, c, d.
TEST_F(SortingTest, AutoSortSortsOnceAtTheOutermostEndUpdate)
{
    fill(texts({"b", "A", "c"}));
    lv->Sort()->SetAutoSort(true);
    EXPECT_EQ(captions_of(group), texts({"A", "b", "c"})) << "turning it on sorts";
    EXPECT_EQ(sorts_begun, 1);

    group->Item(0)->SetCaption(QStringLiteral("d"));
    lv->Sort()->BeginUpdate();
    lv->Sort()->BeginUpdate();
    lv->Sort()->EndUpdate();
    EXPECT_EQ(sorts_begun, 1);
    lv->Sort()->EndUpdate();
    EXPECT_EQ(sorts_begun, 2);
    EXPECT_EQ(sorts_ended, 2);
    EXPECT_EQ(captions_of(group), texts({"b", "c", "d"}));

    lv->Sort()->EndUpdate();
    EXPECT_EQ(lv->Sort()->UpdateCount(), 0) << "an unmatched end sorts and resets the count";
    EXPECT_EQ(sorts_begun, 3);
}

// Because 7 and 40 share no factor, the captions are the distinct numbers 0..39 in a mixed order.
// When the comparison throws on its thirtieth call, OnSortEnd is still raised once and the group
// is left in its order from before the sort.
TEST_F(SortingTest, OnSortEndFollowsAComparisonThatRaisesAndTheListIsLeftWhole)
{
    std::vector<QString> captions;
    for (int i = 0; i < 40; ++i)
        captions.push_back(QString::number((i * 7) % 40));
    const std::vector<TLqItem*> items = fill(captions);
    for (const AlgorithmRow& row : kAlgorithms) {
        SCOPED_TRACE(row.name);
        lv->Sort()->SetAlgorithm(row.algorithm);
        int calls = 0;
        lv->OnItemCompare = [&calls](TObject*, TLqColumn*, TLqGroup*, TLqItem*, TLqItem*, bool&) {
            if (++calls == 30)
                throw std::runtime_error("compare failed");
            return 0;
        };
        const int ended = sorts_ended;
        EXPECT_THROW(lv->Sort()->SortAll(false), std::runtime_error);
        EXPECT_EQ(sorts_ended, ended + 1);
        EXPECT_EQ(items_of(group), items);
    }
}

// A control that never made a window sorts in the same way and renumbers its items. With a single
// group, the control-wide index matches the slot in the group.
TEST_F(SortingTest, ASortWithoutAWindowStillNumbersTheItemsInTheirNewOrder)
{
    TOwned<TLqListview> headless(new TLqListview(nullptr));
    TLqGroup* g = headless->Groups()->Add(nullptr);
    for (const char* caption : {"c", "a", "b"})
        g->Items()->Add(nullptr)->SetCaption(QString::fromUtf8(caption));
    headless->Sort()->SortAll(false);
    EXPECT_EQ(captions_of(g), texts({"a", "b", "c"}));
    for (int i = 0; i < g->ItemCount(); ++i)
        EXPECT_EQ(g->Item(i)->Index(), i);
    EXPECT_EQ(headless->Items()->IndexOf(g->Item(2)), 2);
}

// ---- Regrouping ----------------------------------------------------------------------------

class RegroupTest : public SortingTest {
protected:
    // Searches the control's groups in order for the given key and returns null when no group has
    // it.
    TLqGroup* group_with_key(uint32_t key) const
    {
        for (int i = 0; i < lv->Groups()->Count(); ++i)
            if (lv->Groups()->Groups(i)->Key() == key)
                return lv->Groups()->Groups(i);
        return nullptr;
    }
};

// Each key is the code of the lower-cased first character ('a' is 97, 'b' is 98), and an empty
// caption has key 0. A group's caption is that character in upper case. Turning AutoRegroup on
// shows the group margins; turning it off merges every item into one group under key 0.
TEST_F(RegroupTest, AutoRegroupGroupsByTheLowerCasedFirstCharacter)
{
    column->SetSortDirection(esdAscending);
    fill(texts({"banana", "apple", "", "Avocado"}));
    lv->Sort()->SetAutoRegroup(true);
    EXPECT_TRUE(lv->ShowGroupMargins());
    ASSERT_EQ(lv->Groups()->Count(), 3);
    const struct {
        uint32_t key;
        const char* caption;
        std::vector<QString> items;
    } expected[] = {
        {0, "", texts({""})},
        {97, "A", texts({"apple", "Avocado"})},
        {98, "B", texts({"banana"})},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].key);
        TLqGroup* g = lv->Groups()->Groups(i);
        EXPECT_EQ(g->Key(), expected[i].key) << "the groups are sorted by caption";
        EXPECT_EQ(g->Caption(), QString::fromUtf8(expected[i].caption));
        EXPECT_EQ(captions_of(g), expected[i].items);
        for (int k = 0; k < g->ItemCount(); ++k) {
            EXPECT_EQ(g->Item(k)->OwnerGroup(), g);
            EXPECT_EQ(g->Item(k)->Index(), k);
        }
    }

    lv->Sort()->SetAutoRegroup(false);
    ASSERT_EQ(lv->Groups()->Count(), 1) << "without keys every item shares key 0";
    EXPECT_EQ(lv->Groups()->Groups(0)->ItemCount(), 4);
    EXPECT_FALSE(lv->ShowGroupMargins());
}

// The first regroup uses the focused column without handlers. ReGroup(second) then passes column
// index 1 to the key handler, which gives key 3 to three-letter captions. Going through four, one,
// three, two, a group is created for f, for 3 and for t, while "two" joins key 3. A key with no
// handler caption gets that character as its caption.
TEST_F(RegroupTest, HandlersGiveKeysAndGroups)
{
    TLqColumn* second = lv->Header()->Columns()->Add(nullptr);
    fill(texts({"one", "two", "three", "four"}));
    // By first letter, without handlers: f (four), o (one), t (three, two).
    lv->Sort()->SetAutoRegroup(true);
    lv->OnAutoGroupGetKey = [](TObject*, TLqItem* item, int column_index, TLqGroups*,
                               uint32_t& key) {
        EXPECT_EQ(column_index, 1);
        if (item->Caption().size() == 3)
            key = 3;
    };
    std::vector<uint32_t> created;
    lv->OnAutoSortGroupCreate = [&created](TObject*, TLqItem* item, int, TLqGroups* groups,
                                           TLqGroup*& new_group, bool& do_default) {
        created.push_back(static_cast<uint32_t>(item->Caption().size()));
        if (item->Caption() == QStringLiteral("three")) {
            new_group = groups->Add(nullptr);
            new_group->SetCaption(QStringLiteral("mine"));
            do_default = false;
        }
    };
    lv->Sort()->ReGroup(second);
    EXPECT_EQ(created, (std::vector<uint32_t>{4, 3, 5})) << "in the old order of the items";
    ASSERT_NE(group_with_key(3), nullptr);
    EXPECT_EQ(captions_of(group_with_key(3)), texts({"one", "two"}));
    EXPECT_EQ(group_with_key(3)->Caption(), QString(QChar(3)));
    EXPECT_EQ(group_with_key(3)->Item(0)->GetGroupKey(1), 3u) << "a handler's key is stored";
    EXPECT_EQ(group_with_key('t')->Caption(), QStringLiteral("mine"));
    EXPECT_EQ(group_with_key('f')->Caption(), QStringLiteral("F"));
}

// While the groups are made again, the item a new group is asked for has left its old
// group, which is freed by then: it belongs to no group (the sanitizers watch the
// handler's reads), and afterwards to its new one.
TEST_F(RegroupTest, AnItemBetweenItsOldAndItsNewGroupBelongsToNone)
{
    // "banana" is focused and selected so the test can check that both states survive the regroup.
    const std::vector<TLqItem*> items = fill(texts({"apple", "banana", "avocado"}));
    items[1]->SetFocused(true);
    items[1]->SetSelected(true);
    struct Seen {
        TLqItem* item;
        TLqGroup* group;
        TCustomLqListview* control;
    };
    std::vector<Seen> seen;
    lv->OnAutoSortGroupCreate = [&seen](TObject*, TLqItem* item, int, TLqGroups*, TLqGroup*&,
                                        bool&) {
        // Records the item's owner group and control at the moment its new group is asked for.
        seen.push_back(Seen{item, item->OwnerGroup(), item->OwnerListview()});
    };
    lv->Sort()->SetAutoRegroup(true);
    // "avocado" joins the group made for "apple", so only two groups are created.
    ASSERT_EQ(seen.size(), 2u) << "one new group for a, one for b";
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.item->Caption().toStdString());
        EXPECT_EQ(s.group, nullptr);
        EXPECT_EQ(s.control, nullptr);
        ASSERT_NE(s.item->OwnerGroup(), nullptr);
        EXPECT_EQ(s.item->OwnerListview(), lv.get());
        // Each item ends in the group whose key is its first character code; the captions are
        // already lower case.
        EXPECT_EQ(s.item->OwnerGroup()->Key(),
                  static_cast<uint32_t>(s.item->Caption()[0].unicode()));
        EXPECT_EQ(s.item->OwnerGroup()->Item(s.item->Index()), s.item);
    }
    EXPECT_TRUE(items[1]->Focused());
    EXPECT_TRUE(items[1]->Selected());
}

// AutoRegroup is turned on before the handler is installed, so the first regroup succeeds. The
// throwing handler then ends the next ReGroup, yet every item is still in exactly one group that
// names it as its owner. A throwing key handler leaves the group count unchanged.
TEST_F(RegroupTest, AHandlerThatRaisesLosesNoItem)
{
    const std::vector<TLqItem*> items = fill(texts({"apple", "banana", "cherry"}));
    lv->Sort()->SetAutoRegroup(true);
    lv->OnAutoSortGroupCreate = [](TObject*, TLqItem* item, int, TLqGroups*, TLqGroup*&, bool&) {
        if (item->Caption() == QStringLiteral("banana"))
            throw std::runtime_error("no group");
    };
    EXPECT_THROW(lv->Sort()->ReGroup(column), std::runtime_error);
    std::vector<TLqItem*> found;
    for (int i = 0; i < lv->Groups()->Count(); ++i)
        for (TLqItem* item : items_of(lv->Groups()->Groups(i))) {
            EXPECT_EQ(item->OwnerGroup(), lv->Groups()->Groups(i));
            found.push_back(item);
        }
    EXPECT_EQ(std::set<TLqItem*>(found.begin(), found.end()),
              std::set<TLqItem*>(items.begin(), items.end()));
    EXPECT_EQ(found.size(), items.size());

    lv->OnAutoGroupGetKey = [](TObject*, TLqItem*, int, TLqGroups*, uint32_t&) {
        throw std::runtime_error("no key");
    };
    const int groups_before = lv->Groups()->Count();
    EXPECT_THROW(lv->Sort()->ReGroup(column), std::runtime_error);
    EXPECT_EQ(lv->Groups()->Count(), groups_before) << "nothing moved before every key was known";
}

}

}
