/*
 * Holds the paint information objects that items, groups and columns read their layout and drawing
 * values from, the group margins, and the control's built-in bitmaps. Setters store a value and
 * then either repaint through the ILqPaintHost found from the owner listview or rebuild the groups
 * through the model host. Assign copies fields directly, so copying never repaints or relays out.
 * A footer margin keeps its alignment, indents and lines in an effective paint information and
 * reads a shared default object when there is none. The image manager draws each bitmap from a
 * per-pixel rule on its first read.
 */
#include "listview/painting/paint_info.h"

#include "listview/model/groups.h"
#include "listview/painting/model_painting.h"
#include "listview/painting/paint_host.h"

#include <algorithm>
#include <cstdint>

using namespace fw;

namespace vistrel::listview {

// ---- TLqPaintInfoBasic -----------------------------------------------------------------------

void TLqModelPainting::FreePaintInfo(TLqPaintInfoBasic* info)
{
    Free(info);
}

void TLqPaintInfoBasic::Assign(TPersistent* source)
{
    // Any source that is not a paint information goes to the base Assign. The fields are copied
    // directly rather than through the setters, so no repaint follows.
    auto* other = dynamic_cast<TLqPaintInfoBasic*>(source);
    if (other == nullptr) {
        TLqOwnedPersistent::Assign(source);
        return;
    }
    m_alignment = other->m_alignment;
    m_border = other->m_border;
    m_border_color = other->m_border_color;
    m_caption_indent = other->m_caption_indent;
    m_caption_lines = other->m_caption_lines;
    m_check_flat = other->m_check_flat;
    m_check_indent = other->m_check_indent;
    m_check_size = other->m_check_size;
    m_check_type = other->m_check_type;
    m_image_indent = other->m_image_indent;
    m_valignment = other->m_valignment;
}

void TLqPaintInfoBasic::Invalidate(bool immediate_update)
{
    // Without a host, for example before the control has one, the call does nothing.
    if (ILqPaintHost* host = LqPaintHost(OwnerListview()))
        host->InvalidateClient(immediate_update);
}

// This is not virtual, so an override of Invalidate never reaches it. The item and column setters
// call it rather than Invalidate.
void TLqPaintInfoBasic::invalidate_control()
{
    if (ILqPaintHost* host = LqPaintHost(OwnerListview()))
        host->InvalidateClient(false);
}

// ---- TLqPaintInfoBaseColumn ------------------------------------------------------------------

void TLqPaintInfoBaseColumn::invalidate_header()
{
    ILqPaintHost* host = LqPaintHost(OwnerListview());
    // While the host holds updates, nothing is invalidated here.
    if (host != nullptr && !host->UpdatesHeld())
        host->InvalidateClient(false);
}

// ---- Margins ---------------------------------------------------------------------------------

void TLqMargin::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TLqMargin*>(source);
    if (other == nullptr) {
        TLqOwnedPersistent::Assign(source);
        return;
    }
    m_size = other->m_size;
    m_visible = other->m_visible;
}

void TLqMargin::SetSize(int value)
{
    // Negative sizes are clamped first. SetSize(-5) on a margin already at 0 stores nothing and
    // skips the rebuild.
    value = std::max(value, 0);
    if (value == m_size)
        return;
    m_size = value;
    rebuild_groups();
}

void TLqMargin::SetVisible(bool value)
{
    if (value == m_visible)
        return;
    m_visible = value;
    rebuild_groups();
}

int TLqMargin::RuntimeSize() const
{
    const ILqPaintHost* host = LqPaintHost(OwnerListview());
    // For example, Size 30, visible, with a host that shows group margins, gives 30. A hidden
    // margin, no host, or margins switched off gives 0.
    return m_visible && host != nullptr && host->ShowGroupMargins() ? m_size : 0;
}

void TLqMargin::rebuild_groups()
{
    // The paint informations are made before the control's groups.
    ILqModelHost* host = ModelHost();
    // Without a model host or its groups, the change is only stored.
    if (host != nullptr && host->Groups() != nullptr)
        host->Groups()->Rebuild(false);
}

TCustomLqFooterMargin::TCustomLqFooterMargin(TCustomLqListview* owner) : TLqMargin(owner)
{
}

TCustomLqFooterMargin::~TCustomLqFooterMargin() = default;

