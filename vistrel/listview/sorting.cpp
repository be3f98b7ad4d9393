/*
 * Sets up the sort manager, which creates a merge sorter, owns it, and keeps its settings and a
 * nesting count of updates. The setters only store their value. BeginUpdate raises the count and
 * EndUpdate lowers it, so each BeginUpdate needs a matching EndUpdate for the count to return to
 * zero.
 */
#include "listview/sorting.h"

#include "listview/columns.h"
#include "listview/listview.h"

using namespace fw;

namespace vistrel::listview {

// Passing this makes the new sorter's Owner() return this manager, and the unique_ptr deletes the
// sorter together with the manager.
TLqSortManager::TLqSortManager(TCustomLqListview* owner)
    : TLqOwnedPersistent(owner), m_sorter(std::make_unique<TLqMergeSort>(this))
{
}

TLqSortManager::~TLqSortManager() = default;

void TLqSortManager::SetAlgorithm(TLqSortAlgorithm value)
{
    m_algorithm = value;
}

void TLqSortManager::SetAutoRegroup(bool value)
{
    m_auto_regroup = value;
}

void TLqSortManager::SetAutoSort(bool value)
{
    m_auto_sort = value;
}

void TLqSortManager::BeginUpdate()
{
    ++m_update_count;
}

void TLqSortManager::EndUpdate()
{
    --m_update_count;
}

void TLqSortManager::SortAll(bool)
{
}

void TLqSortManager::ReGroup(TLqColumn*)
{
}

void TLqQuickSort::Sort(TLqColumn*, TLqCollection*, int, int, const TLqDoGroupCompare&,
                        const TLqDoItemCompare&, bool)
{
}

void TLqBubbleSort::Sort(TLqColumn*, TLqCollection*, int, int, const TLqDoGroupCompare&,
                         const TLqDoItemCompare&, bool)
{
}

void TLqMergeSort::Sort(TLqColumn*, TLqCollection*, int, int, const TLqDoGroupCompare&,
                        const TLqDoItemCompare&, bool)
{
}

int LqDefaultCompare(TLqColumn*, TLqCollectionItem*, TLqCollectionItem*)
{
    return 0;
}

}
