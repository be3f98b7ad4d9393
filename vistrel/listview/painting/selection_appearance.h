// How a control draws its selection: the colours, blends, gradient and rounded corners of
// selected items and of the drag rectangle, and which parts of an item the selection and
// its focus rectangle take in. The selection manager (input/selection.h) carries these
// properties and repaints the control when one changes; painting reads them here, below
// the input layer.
#ifndef VISTREL_LISTVIEW_PAINTING_SELECTION_APPEARANCE_H
#define VISTREL_LISTVIEW_PAINTING_SELECTION_APPEARANCE_H

#include "framework/types.h"

#include <cstdint>

namespace vistrel::listview {

// Holds the selection's drawing settings with their starting values, and a concrete subclass
// supplies invalidate_control, so this class is never created on its own. Seven setters
// (BlendIcon, BlurAlphaBkGnd, FullCellPaint, FullItemPaint, Gradient and the two gradient colours)
// repaint through set_and_invalidate when their value changes. Every other setter only stores its
// value, which shows at the control's next repaint for another reason.
class TLqSelectionAppearance {
public:
    // Virtual so that a subclass is destroyed in full when it is deleted through a pointer to this
    // class.
    virtual ~TLqSelectionAppearance() = default;

    bool AlphaBlend() const { return m_alpha_blend; }
    void SetAlphaBlend(bool value) { m_alpha_blend = value; }
    bool AlphaBlendSelRect() const { return m_alpha_blend_sel_rect; }
    void SetAlphaBlendSelRect(bool value) { m_alpha_blend_sel_rect = value; }
    // The three alpha settings are bytes, so any value from 0 to 255 is kept as given; nothing
    // here checks them.
    uint8_t BlendAlphaImage() const { return m_blend_alpha_image; }
    void SetBlendAlphaImage(uint8_t value) { m_blend_alpha_image = value; }
    uint8_t BlendAlphaSelRect() const { return m_blend_alpha_sel_rect; }
    void SetBlendAlphaSelRect(uint8_t value) { m_blend_alpha_sel_rect = value; }
    uint8_t BlendAlphaTextRect() const { return m_blend_alpha_text_rect; }
    void SetBlendAlphaTextRect(uint8_t value) { m_blend_alpha_text_rect = value; }
    fw::TColor BlendColorIcon() const { return m_blend_color_icon; }
    void SetBlendColorIcon(fw::TColor value) { m_blend_color_icon = value; }
    fw::TColor BlendColorSelRect() const { return m_blend_color_sel_rect; }
    void SetBlendColorSelRect(fw::TColor value) { m_blend_color_sel_rect = value; }
    bool BlendIcon() const { return m_blend_icon; }
    // A repaint happens only when the new value differs, so setting true while the field is
    // already true does nothing.
    void SetBlendIcon(bool value) { set_and_invalidate(m_blend_icon, value); }
    bool BlurAlphaBkGnd() const { return m_blur_alpha_bk_gnd; }
    void SetBlurAlphaBkGnd(bool value) { set_and_invalidate(m_blur_alpha_bk_gnd, value); }
    fw::TColor BorderColor() const { return m_border_color; }
    void SetBorderColor(fw::TColor value) { m_border_color = value; }
    fw::TColor BorderColorSelRect() const { return m_border_color_sel_rect; }
    void SetBorderColorSelRect(fw::TColor value) { m_border_color_sel_rect = value; }
    fw::TColor Color() const { return m_color; }
    void SetColor(fw::TColor value) { m_color = value; }
    bool ForceDefaultBlend() const { return m_force_default_blend; }
    void SetForceDefaultBlend(bool value) { m_force_default_blend = value; }
    bool FullCellPaint() const { return m_full_cell_paint; }
    void SetFullCellPaint(bool value) { set_and_invalidate(m_full_cell_paint, value); }
    bool FullItemPaint() const { return m_full_item_paint; }
    void SetFullItemPaint(bool value) { set_and_invalidate(m_full_item_paint, value); }
    bool FullRowSelect() const { return m_full_row_select; }
    void SetFullRowSelect(bool value) { m_full_row_select = value; }
    bool Gradient() const { return m_gradient; }
    void SetGradient(bool value) { set_and_invalidate(m_gradient, value); }
    fw::TColor GradientColorBottom() const { return m_gradient_color_bottom; }
    void SetGradientColorBottom(fw::TColor value)
    {
        set_and_invalidate(m_gradient_color_bottom, value);
    }
    fw::TColor GradientColorTop() const { return m_gradient_color_top; }
    void SetGradientColorTop(fw::TColor value) { set_and_invalidate(m_gradient_color_top, value); }
    fw::TColor InactiveBorderColor() const { return m_inactive_border_color; }
    void SetInactiveBorderColor(fw::TColor value) { m_inactive_border_color = value; }
    fw::TColor InactiveColor() const { return m_inactive_color; }
    void SetInactiveColor(fw::TColor value) { m_inactive_color = value; }
    fw::TColor InactiveTextColor() const { return m_inactive_text_color; }
    void SetInactiveTextColor(fw::TColor value) { m_inactive_text_color = value; }
    bool PopupMode() const { return m_popup_mode; }
    void SetPopupMode(bool value) { m_popup_mode = value; }
    bool ResizeGroupOnFocus() const { return m_resize_group_on_focus; }
    void SetResizeGroupOnFocus(bool value) { m_resize_group_on_focus = value; }
    bool RoundRect() const { return m_round_rect; }
    // Unlike Gradient, RoundRect is stored without a repaint, so the new corners show only at the
    // control's next repaint.
    void SetRoundRect(bool value) { m_round_rect = value; }
    uint8_t RoundRectRadius() const { return m_round_rect_radius; }
    void SetRoundRectRadius(uint8_t value) { m_round_rect_radius = value; }
    fw::TColor TextColor() const { return m_text_color; }
    void SetTextColor(fw::TColor value) { m_text_color = value; }
    bool UseFocusRect() const { return m_use_focus_rect; }
    void SetUseFocusRect(bool value) { m_use_focus_rect = value; }

protected:
    // Repaints the control after a change that shows.
    virtual void invalidate_control() = 0;

private:
    // T is deduced from both the field and the argument, so the argument must have the field's
    // exact type; an int passed for a uint8_t field would not compile.
    template <typename T>
    void set_and_invalidate(T& field, T value)
    {
        // Needs T to support ==. An unchanged value returns here, so setting the same value many
        // times causes no repaints.
        if (field == value)
            return;
        // The field is written before invalidate_control, so a repaint made at once inside that
        // call already reads the new value.
        field = value;
        invalidate_control();
    }