void TCustomLqFooterMargin::Assign(TPersistent* source)
{
    // The base copies Size and Visible first. Caption follows only from another footer margin; the
    // margin's own paint information is never copied.
    TLqMargin::Assign(source);
    if (auto* other = dynamic_cast<TCustomLqFooterMargin*>(source))
        m_caption = other->m_caption;
}

void TCustomLqFooterMargin::SetPaintInfo(TLqPaintInfoBaseGroup* info)
{
    // Resetting with the pointer already held would delete the object still in use, so that case
    // is skipped. Passing null frees the held one.
    if (info != m_paint_info.get())
        m_paint_info.reset(info);
}

TLqPaintInfoBaseGroup* TCustomLqFooterMargin::EffectivePaintInfo() const
{
    // The margin's own paint information wins over the control's.
    if (m_paint_info)
        return m_paint_info.get();
    const ILqPaintHost* host = LqPaintHost(OwnerListview());
    if (host == nullptr || host->GetPaintInfoGroup() == nullptr)
        return nullptr;
    // When this margin is itself the control's bottom margin and has no paint information of its
    // own, the result is null.
    TCustomLqFooterMargin* bottom = host->GetPaintInfoGroup()->MarginBottom();
    return bottom != nullptr ? bottom->PaintInfo() : nullptr;
}

void TCustomLqFooterMargin::SetCaption(const QString& value)
{
    if (value == m_caption)
        return;
    m_caption = value;
    rebuild_groups();
}

void TCustomLqFooterMargin::SetImageIndex(int value)
{
    if (value == m_image_index)
        return;
    m_image_index = value;
    if (ILqPaintHost* host = LqPaintHost(OwnerListview()))
        host->InvalidateClient(false);
}

void TCustomLqFooterMargin::SetImageOverlayIndex(int value)
{
    if (value == m_image_overlay_index)
        return;
    m_image_overlay_index = value;
    if (ILqPaintHost* host = LqPaintHost(OwnerListview()))
        host->InvalidateClient(false);
}

namespace {

// The values of a paint information without any: the defaults of a new one.
const TLqPaintInfoBasic& default_paint_info()
{
    // Built once, on first use, with no owner. It is only ever read, so reading it needs no host.
    static const TLqPaintInfoBasic defaults(nullptr);
    return defaults;
}

}

TAlignment TCustomLqFooterMargin::Alignment() const
{
    const TLqPaintInfoBasic* info = EffectivePaintInfo();
    // With no effective paint information, the values of a new one are returned. For example,
    // CaptionLines then yields 1.
    return (info != nullptr ? *info : default_paint_info()).Alignment();
}

void TCustomLqFooterMargin::SetAlignment(TAlignment value)
{
    TLqPaintInfoBaseGroup* info = EffectivePaintInfo();
    // Without an effective paint information the value is dropped. Unlike the other footer
    // setters, this one also rebuilds the groups after storing.
    if (info == nullptr || info->Alignment() == value)
        return;
    info->SetAlignment(value);
    rebuild_groups();
}

int TCustomLqFooterMargin::CaptionIndent() const
{
    const TLqPaintInfoBasic* info = EffectivePaintInfo();
    return (info != nullptr ? *info : default_paint_info()).CaptionIndent();
}

void TCustomLqFooterMargin::SetCaptionIndent(int value)
{
    // The paint information's own setter repaints the control only when the value changes.
    if (TLqPaintInfoBaseGroup* info = EffectivePaintInfo())
        info->SetCaptionIndent(value);
}

int TCustomLqFooterMargin::CaptionLines() const
{
    const TLqPaintInfoBasic* info = EffectivePaintInfo();
    return (info != nullptr ? *info : default_paint_info()).CaptionLines();
}

void TCustomLqFooterMargin::SetCaptionLines(int value)
{
    if (TLqPaintInfoBaseGroup* info = EffectivePaintInfo())
        info->SetCaptionLines(value);
}

int TCustomLqFooterMargin::ImageIndent() const
{
    const TLqPaintInfoBasic* info = EffectivePaintInfo();
    return (info != nullptr ? *info : default_paint_info()).ImageIndent();
}

void TCustomLqFooterMargin::SetImageIndent(int value)
{
    if (TLqPaintInfoBaseGroup* info = EffectivePaintInfo())
        info->SetImageIndent(value);
}

