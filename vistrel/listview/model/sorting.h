// Sorting: the sort manager orders the control's groups and, inside each group, the
// items, and rebuilds the groups from a key per item. The order of two objects comes
// from the application's compare events, from the data objects' ILqDataCompare, or by
// default from their captions under the focused column's sort direction; one of three
// interchangeable sorters does the reordering.
#ifndef VISTREL_LISTVIEW_MODEL_SORTING_H
#define VISTREL_LISTVIEW_MODEL_SORTING_H

#include "framework/classes.h"
#include "listview/model/model_host.h"
#include "listview/model/persistent.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vistrel::listview {

class TLqSorter;
struct TLqSortScratch;

enum TLqSortAlgorithm : uint8_t {
    esaQuickSort,
    esaBubbleSort,
    esaMergeSort
};

// The order of two groups, or of two items of a group, under a column (nullptr: none).
using TLqDoGroupCompare = std::function<int(TLqColumn* column, TLqGroup* group1, TLqGroup* group2)>;
using TLqDoItemCompare =
    std::function<int(TLqColumn* column, TLqGroup* group, TLqItem* item1, TLqItem* item2)>;

struct TGroupSortInfoRec {
    TLqItem* Item = nullptr;
    uint32_t Key = 0;
};
using TGroupSortInfoArray = std::vector<TGroupSortInfoRec>;

class TLqSortManager : public TLqOwnedPersistent {
public:
    // The host is the control that owns the manager (nullptr: none, and nothing sorts).
    explicit TLqSortManager(ILqModelHost* host);
    ~TLqSortManager() override;

    TLqSortAlgorithm Algorithm() const { return m_algorithm; }
    // A change replaces the sorter by one of the new algorithm; a value outside the
    // enumeration is refused (algorithm and sorter stay).
    void SetAlgorithm(TLqSortAlgorithm value);
    bool AutoRegroup() const { return m_auto_regroup; }
    // A change shows or hides the group margins and regroups by the focused column.
    void SetAutoRegroup(bool value);
    bool AutoSort() const { return m_auto_sort; }
    // A change makes sure a column is focused; turning it on sorts.
    void SetAutoSort(bool value);
    bool LockoutSort() const { return m_lockout_sort; }
    void SetLockoutSort(bool value) { m_lockout_sort = value; }
    TLqSorter* Sorter() const { return m_sorter.get(); }
    int UpdateCount() const { return m_update_count.load(); }

    // The count changes atomically. The EndUpdate that leaves the count at 0 or below
    // sorts when AutoSort is on (and then sets the count to 0).
    void BeginUpdate();
    void EndUpdate();
    // Sorts the groups, then the items of each group, between OnSortBegin and OnSortEnd
    // (also when a comparison raises); then the groups are laid out again. Nothing
    // while updates are held or sorting is locked out, unless forced.
    void SortAll(bool force);
    // Takes every item out of its group, frees the groups and gives the items new ones
    // by key (AutoRegroup: the OnAutoGroupGetKey answer, else the lower-cased first
    // character of the caption; otherwise 0 for all), then sorts. Should a handler raise,
    // no item is lost: those still without a group go to the end of the last group.
    virtual void ReGroup(TLqColumn* column);

private:
    void regroup(TLqColumn* column);
    // Gives the items of the work array from m_placed on a group: the end of the last
    // group, or a new one when none is left.
    void place_unplaced_items();

    TLqSortAlgorithm m_algorithm = esaMergeSort;
    bool m_auto_regroup = false;
    bool m_auto_sort = false;
    bool m_lockout_sort = false;
    // The work array of ReGroup, empty outside it; its items from m_placed on are out
    // of every group.
    TGroupSortInfoArray m_sort_list;
    size_t m_placed = 0;
    std::unique_ptr<TLqSorter> m_sorter;
    std::atomic<int> m_update_count{0};
    ILqModelHost* m_host;
};

// Reorders the slots min .. max (both inclusive) of a collection, writing the list's
// slots directly: nothing is re-indexed and no structure change is raised. X comes
// before Y when cmp(X, Y) < 0, where cmp is, in this order of choice: with
// use_interfaces, Y's ILqDataCompare asked about X's data; the group method when given
// (groups only); the item method when given (items only, with the collection's group);
// else LqDefaultCompare, which reads each object's caption once per sort. The range is
// clipped to the collection; fewer than two objects stay as they are. The objects are
// sorted in a copy of the range that is written back only when the sort ends normally,
// so a comparison that raises leaves the collection as it was.
class TLqSorter : public fw::TObject {
public:
    explicit TLqSorter(TLqSortManager* owner);
    ~TLqSorter() override;
    TLqSortManager* Owner() const { return m_owner; }
    virtual void Sort(TLqColumn* column, TLqCollection* collection, int min, int max,
                      const TLqDoGroupCompare& group_compare, const TLqDoItemCompare& item_compare,
                      bool use_interfaces) = 0;

protected:
    // The working storage of a sort. It is kept from one sort to the next (emptied of
    // references to objects, data and texts), so that sorting a large list again does
    // not fault in fresh pages; a sort begun while one runs (from a compare handler)
    // works in storage of its own.
    class ScratchLease {
    public:
        explicit ScratchLease(TLqSorter& sorter);
        ~ScratchLease();
        ScratchLease(const ScratchLease&) = delete;
        ScratchLease& operator=(const ScratchLease&) = delete;
        TLqSortScratch& operator*() const { return *m_scratch; }

    private:
        TLqSorter& m_sorter;
        std::unique_ptr<TLqSortScratch> m_own;
        TLqSortScratch* m_scratch;
    };

private:
    TLqSortManager* m_owner;
    std::unique_ptr<TLqSortScratch> m_scratch;
    bool m_scratch_in_use = false;
};

// Not stable. The scans of a partition stay inside the range whatever the comparison
// answers; the smaller part is sorted first, so the depth stays logarithmic.
class TLqQuickSort : public TLqSorter {
public:
    using TLqSorter::TLqSorter;
    void Sort(TLqColumn* column, TLqCollection* collection, int min, int max,
              const TLqDoGroupCompare& group_compare, const TLqDoItemCompare& item_compare,
              bool use_interfaces) override;
};

// Stable: alternating passes with insertion moves.
class TLqBubbleSort : public TLqSorter {
public:
    using TLqSorter::TLqSorter;
    void Sort(TLqColumn* column, TLqCollection* collection, int min, int max,
              const TLqDoGroupCompare& group_compare, const TLqDoItemCompare& item_compare,
              bool use_interfaces) override;
};

// Stable: top-down, with a buffer half the range's size.
class TLqMergeSort : public TLqSorter {
public:
    using TLqSorter::TLqSorter;
    void Sort(TLqColumn* column, TLqCollection* collection, int min, int max,
              const TLqDoGroupCompare& group_compare, const TLqDoItemCompare& item_compare,
              bool use_interfaces) override;

private:
    // The arguments of the running sort, cleared when it ends.
    TLqColumn* m_column = nullptr;
    const TLqDoGroupCompare* m_group_compare_func = nullptr;
    const TLqDoItemCompare* m_item_compare_func = nullptr;
    TLqGroup* m_owner_group = nullptr;
};

// The default order of two items or groups under a column: their captions of the
// column's line (its Index: item caption N belongs to the column of Index N, wherever
// the column stands in the header) compared without regard to case, reversed under a
// descending column. Without a column: caption line 0, never reversed. Asked by a
// sorter about the pair it is comparing, it compares the captions fetched for the sort.
int LqDefaultCompare(TLqColumn* column, TLqCollectionItem* x, TLqCollectionItem* y);

}

#endif
