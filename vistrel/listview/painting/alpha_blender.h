// The alpha blender: blends a colour over a rectangle of a canvas, or draws an image
// tinted with the selection colour of an item. It keeps no state.
//
// Each background manager owns one and hands it to the control's OnPaintBkGnd; one
// shared instance, made when the control's unit starts and freed when it stops, goes
// to the custom-draw events of items, groups and columns for the handlers' use. The
// control's own painting does not call its blend operations.
//
// Colours are tinted only where the row blends of the common units may run (HasMMX);
// otherwise images are drawn as they are. Nothing here raises for a missing canvas,
// image or bitmap: the call then does nothing.
#ifndef VISTREL_LISTVIEW_PAINTING_ALPHA_BLENDER_H
#define VISTREL_LISTVIEW_PAINTING_ALPHA_BLENDER_H

#include "framework/types.h"
#include "listview/model/persistent.h"

namespace fw {
class TBitmap;
class TCanvas;
}

namespace vistrel::listview {

class TLqAlphaBlender : public TLqPersistent {
public:
    // Blends the colour at the alpha (0 .. 255) over the pixels of the bitmap selected
    // into the canvas (a memory canvas with a 32-bit bitmap; any other canvas is left
    // alone). With use_scroll_postion the rectangle is in view coordinates and is
    // clipped to the part of the view that the bitmap shows (the header accounted
    // for); otherwise it is in window coordinates and clipped to the client area.
    virtual void BasicBlend(TCustomLqListview* listview, fw::TCanvas* canvas,
                            const fw::TRect& viewport_rect, fw::TColor color, int alpha,
                            bool use_scroll_postion);
    // Draws the image centred in the rectangle (the canvas's own coordinates), tinted
    // as GetBlendParams says for the object when it asks for a blend. The tinted copy
    // is drawn transparent, with the image's transparent colour and mode.
    virtual void Blend(TCustomLqListview* listview, TLqCollectionItem* obj, fw::TCanvas* canvas,
                       const fw::TRect& viewport_rect, fw::TBitmap* image);

    // How an object's image is tinted: while the control has the focus, the selection's
    // BlendAlphaImage and Color for an enabled object and the control's disabled alpha
    // and colour for a disabled one; without the focus the disabled alpha and the
    // selection's inactive colour. do_blend tells whether the object is tinted at all:
    // selected, highlighted, or disabled while the control has the focus. Without a
    // control do_blend is false and the other two stay as they were; without an object
    // they are an enabled object's values and do_blend is false.
    void GetBlendParams(TCustomLqListview* listview, TLqCollectionItem* obj, int& blend_alpha,
                        fw::TColor& blend_color, bool& do_blend) const;
};

// The blender shared by the control's custom-draw events: nullptr before the control's
// unit starts (InitializeListviewUnit) and after it stops (FinalizeListviewUnit).
TLqAlphaBlender* LqSharedAlphaBlender();
// Made by the unit's start when there is none, freed by its stop.
void CreateSharedAlphaBlender();
void FreeSharedAlphaBlender();

}

#endif
