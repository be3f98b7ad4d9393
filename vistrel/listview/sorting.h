// Sorting: the sort manager orders the control's groups and, inside each group, the
// items, and rebuilds the groups from a key per item. The order of two objects comes
// from the application's compare events, from the data objects' ILqDataCompare, or by
// default from their captions under the focused column's sort direction; one of three
// interchangeable sorters does the reordering.
#ifndef VISTREL_LISTVIEW_SORTING_H
#define VISTREL_LISTVIEW_SORTING_H

#include "framework/classes.h"
#include "listview/persistent.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vistrel::listview {

class TLqSorter;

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
    explicit TLqSortManager(TCustomLqListview* owner);
    ~TLqSortManager() override;

    TLqSortAlgorithm Algorithm() const { return m_algorithm; }
    void SetAlgorithm(TLqSortAlgorithm value);
    bool AutoRegroup() const { return m_auto_regroup; }
    void SetAutoRegroup(bool value);
    bool AutoSort() const { return m_auto_sort; }
    void SetAutoSort(bool value);
    bool LockoutSort() const { return m_lockout_sort; }
    void SetLockoutSort(bool value) { m_lockout_sort = value; }
    TLqSorter* Sorter() const { return m_sorter.get(); }
    int UpdateCount() const { return m_update_count.load(); }

    void BeginUpdate();
    void EndUpdate();
    // Sorts the groups, then the items of each group; nothing while updates are held or
    // sorting is locked out, unless forced.
    void SortAll(bool force);
    // Rebuilds the groups from each item's key for the column, then sorts.
    virtual void ReGroup(TLqColumn* column);

private:
    TLqSortAlgorithm m_algorithm = esaMergeSort;
    bool m_auto_regroup = false;
    bool m_auto_sort = false;
    bool m_lockout_sort = false;
    TGroupSortInfoArray m_sort_list;
    std::unique_ptr<TLqSorter> m_sorter;
    std::atomic<int> m_update_count{0};
};

// Reorders the slots min .. max of a collection (its list slots directly; nothing is
// re-indexed). With use_interfaces every object's data answers ILqDataCompare.
class TLqSorter : public fw::TObject {
public:
    explicit TLqSorter(TLqSortManager* owner) : m_owner(owner) {}
    TLqSortManager* Owner() const { return m_owner; }
    virtual void Sort(TLqColumn* column, TLqCollection* collection, int min, int max,
                      const TLqDoGroupCompare& group_compare, const TLqDoItemCompare& item_compare,
                      bool use_interfaces) = 0;

private:
    TLqSortManager* m_owner;
};

// Not stable.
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
};

// The default order of two items or groups under a column: their captions compared
// without case; reversed under a descending column.
int LqDefaultCompare(TLqColumn* column, TLqCollectionItem* x, TLqCollectionItem* y);

}

#endif
