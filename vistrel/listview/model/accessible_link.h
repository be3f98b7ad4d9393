// How an object of the model gets and lets go of its accessible manager: the managers
// implement the disconnect interface, and accessibility defines the functions, so that
// the model needs none of accessibility's headers.
#ifndef VISTREL_LISTVIEW_MODEL_ACCESSIBLE_LINK_H
#define VISTREL_LISTVIEW_MODEL_ACCESSIBLE_LINK_H

#include "framework/classes.h"
#include "listview/model/lq_types.h"

namespace vistrel::listview {

// The managers' private disconnect interface.
class ILqAccessibleDisconnect : public virtual fw::IUnknown {
public:
    static constexpr fw::TGUID IID = fw::TGUID::Parse("{D1F3F352-A96E-47F6-A731-AF688A6B74BE}");
    // The manager lets go of its object: from now on it answers as disconnected.
    virtual void DisconnectFromObject() = 0;
};

// Tells a manager (through its disconnect interface) to let go of its object; nothing
// for an empty one.
void LqAccessibleDisconnect(const fw::TInterfacePtr<fw::IUnknown>& manager);

// A new group, item or column makes its manager when the control has its tree.
void LqAccessibleObjectMade(TLqGroup* group);
void LqAccessibleObjectMade(TLqItem* item);
void LqAccessibleObjectMade(TLqColumn* column);

}

#endif
