/*
 * Supplies the default column view, a TLqViewColumn whose hit tests answer false, whose painting
 * steps draw nothing and whose only cell rectangle is the column's ViewRect. The drop-down
 * button's setters store a changed value and then have their owner invalidate without waiting.
 * LqDefaultColumnViewClass hands out a constant class record whose factory builds such a view for
 * a list view. TLqColumn::View compares that record with the one stamped on the view it holds to
 * decide whether to build a new one.
 */
#include "listview/column_view.h"

#include "listview/listview.h"
#include "listview/managers.h"

using namespace fw;

namespace vistrel::listview {

// ---- TLqColumnDropDownButton -------------------------------------------------------------------

void TLqColumnDropDownButton::SetAlwaysShow(bool value)
{
    // An unchanged value returns before the invalidation, so setting the same value again costs no
    // repaint; the other two setters follow the same rule.
    if (value == m_always_show)
        return;
    m_always_show = value;
    // false asks only for the area to be marked for painting, not for it to be painted at once.
    m_owner->Invalidate(false);
}

void TLqColumnDropDownButton::SetEnabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    m_owner->Invalidate(false);
}

void TLqColumnDropDownButton::SetVisible(bool value)
{
    if (value == m_visible)
        return;
    m_visible = value;
    m_owner->Invalidate(false);
}

// ---- TLqViewColumn -----------------------------------------------------------------------------

bool TLqViewColumn::EditAreaHitPt(TLqColumn*, TPoint)
{
    // No point ever falls in an edit area of the default view, so TLqColumn::EditAreaHitPt answers
    // false for it.
    return false;
}

bool TLqViewColumn::SelectionHit(TLqColumn*, const TRect&, TLqSelectHitType)
{
    return false;
}

bool TLqViewColumn::SelectionHitPt(TLqColumn*, TPoint, TLqSelectHitType)
{
    return false;
}

void TLqViewColumn::CalculateTextRect(TLqColumn*, TControlCanvas*, TRect&)
{
}

TRect TLqViewColumn::ItemRect(TLqColumn* column, TLqCellRectType)
{
    // The rect type is ignored: every kind of cell rectangle is the bounds of the array that
    // ItemRectArray fills. For a null column the array is left as built here, so its default
    // BoundsRect comes back.
    TLqRectArrayObject rects;
    ItemRectArray(column, rects);
    return rects.BoundsRect;
}

void TLqViewColumn::ItemRectArray(TLqColumn* column, TLqRectArrayObject& rect_array)
{
    // A null column leaves the caller's array untouched.
    if (column == nullptr)
        return;
    // The array is reset first so that no rectangle from an earlier use survives; only BoundsRect
    // is then filled.
    rect_array = TLqRectArrayObject{};
    rect_array.BoundsRect = column->ViewRect();
}

void TLqViewColumn::LoadTextFont(TLqColumn*, TCanvas*)
{
}

void TLqViewColumn::Paint(TLqColumn*, TCanvas*, TLqHeaderType)
{
}

void TLqViewColumn::PaintAfter(TLqColumn*, TCanvas*, TLqHeaderType, const TLqRectArrayObject&)
{
}

void TLqViewColumn::PaintBefore(TLqColumn*, TCanvas*, TLqHeaderType, const TLqRectArrayObject&)
{
}

void TLqViewColumn::PaintBkGnd(TLqColumn*, TCanvas*, TLqHeaderType, const TLqRectArrayObject&)
{
}

void TLqViewColumn::PaintCheckBox(TLqColumn*, TCanvas*, TLqHeaderType, const TLqRectArrayObject&)
{
}

void TLqViewColumn::PaintDropDownArrow(TLqColumn*, TCanvas*, TLqHeaderType,
                                       const TLqRectArrayObject&)
{
}

void TLqViewColumn::PaintDropGlyph(TLqColumn*, TCanvas*, TLqHeaderType, const TLqRectArrayObject&)
{
}

void TLqViewColumn::PaintFocusRect(TLqColumn*, TCanvas*, TLqHeaderType, const TLqRectArrayObject&)
{
}

void TLqViewColumn::PaintImage(TLqColumn*, TCanvas*, TLqHeaderType, const TLqRectArrayObject&,
                               TLqImageSize)
{
}

TLqImageSize TLqViewColumn::PaintImageSize(TLqColumn*, TLqHeaderType)
{
    // The default view always asks for the small image size.
    return eisSmall;
}

void TLqViewColumn::PaintSortGlyph(TLqColumn*, TCanvas*, TLqHeaderType, const TLqRectArrayObject&)
{
}

void TLqViewColumn::PaintText(TLqColumn*, TCanvas*, TLqHeaderType, const TLqRectArrayObject&, int)
{
}

void TLqViewColumn::ReSizeRectArray(TLqRectArrayObjectArray& rect_array)
{
    // Guarantees at least one entry so that callers can index the first element; a non-empty array
    // keeps its length.
    if (rect_array.empty())
        rect_array.resize(1);
}

TCustomImageList* TLqViewColumn::GetImageList(TLqColumn*)
{
    // The list is the header's Images whatever column is asked about; without an owning list view
    // there is none.
    TCustomLqListview* owner = OwnerListview();
    return owner != nullptr ? owner->Header()->Images() : nullptr;
}

void TLqViewColumn::GetImageSize(TLqColumn*, int& image_w, int& image_h)
{
    // Both dimensions are set to 0 whatever the column.
    image_w = 0;
    image_h = 0;
}

namespace {

std::unique_ptr<TLqViewColumn> make_column_view(TCustomLqListview* owner)
{
    return std::make_unique<TLqViewColumn>(owner);
}

// The record is a constant with static lifetime, so every call of LqDefaultColumnViewClass returns
// the same pointer, and TLqColumn::View's comparison keeps its default view across calls.
constexpr TLqViewColumnClassInfo kColumnView{&make_column_view};

}

TLqViewColumnClass LqDefaultColumnViewClass()
{
    return &kColumnView;
}

}
