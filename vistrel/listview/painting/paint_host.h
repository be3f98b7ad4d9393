// What painting asks of the control it paints, beyond what the layout asks
// (ILqLayoutHost). The control implements it, so that painting needs none of the
// control's headers; light on purpose, since the control's own header includes it.
#ifndef VISTREL_LISTVIEW_PAINTING_PAINT_HOST_H
#define VISTREL_LISTVIEW_PAINTING_PAINT_HOST_H

#include "framework/types.h"
#include "listview/model/layer_link.h"
#include "listview/layout/layout_host.h"
#include "listview/model/lq_types.h"

#include <cstdint>

namespace fw {
class TBitmap;
class TCanvas;
class TCustomImageList;
class TFont;
}

namespace vistrel::listview {

class TLqCheckManager;
class TLqGlobalImageManager;
class TLqHotTrackManager;
class TLqSelectionAppearance;

class ILqPaintHost : public ILqLayoutHost {
public:
    // The control's canvas, its font and brush assigned.
    virtual fw::TCanvas* ControlCanvas() = 0;
    virtual TLqPaintInfoGroup* GetPaintInfoGroup() const = 0;
    virtual TLqPaintInfoItem* GetPaintInfoItem() const = 0;
    virtual TLqHotTrackManager* HotTrack() const = 0;
    virtual TLqCheckManager* CheckManager() const = 0;
    virtual bool ShowImages() const = 0;
    virtual bool ShowInactive() const = 0;
    virtual bool IsThumbnailView() const = 0;
    // Cuts the header band out of the canvas's clip region (the region removed first with
    // reset_clip), so that nothing drawn afterwards reaches the header.
    virtual void ClipHeader(fw::TCanvas* canvas, bool reset_clip) = 0;
    virtual bool ShowGroupMargins() const = 0;
    virtual TLqGlobalItems* Items() const = 0;
    // An item drag runs or waits for the pointer to move far enough to start.
    virtual bool ItemDragUnderway() const = 0;
    // The item pressed for a drag (or being dragged); none without one.
    virtual TLqItem* DragItem() const = 0;
    // Whether an edit runs on the item, and the column it edits.
    virtual bool EditRunsOn(const TLqItem* item) const = 0;
    virtual TLqColumn* EditColumn() const = 0;
    // The images every control shares unless it sets its own.
    virtual TLqGlobalImageManager* GlobalImages() const = 0;
    // The control's own group buttons; empty bitmaps when it has none.
    virtual fw::TBitmap* GroupCollapseButton() const = 0;
    virtual fw::TBitmap* GroupExpandButton() const = 0;
    // How the selection is drawn, and whether adjacent selected items are drawn as one.
    virtual const TLqSelectionAppearance* SelectionAppearance() const = 0;
    virtual bool GroupSelections() const = 0;
    // The tint of disabled objects and of selected ones while the control has no focus.
    virtual uint8_t DisabledBlendAlpha() const = 0;
    virtual fw::TColor DisabledBlendColor() const = 0;
    // The header's font and the images its columns show.
    virtual fw::TFont* HeaderFont() const = 0;
    virtual fw::TCustomImageList* HeaderImages() const = 0;
    // The header's first visible column, the number of its columns that have a position,
    // and the column at a position (nullptr outside them).
    virtual TLqColumn* HeaderFirstVisibleColumn() const = 0;
    virtual int HeaderPositionCount() const = 0;
    virtual TLqColumn* HeaderColumnAtPosition(int position) const = 0;

    virtual void DoPaintBkGnd(fw::TCanvas* canvas, const fw::TRect& window_rect,
                              TLqAlphaBlender* blender, bool& do_default) = 0;
    virtual void DoGroupPaintText(TLqGroup* group, fw::TCanvas* canvas) = 0;
    virtual void DoColumnPaintText(TLqColumn* column, fw::TCanvas* canvas) = 0;
    virtual void DoItemPaintText(TLqItem* item, int position, fw::TCanvas* canvas) = 0;
};

// The paint host of a control, the control itself (nullptr for none), through the
// conversion the control hands over (layer_link.h).
inline ILqPaintHost* LqPaintHost(TCustomLqListview* listview)
{
    return TLqConversion<ILqPaintHost, TCustomLqListview>::Of(listview);
}

}

#endif