TLqCommonVAlignment TCustomLqFooterMargin::VAlignment() const
{
    const TLqPaintInfoBasic* info = EffectivePaintInfo();
    return (info != nullptr ? *info : default_paint_info()).VAlignment();
}

void TCustomLqFooterMargin::SetVAlignment(TLqCommonVAlignment value)
{
    if (TLqPaintInfoBaseGroup* info = EffectivePaintInfo())
        info->SetVAlignment(value);
}

// ---- TLqPaintInfoBaseGroup -------------------------------------------------------------------

TLqPaintInfoBaseGroup::TLqPaintInfoBaseGroup(TCustomLqListview* owner)
    : TLqPaintInfoBasic(owner), m_margin_bottom(std::make_unique<TLqFooterMargin>(owner)),
      m_margin_left(std::make_unique<TLqMargin>(owner)),
      m_margin_right(std::make_unique<TLqMargin>(owner)),
      m_margin_top(std::make_unique<TLqHeaderMargin>(owner))
{
}

TLqPaintInfoBaseGroup::~TLqPaintInfoBaseGroup()
{
    // The margins are freed bottom, left, right, top. This is the reverse of the order members
    // would be destroyed in otherwise.
    m_margin_bottom.reset();
    m_margin_left.reset();
    m_margin_right.reset();
    m_margin_top.reset();
}

void TLqPaintInfoBaseGroup::Assign(TPersistent* source)
{
    // A source that is not a group paint information stops after the basic values.
    TLqPaintInfoBasic::Assign(source);
    auto* other = dynamic_cast<TLqPaintInfoBaseGroup*>(source);
    if (other == nullptr)
        return;
    m_band_blended = other->m_band_blended;
    m_band_color = other->m_band_color;
    m_band_color_fade = other->m_band_color_fade;
    m_band_enabled = other->m_band_enabled;
    m_band_full_width = other->m_band_full_width;
    m_band_indent = other->m_band_indent;
    m_band_length = other->m_band_length;
    m_band_margin = other->m_band_margin;
    m_band_radius = other->m_band_radius;
    m_band_thickness = other->m_band_thickness;
    m_expandable = other->m_expandable;
    m_expand_image_indent = other->m_expand_image_indent;
    // Each margin is assigned into this object's existing margin, never swapped. Assign is
    // virtual, so a footer margin also takes the source's Caption.
    m_margin_bottom->Assign(other->m_margin_bottom.get());
    m_margin_left->Assign(other->m_margin_left.get());
    m_margin_right->Assign(other->m_margin_right.get());
    m_margin_top->Assign(other->m_margin_top.get());
}

void TLqPaintInfoBaseGroup::SetExpandable(bool value)
{
    if (value == m_expandable)
        return;
    ILqModelHost* host = ModelHost();
    // Groups are expanded before the flag goes off. Switching it on leaves every group's state as
    // it is.
    if (!value && host != nullptr && host->Groups() != nullptr)
        host->Groups()->ExpandAll();
    m_expandable = value;
    Invalidate(false);
}

namespace {

// Given may be any subclass of Margin. A null margin is ignored, so a slot always holds a margin.
// The same pointer is ignored so the held object is not deleted. Otherwise the previous margin is
// destroyed.
template <typename Margin, typename Given>
void replace_margin(std::unique_ptr<Margin>& held, Given* margin)
{
    if (margin != nullptr && margin != held.get())
        held.reset(margin);
}

}

void TLqPaintInfoBaseGroup::SetMarginBottom(TCustomLqFooterMargin* margin)
{
    replace_margin(m_margin_bottom, margin);
}

void TLqPaintInfoBaseGroup::SetMarginLeft(TLqMargin* margin)
{
    replace_margin(m_margin_left, margin);
}

void TLqPaintInfoBaseGroup::SetMarginRight(TLqMargin* margin)
{
    replace_margin(m_margin_right, margin);
}

void TLqPaintInfoBaseGroup::SetMarginTop(TLqMargin* margin)
{
    replace_margin(m_margin_top, margin);
}

// ---- TLqGlobalImageManager -------------------------------------------------------------------

