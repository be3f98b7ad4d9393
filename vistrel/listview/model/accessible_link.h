// How an object of the model lets go of its accessible manager: the managers implement
// the disconnect interface, so that the model needs none of accessibility's headers. A new
// object gets its manager through ILqModelHost::AccessibleObjectMade.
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

}

#endif
