// Items added one at a time, as a folder fills the film strip: each Add numbers and lays
// out the new item and leaves the items before it as they stand, and whatever changes
// in between (inserts, deletes, exchanges, hidden and shown items, focus, groups,
// sorting, held indices) every item's index is its place and the layout is the one a
// layout of all items from the start gives.

#include "framework/classes.h"
#include "listview/control/listview.h"
#include "listview/input/selection.h"
#include "listview/layout/grid_layout.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/model/sorting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vistrel::listview {

// Writes an object's kept index directly (the friend of TLqCollectionItem for tests).
struct TLqIndexTestAccess {
    static void Set(TLqCollectionItem* object, int index) { object->m_index = index; }
};

}

namespace listview_append_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

std::string rect_text(const TRect& r)
{
    return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
           std::to_string(r.Right) + "," + std::to_string(r.Bottom) + ")";
}

// Everything the layout gives the groups and their items, a line each.
std::vector<std::string> layout_of(TLqListview* lv)
{
    std::vector<std::string> lines;
    TLqGroups* groups = lv->Groups();
    for (int g = 0; g < groups->Count(); ++g) {
        TLqGroup* group = groups->Groups(g);
        TLqGridGroup* grid = group->current_grid();
        std::string line = "group " + std::to_string(g) + " " + rect_text(group->ViewRect()) +
                           " visible index " + std::to_string(group->VisibleIndex());
        if (grid != nullptr)
            line += " cells " + std::to_string(grid->ColumnCount()) + "x" +
                    std::to_string(grid->RowCount());
        line += " shows";
        for (int v = 0; v < group->VisibleCount(); ++v)
            line += " " + group->VisibleItem(v)->Caption().toStdString();
        lines.push_back(line);
        for (int i = 0; i < group->ItemCount(); ++i) {
            TLqItem* item = group->Item(i);
            lines.push_back("  " + item->Caption().toStdString() + " " +
                            rect_text(item->ViewRect()) + " visible " +
                            std::to_string(item->VisibleIndex()) + "/" +
                            std::to_string(item->VisibleIndexInGroup()));
        }
    }
    return lines;
}

// The layout the control gives when it lays every item out from the start: another view
// replaces the groups' grids, and the view again makes new ones.
std::vector<std::string> laid_out_afresh(TLqListview* lv)
{
    const TLqListStyle view = lv->View();
    lv->SetView(view == elsIcon ? elsSmallIcon : elsIcon);
    lv->SetView(view);
    return layout_of(lv);
}

// Whether every item's Index is its place in its group, and the global list finds it at
// its place over the groups; the first item that is not is reported.
bool numbered(TLqListview* lv)
{
    int global = 0;
    for (int g = 0; g < lv->Groups()->Count(); ++g) {
        TLqGroup* group = lv->Groups()->Groups(g);
        for (int i = 0; i < group->ItemCount(); ++i, ++global) {
            TLqItem* item = group->Item(i);
            if (item->Index() != i || lv->Items()->IndexOf(item) != global) {
                ADD_FAILURE() << item->Caption().toStdString() << " of group " << g << " at " << i
                              << " (" << global << " of all) has the index " << item->Index()
                              << " (" << lv->Items()->IndexOf(item) << " of all)";
                return false;
            }
        }
    }
    return true;
}

TOwned<TLqListview> control(TLqListStyle view)
{
    TOwned<TLqListview> lv(new TLqListview(nullptr));
    lv->SetBorderStyle(bsNone);
    // The film strip's one row as in the main window; the other views a few rows high.
    if (view == elsFilmStrip)
        lv->SetBounds(0, 0, 600, 150);
    else
        lv->SetBounds(0, 0, 300, 200);
    lv->SetView(view);
    lv->HandleNeeded();
    return lv;
}

