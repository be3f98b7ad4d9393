// A run of adjacent selected items that the report view draws as one selection shape.
// The selection manager makes the runs, the items hold theirs and painting reads where a
// run lies.
#ifndef VISTREL_LISTVIEW_MODEL_SELECTION_GROUP_H
#define VISTREL_LISTVIEW_MODEL_SELECTION_GROUP_H

#include "framework/types.h"
#include "listview/model/lq_types.h"

#include <vector>

namespace vistrel::listview {

// Counted by its items.
class TLqSelectionGroupList {
public:
    TLqSelectionGroupList() = default;
    int Count() const { return static_cast<int>(m_list.size()); }
    void Add(TLqItem* item) { m_list.push_back(item); }
    void Clear() { m_list.clear(); }
    void IncRef() { ++m_ref_count; }
    // The decrement from 1 to 0 frees the object.
    void DecRef()
    {
        if (--m_ref_count == 0)
            delete this;
    }
    fw::TRect DisplayRect;
    TLqItem* FirstItem = nullptr;

private:
    std::vector<TLqItem*> m_list;
    int m_ref_count = 0;
};

}

#endif
