// What the layout asks of the control it lays out, beyond what the model asks
// (ILqModelHost). The control implements it, so that the layout needs none of the
// control's headers; light on purpose, since the control's own header includes it.
#ifndef VISTREL_LISTVIEW_LAYOUT_LAYOUT_HOST_H
#define VISTREL_LISTVIEW_LAYOUT_LAYOUT_HOST_H

#include "framework/types.h"
#include "listview/model/layer_link.h"
#include "listview/model/events.h"
#include "listview/model/lq_types.h"

namespace fw {
class TCanvas;
class TCustomControl;
class TFont;
}

namespace vistrel::listview {

class TLqCellSizes;
class TLqColumns;
class TLqScrollbarManager;

class ILqLayoutHost {
public:
    virtual ~ILqLayoutHost() = default;
    // The control as the framework knows it: its window, client area, size and font.
    virtual fw::TCustomControl* HostControl() = 0;
    virtual TLqListStyle View() const = 0;
    virtual bool IsVertView() const = 0;
    virtual int HeaderHeightInView() const = 0;
    virtual fw::TRect ClientInViewportCoords() const = 0;
    virtual TLqControlStates States() const = 0;
    // Whether the control's updates are held (the layout then waits for their release).
    virtual bool UpdatesHeld() const = 0;
    virtual bool Destroying() const = 0;
    virtual TLqCellSizes* CellSizes() const = 0;
    virtual TLqScrollbarManager* Scrollbars() const = 0;
    // The scratch canvas while the window exists, else none.
    virtual fw::TCanvas* ScratchCanvas() = 0;
    virtual fw::TFont* GroupFont() const = 0;
    // Repaints the whole client area without erasing (at once when asked); nothing
    // without a window.
    virtual void InvalidateClient(bool immediate_update) = 0;

    // The header's columns and the header band's rectangle and width in the view.
    virtual TLqColumns* HeaderColumns() const = 0;
    virtual fw::TRect HeaderViewRect() const = 0;
    virtual int HeaderViewWidth() const = 0;

    // The selection as the layout moves it when groups hide their items.
    virtual TLqItem* FocusedItem() const = 0;
    virtual void SetFocusedItem(TLqItem* item) = 0;
    virtual int SelectedCount() const = 0;
    // The selection grows a group to hold its focused item's whole caption.
    virtual bool ResizeGroupOnFocus() const = 0;

    // What painting measures for the layout: the font of an item's caption as it is
    // drawn, loaded into the canvas; the right edge of the icon in a group's top margin
    // and the indent of the caption after it.
    virtual void LoadItemCaptionFont(TLqItem* item, fw::TCanvas* canvas) = 0;
    virtual void PlaceGroupCaption(TLqGroup* group, int& icon_right, int& caption_indent) = 0;

    virtual void DoItemEditBegin(TLqItem* item, int& column, bool& allow) = 0;
    virtual void DoScroll(int delta_x, int delta_y) = 0;
    virtual void DoScrollEnd(TLqScrollDirection direction) = 0;
};

// The layout host of a control, the control itself (nullptr for none), through the
// conversion the control hands over (layer_link.h).
inline ILqLayoutHost* LqLayoutHost(TCustomLqListview* listview)
{
    return TLqConversion<ILqLayoutHost, TCustomLqListview>::Of(listview);
}

}

#endif