// Adds an item the way the viewer does, captioned with a name of its own.
TLqItem* add(TLqListview* lv)
{
    static int made = 0;
    TLqItem* item = lv->Items()->Add(nullptr);
    item->SetCaption(QStringLiteral("item%1").arg(made++));
    return item;
}

const TLqListStyle kViews[] = {elsFilmStrip, elsList, elsIcon, elsThumbnail, elsReport, elsGrid};

const char* view_name(TLqListStyle view)
{
    switch (view) {
    case elsIcon:
        return "icon";
    case elsSmallIcon:
        return "small icon";
    case elsList:
        return "list";
    case elsReport:
        return "report";
    case elsThumbnail:
        return "thumbnail";
    case elsTile:
        return "tile";
    case elsFilmStrip:
        return "film strip";
    case elsGrid:
        return "grid";
    }
    return "?";
}

}

// The items before an Add at the end keep their index, cell and visible indexes as they
// stood (here marked with values no layout gives); the new item gets its own.
TEST(AppendingItems, AnAddAtTheEndLeavesTheItemsBeforeItAsTheyStand)
{
    constexpr int kBefore = 40;
    const TRect marked{-7, -7, -7, -7};
    for (const TLqListStyle view : kViews) {
        if (view == elsGrid)
            continue; // the grid view lays every item out again (it follows the columns)
        SCOPED_TRACE(view_name(view));
        TOwned<TLqListview> lv = control(view);
        for (int i = 0; i < kBefore; ++i)
            add(lv.get());
        for (int i = 0; i < kBefore; ++i) {
            TLqItem* item = lv->Items()->Items(i);
            TLqIndexTestAccess::Set(item, -2);
            item->SetViewRect(marked);
            item->SetVisibleIndex(-3);
            item->SetVisibleIndexInGroup(-4);
        }

        TLqItem* added = add(lv.get());
        for (int i = 0; i < kBefore; ++i) {
            TLqItem* item = lv->Items()->Items(i);
            if (item->Index() != -2 || item->ViewRect() != marked || item->VisibleIndex() != -3 ||
                item->VisibleIndexInGroup() != -4) {
                ADD_FAILURE() << "item " << i << " was numbered or placed again: index "
                              << item->Index() << ", cell " << rect_text(item->ViewRect())
                              << ", visible " << item->VisibleIndex() << "/"
                              << item->VisibleIndexInGroup();
                break;
            }
        }
        EXPECT_EQ(added->Index(), kBefore);
        EXPECT_EQ(added->VisibleIndex(), kBefore);
        EXPECT_EQ(added->VisibleIndexInGroup(), kBefore);
        // Where a layout of every item puts it, and the group as large.
        const std::string cell = rect_text(added->ViewRect());
        const std::string group = rect_text(added->OwnerGroup()->ViewRect());
        laid_out_afresh(lv.get());
        EXPECT_EQ(cell, rect_text(added->ViewRect()));
        EXPECT_EQ(group, rect_text(added->OwnerGroup()->ViewRect()));
    }
}

