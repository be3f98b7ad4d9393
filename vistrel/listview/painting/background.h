// The control's background: a plain fill in the control's colour, or a bitmap placed
// once or tiled (optionally tinted by alpha blending), and over it an optional caption,
// for instance a text shown while the control is empty. The control's paint routine
// calls PaintTo first, for every paint.
//
// Every setter stores a changed value and invalidates the whole control (no immediate
// update). Image and AlphaImage are copied into the manager's own bitmaps; whenever
// either of those changes, both are set back to 32 bits per pixel and the control is
// invalidated.
#ifndef VISTREL_LISTVIEW_PAINTING_BACKGROUND_H
#define VISTREL_LISTVIEW_PAINTING_BACKGROUND_H

#include "framework/controls.h"
#include "framework/graphics.h"
#include "listview/common/common_types.h"
#include "listview/model/persistent.h"
#include "listview/painting/alpha_blender.h"

#include <QtCore/QString>

#include <memory>

namespace vistrel::listview {

class TLqBackgroundManager : public TLqOwnedPersistent {
public:
    explicit TLqBackgroundManager(TCustomLqListview* owner);
    ~TLqBackgroundManager() override;

    // Between two background managers only: the image, Enabled, OffsetX, OffsetY and
    // Tile. Anything else raises the framework's assignment error.
    void Assign(fw::TPersistent* source) override;

    // Tint the image before drawing it: in BlendMode cbmConstantAlphaAndColor with the
    // control's colour at BlendAlpha, in the other modes with AlphaImage as the source
    // (only when it has the image's size; otherwise the image is drawn untinted).
    bool AlphaBlend() const { return m_alpha_blend; }
    void SetAlphaBlend(bool value) { set(m_alpha_blend, value); }
    fw::TBitmap* AlphaImage() const { return m_alpha_image.get(); }
    // Copies the bitmap (nullptr empties the manager's).
    void SetAlphaImage(fw::TBitmap* value);
    // 0 .. 255; other values are taken to the nearer end.
    int BlendAlpha() const { return m_blend_alpha; }
    void SetBlendAlpha(int value);
    TLqCommonBlendMode BlendMode() const { return m_blend_mode; }
    void SetBlendMode(TLqCommonBlendMode value) { set(m_blend_mode, value); }

    // The caption: drawn over the background in the control's font, inside the client
    // area less 8 pixels on every side and below the header band.
    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& value) { set(m_caption, value); }
    fw::TAlignment CaptionAlignment() const { return m_caption_alignment; }
    void SetCaptionAlignment(fw::TAlignment value) { set(m_caption_alignment, value); }
    bool CaptionShow() const { return m_caption_show; }
    void SetCaptionShow(bool value) { set(m_caption_show, value); }
    // Only while the control has no items.
    bool CaptionShowOnlyWhenEmpty() const { return m_caption_show_only_when_empty; }
    void SetCaptionShowOnlyWhenEmpty(bool value) { set(m_caption_show_only_when_empty, value); }
    bool CaptionSingleLine() const { return m_caption_single_line; }
    void SetCaptionSingleLine(bool value) { set(m_caption_single_line, value); }
    TLqCommonVAlignment CaptionVAlignment() const { return m_caption_valignment; }
    void SetCaptionVAlignment(TLqCommonVAlignment value) { set(m_caption_valignment, value); }

    // Draw the image (when there is one).
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value) { set(m_enabled, value); }
    fw::TBitmap* Image() const { return m_image.get(); }
    // Copies the bitmap (nullptr empties the manager's). While Transparent is on, the
    // copy is made transparent too.
    void SetImage(fw::TBitmap* value);
    // Move the offsets with the control's size, so that an image placed against the
    // right or bottom edge keeps its place there.
    bool OffsetTrack() const { return m_offset_track; }
    void SetOffsetTrack(bool value) { set(m_offset_track, value); }
    // Where the image's top-left corner lies in window coordinates; tiled, where one of
    // the tiles' corners lies.
    int OffsetX() const { return m_offset_x; }
    void SetOffsetX(int value) { set(m_offset_x, value); }
    int OffsetY() const { return m_offset_y; }
    void SetOffsetY(int value) { set(m_offset_y, value); }
    bool Tile() const { return m_tile; }
    void SetTile(bool value) { set(m_tile, value); }
    // Leave out the image's transparent colour; also sets the image's own Transparent
    // flag, with its transparent mode automatic (the bottom-left pixel's colour).
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool value);

    // Paints the background into the rectangle (window coordinates): OnPaintBkGnd with
    // the manager's blender first (a handler that clears DoDefault paints everything
    // itself, caption included); then the image, or with paint_default the control's
    // colour; then the caption. The canvas keeps its window origin.
    virtual void PaintTo(fw::TCanvas* canvas, const fw::TRect& rect, bool paint_default);
    // The control forwards WM_WINDOWPOSCHANGING before its own handling: with
    // OffsetTrack, a size change moves the offsets by the change of width and height.
    virtual void WMWindowPosChanging(fw::TMessage& message);

protected:
    void AssignTo(fw::TPersistent* dest) override;

private:
    template <typename T>
    void set(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        invalidate();
    }
    void invalidate();
    void bitmap_changed();
    void copy_into(TLqBackgroundManager* target) const;
    std::unique_ptr<fw::TBitmap> tinted_copy() const;
    void paint_image(fw::TCanvas* canvas, const fw::TRect& rect);
    void paint_tiles(fw::TCanvas* canvas, const fw::TRect& rect, fw::TBitmap* bitmap) const;
    void paint_tile(fw::TCanvas* canvas, const fw::TRect& tile, fw::TBitmap* bitmap) const;
    void paint_caption(fw::TCanvas* canvas, const fw::TRect& rect) const;

    bool m_alpha_blend = false;
    std::unique_ptr<TLqAlphaBlender> m_alpha_blender;
    int m_blend_alpha = 128;
    TLqCommonBlendMode m_blend_mode = cbmConstantAlphaAndColor;
    QString m_caption;
    fw::TAlignment m_caption_alignment = fw::taCenter;
    bool m_caption_show = false;
    bool m_caption_show_only_when_empty = true;
    bool m_caption_single_line = true;
    TLqCommonVAlignment m_caption_valignment = cvaCenter;
    bool m_enabled = false;
    std::unique_ptr<fw::TBitmap> m_image;
    bool m_offset_track = false;
    int m_offset_x = 0;
    int m_offset_y = 0;
    bool m_tile = true;
    bool m_transparent = false;
    std::unique_ptr<fw::TBitmap> m_alpha_image;
    // Set while bitmap_changed sets the pixel formats, whose own change notices would
    // come back to it.
    bool m_adjusting_bitmaps = false;
};

}

#endif
