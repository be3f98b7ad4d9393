// What the hint window asks of the control whose hint it shows. The control implements
// it, so that the hints need none of the control's headers; light on purpose, since the
// control's own header includes it.
#ifndef VISTREL_LISTVIEW_INPUT_HINT_HOST_H
#define VISTREL_LISTVIEW_INPUT_HINT_HOST_H

#include "framework/controls.h"
#include "listview/model/lq_types.h"

namespace vistrel::listview {

class TLqHintInfo;

class ILqHintHost {
public:
    virtual ~ILqHintHost() = default;
    virtual TLqHintInfo* HintInfo() const = 0;
    virtual fw::TAlignment HintAlignment() const = 0;
    virtual void DoHintCustomInfo(TLqCollectionItem* target, TLqHintInfo* info) = 0;
    virtual void DoHintCustomDraw(TLqCollectionItem* target, TLqHintInfo* info) = 0;
};

}

#endif