// Changes in the middle between the adds, in every layout: after each, every index is
// the item's place and the layout is the one a layout from the start gives.
TEST(AppendingItems, IndexesAndLayoutStayRightThroughChangesInTheMiddle)
{
    using Step = std::function<void(TLqListview*)>;
    const auto adds = [](int count) {
        return [count](TLqListview* lv) {
            for (int i = 0; i < count; ++i)
                add(lv);
        };
    };
    const struct {
        const char* name;
        Step step;
        bool numbered; // the indexes stand at the places (not while the groups hold them)
    } steps[] = {
        {"30 adds", adds(30), true},
        {"an item in the middle hidden",
         [](TLqListview* lv) { lv->Items()->Items(5)->SetVisible(false); }, true},
        {"3 adds", adds(3), true},
        {"an insert in the middle", [](TLqListview* lv) { lv->Items()->Insert(10, nullptr); },
         true},
        {"2 adds", adds(2), true},
        {"a delete in the middle", [](TLqListview* lv) { lv->Items()->Delete(3); }, true},
        {"2 adds", adds(2), true},
        {"an exchange", [](TLqListview* lv) { lv->Items()->Exchange(1, 20); }, true},
        {"an add", adds(1), true},
        {"an item focused",
         [](TLqListview* lv) {
             TLqItem* item = lv->Items()->Items(25);
             item->SetCaption(QStringLiteral("a caption long enough to need lines below "
                                             "its cell in the views that wrap it"));
             item->SetFocused(true);
         },
         true},
        {"2 adds", adds(2), true},
        {"the focus moved on", [](TLqListview* lv) { lv->Items()->Items(2)->SetFocused(true); },
         true},
        {"an add", adds(1), true},
        {"the hidden item shown", [](TLqListview* lv) { lv->Items()->Items(5)->SetVisible(true); },
         true},
        {"an added item hidden at once", [](TLqListview* lv) { add(lv)->SetVisible(false); }, true},
        {"an add", adds(1), true},
        {"a second group with 3 adds",
         [](TLqListview* lv) {
             lv->Groups()->Add(nullptr);
             for (int i = 0; i < 3; ++i)
                 add(lv);
         },
         true},
        {"2 adds to the first group",
         [](TLqListview* lv) {
             for (int i = 0; i < 2; ++i)
                 lv->Groups()->Groups(0)->Items()->Add(nullptr);
         },
         true},
        {"2 adds", adds(2), true},
        {"an item moved to the first group",
         [](TLqListview* lv) {
             lv->Groups()->Move(lv->Groups()->Groups(1)->Item(0), lv->Groups()->Groups(0));
         },
         true},
        {"an add", adds(1), true},
        // The groups after one that grows or shrinks move, though no item of theirs did.
        {"an item of the first group focused where groups grow for their focused item",
         [](TLqListview* lv) {
             lv->Selection()->SetResizeGroupOnFocus(true);
             TLqGroup* first = lv->Groups()->Groups(0);
             TLqItem* item = first->Item(first->ItemCount() - 1);
             item->SetCaption(QStringLiteral("another caption long enough to need lines "
                                             "below its cell in the views that wrap it"));
             item->SetFocused(true);
             add(lv);
         },
         true},
        {"an empty group put before the last, then captioned at length",
         [](TLqListview* lv) {
             TLqGroup* empty = lv->Groups()->Insert(1, nullptr);
             add(lv);
             empty->SetCaption(QStringLiteral("an empty group's caption, as wide as the "
                                              "group where it shows no items"));
             add(lv);
         },
         true},
        {"the groups hold the indices: adds and an insert at the front",
         [](TLqListview* lv) {
             lv->Items()->SetReIndexDisable(true);
             add(lv);
             lv->Groups()->Groups(0)->Items()->Insert(0, nullptr);
             add(lv);
         },
         false},
        {"the groups' indices let go, the items' numbered on the next add",
         [](TLqListview* lv) {
             lv->Groups()->SetReIndexDisable(false);
             add(lv);
         },
         true},
        {"sorted", [](TLqListview* lv) { lv->Sort()->SortAll(true); }, true},
        {"an add", adds(1), true},
        {"a delete at the front and an add",
         [](TLqListview* lv) {
             lv->Items()->Delete(0);
             add(lv);
         },
         true},
    };
    for (const TLqListStyle view : kViews) {
        SCOPED_TRACE(view_name(view));
        TOwned<TLqListview> lv = control(view);
        // The first step that goes wrong is reported; the steps after it build on it.
        for (const auto& step : steps) {
            SCOPED_TRACE(step.name);
            step.step(lv.get());
            if (step.numbered && !numbered(lv.get()))
                break;
            const std::vector<std::string> layout = layout_of(lv.get());
            const std::vector<std::string> afresh = laid_out_afresh(lv.get());
            EXPECT_EQ(layout, afresh);
            if (layout != afresh)
                break;
        }
    }
}

}