    bool m_alpha_blend = false;
    bool m_alpha_blend_sel_rect = false;
    uint8_t m_blend_alpha_image = 128;
    uint8_t m_blend_alpha_sel_rect = 70;
    uint8_t m_blend_alpha_text_rect = 128;
    // The icon and SelRect blend colours start as clHighlight, the same as Color and both border
    // colours, so all of them match until one is changed.
    fw::TColor m_blend_color_icon = fw::clHighlight;
    fw::TColor m_blend_color_sel_rect = fw::clHighlight;
    bool m_blend_icon = true;
    bool m_blur_alpha_bk_gnd = false;
    fw::TColor m_border_color = fw::clHighlight;
    fw::TColor m_border_color_sel_rect = fw::clHighlight;
    fw::TColor m_color = fw::clHighlight;
    bool m_force_default_blend = false;
    bool m_full_cell_paint = false;
    bool m_full_item_paint = false;
    bool m_full_row_select = false;
    bool m_gradient = false;
    fw::TColor m_gradient_color_bottom = 0x00FCEFD5;
    fw::TColor m_gradient_color_top = 0x00FDF8F1;
    fw::TColor m_inactive_border_color = fw::clInactiveBorder;
    fw::TColor m_inactive_color = fw::clInactiveBorder;
    fw::TColor m_inactive_text_color = 0;
    bool m_popup_mode = false;
    bool m_resize_group_on_focus = false;
    bool m_round_rect = false;
    // Stored as a byte, so the radius ranges from 0 to 255.
    uint8_t m_round_rect_radius = 4;
    fw::TColor m_text_color = fw::clHighlightText;
    // UseFocusRect and BlendIcon are the only settings that start true.
    bool m_use_focus_rect = true;
};

}

#endif
