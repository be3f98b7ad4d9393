// What the columns ask of the header band that shows them. The header implements it, so
// that the model needs none of the control's headers.
#ifndef VISTREL_LISTVIEW_MODEL_COLUMN_HEADER_H
#define VISTREL_LISTVIEW_MODEL_COLUMN_HEADER_H

#include "listview/model/lq_types.h"

namespace fw {
class TCustomImageList;
}

namespace vistrel::listview {

class TLqHeader;

class ILqColumnHeader {
public:
    virtual ~ILqColumnHeader() = default;
    // The header itself, for the layers that know it.
    virtual TLqHeader* AsHeader() = 0;
    // Drops the header's references to a column that goes.
    virtual void ForgetColumn(TLqColumn* column) = 0;
    virtual void Invalidate(bool immediate_update) = 0;
    // Lays the columns out again.
    virtual void Rebuild(bool force) = 0;
    virtual const fw::TRect& ViewRect() const = 0;
    virtual int Height() const = 0;
    virtual fw::TColor Color() const = 0;
    virtual fw::TCustomImageList* Images() const = 0;
    virtual TLqColumn* HotTrackedColumn() const = 0;
    // Empties the columns' display order until the next rebuild.
    virtual void ClearPositions() = 0;
};

}

#endif