namespace {

// Pixels as ScanLine holds them: 0x00RRGGBB.
constexpr uint32_t kMagentaPixel = 0xFF00FF;
// The arrows are drawn in the frame colour.
constexpr uint32_t kFramePixel = 0x808080;
constexpr uint32_t kFacePixel = 0xFFFFFF;
constexpr uint32_t kGlyphPixel = 0x000000;

using PixelRule = uint32_t (*)(int x, int y);

// Fills a new bitmap of the size pixel by pixel and makes magenta its see-through
// colour; 4 bits per pixel hold every colour used here.
void draw_image(TBitmap* bitmap, int size, PixelRule rule)
{
    // Drawing at 32 bits lets each scan line be written as an array of uint32_t indexed by x.
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(size, size);
    for (int y = 0; y < size; ++y) {
        auto* row = static_cast<uint32_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < size; ++x)
            row[x] = rule(x, y);
    }
    // The depth is reduced only after every pixel is written.
    bitmap->SetPixelFormat(pf4bit);
    bitmap->SetTransparentColor(kLqGlobalImageTransparentColor);
    bitmap->SetTransparent(true);
}

// A 9 x 9 button: grey frame, white face, a black bar across the middle and, for the
// plus, one down the middle.
uint32_t button_pixel(int x, int y, bool plus)
{
    // The outer ring, columns and rows 0 and 8, is the frame.
    if (x == 0 || y == 0 || x == 8 || y == 8)
        return kFramePixel;
    // The bar is five pixels, x 2 to 6 on row 4. The plus adds x 4 on rows 2 to 6, crossing at the
    // centre.
    const bool across = y == 4 && x >= 2 && x <= 6;
    const bool down = plus && x == 4 && y >= 2 && y <= 6;
    return across || down ? kGlyphPixel : kFacePixel;
}

// A 16 x 16 arrow: a solid triangle seven rows high, its point at the top (up) or at
// the bottom (down), on magenta.
uint32_t arrow_pixel(int x, int y, bool up)
{
    constexpr int kTop = 5;
    constexpr int kRows = 7;
    // Up: y 5 gives row 0, the tip. Down: y 11 gives row 0. Rows outside y 5 to 11 come out
    // negative or at least 7 and stay magenta.
    const int row = up ? y - kTop : kTop + kRows - 1 - y;
    if (row < 0 || row >= kRows)
        return kMagentaPixel;
    // Row r spans x 7-r to 8+r, 2+2r pixels. Row 0 covers x 7 to 8, and row 6 covers x 1 to 14.
    return x >= 7 - row && x <= 8 + row ? kFramePixel : kMagentaPixel;
}

TBitmap* lazily_drawn(std::unique_ptr<TBitmap>& bitmap, int size, PixelRule rule)
{
    // A bitmap copied in through a setter is not empty, so it is kept. An empty one is drawn again
    // on the next read.
    if (bitmap->Empty())
        draw_image(bitmap.get(), size, rule);
    return bitmap.get();
}

}

// All four bitmaps exist from construction, so the readers and setters can dereference them
// without checks.
TLqGlobalImageManager::TLqGlobalImageManager(TCustomLqListview* owner)
    : TLqOwnedPersistent(owner), m_group_expand_button(std::make_unique<TBitmap>()),
      m_group_collapse_button(std::make_unique<TBitmap>()),
      m_column_sort_up(std::make_unique<TBitmap>()), m_column_sort_down(std::make_unique<TBitmap>())
{
}

TLqGlobalImageManager::~TLqGlobalImageManager()
{
    m_group_expand_button.reset();
    m_group_collapse_button.reset();
    m_column_sort_up.reset();
    m_column_sort_down.reset();
}

TBitmap* TLqGlobalImageManager::GroupExpandButton()
{
    // 9 x 9 with the vertical bar, giving the plus.
    return lazily_drawn(m_group_expand_button, 9,
                        [](int x, int y) { return button_pixel(x, y, true); });
}

TBitmap* TLqGlobalImageManager::GroupCollapseButton()
{
    // The same button without the vertical bar, giving the minus.
    return lazily_drawn(m_group_collapse_button, 9,
                        [](int x, int y) { return button_pixel(x, y, false); });
}

TBitmap* TLqGlobalImageManager::ColumnSortUp()
{
    // 16 x 16 with the point at the top.
    return lazily_drawn(m_column_sort_up, 16, [](int x, int y) { return arrow_pixel(x, y, true); });
}

TBitmap* TLqGlobalImageManager::ColumnSortDown()
{
    // The same arrow with the point at the bottom.
    return lazily_drawn(m_column_sort_down, 16,
                        [](int x, int y) { return arrow_pixel(x, y, false); });
}

}
