// What the accessible objects ask of the control and of its header, beyond what the input
// managers ask (ILqInputHost, which it extends): the accessible object each keeps,
// whether a point belongs to the header, and the header as assistive technology reads it. The control and the
// header implement them, so that the accessible objects need none of the control's
// headers; light on purpose, since the control's own header includes it.
#ifndef VISTREL_LISTVIEW_ACCESSIBILITY_ACCESSIBLE_HOST_H
#define VISTREL_LISTVIEW_ACCESSIBILITY_ACCESSIBLE_HOST_H

#include "framework/classes.h"
#include "listview/model/layer_link.h"
#include "listview/input/input_host.h"
#include "listview/model/lq_types.h"

namespace vistrel::listview {

class TLqColumns;
class TLqHeader;

// The header band: its columns, where it shows and its accessible object.
class ILqAccessibleHeader {
public:
    virtual ~ILqAccessibleHeader() = default;
    // The header as an object, for the accessible object made for it.
    virtual fw::TObject* HeaderObject() = 0;
    // The control the header belongs to (nullptr for none).
    virtual TCustomLqListview* HeaderListview() const = 0;
    virtual bool Visible() const = 0;
    // The band in the control's client coordinates; empty while the view shows no header.
    virtual fw::TRect DisplayRect() const = 0;
    virtual TLqColumns* Columns() const = 0;
    virtual const fw::TInterfacePtr<fw::IUnknown>& Accessible() const = 0;
    virtual void SetAccessible(fw::TInterfacePtr<fw::IUnknown> value) = 0;
};

class ILqAccessibleHost : public ILqInputHost {
public:
    // The control as its users know it, whose groups, managers and window the accessible
    // objects read through the model's and the input's hosts.
    virtual TCustomLqListview* HostListview() = 0;
    // The control's accessible object: made at the first request, given up with the window.
    virtual const fw::TInterfacePtr<fw::IUnknown>& Accessible() const = 0;
    virtual void SetAccessible(fw::TInterfacePtr<fw::IUnknown> value) = 0;
    // Whether a point in client coordinates belongs to the header; force: also while a
    // drag runs.
    virtual bool IsHeaderMouseMsg(fw::TPoint client_pos, bool force) = 0;
    virtual ILqAccessibleHeader* AccessibleHeader() const = 0;
};

// The accessible host of a control, the control itself (nullptr for none), through
// the conversion the control hands over (layer_link.h).
inline ILqAccessibleHost* LqAccessibleHost(TCustomLqListview* listview)
{
    return TLqConversion<ILqAccessibleHost, TCustomLqListview>::Of(listview);
}
// The header as assistive technology reads it (nullptr for none), through the
// conversion the control hands over.
inline ILqAccessibleHeader* LqAccessibleHeader(TLqHeader* header)
{
    return TLqConversion<ILqAccessibleHeader, TLqHeader>::Of(header);
}

}

#endif
