// Painting's side of the columns' members that ask their views, paint information and
// the views of the items (ILqModelPainting): the view of a column and its class, the
// colour, hit tests, hover, painting, fitting the width to the captions, scrolling into
// view and the stored columns' detail count.
#include "listview/painting/model_painting.h"

#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/painting/column_view.h"
#include "listview/painting/item_view.h"
#include "listview/painting/item_view_support.h"
#include "listview/painting/paint_host.h"
#include "listview/painting/paint_info.h"
#include "listview/painting/selection_appearance.h"

#include <algorithm>

using namespace fw;

namespace vistrel::listview {

// Serves the column members that need painting: colour, hot tracking, indents and caption lines
// come from the column's paint info, with fixed defaults when it has none. A column's view object
// is created on demand by ColumnView, and hit tests, painting and selection hits are passed on to
// it. Width fitting measures every item's caption on the paint host's scratch canvas and sets the
// width inside one groups update. MakeColumnVisible only moves the horizontal scroll offset.
void TLqModelPainting::FreeView(TLqViewColumn* view)
{
    delete view;
}

// The caller must pass column paint info; the cast does not check the type.
TLqPaintInfoColumn* TLqModelPainting::ColumnPaintInfo(TLqPaintInfoBasic* info)
{
    return static_cast<TLqPaintInfoColumn*>(info);
}

TLqPaintInfoBasic* TLqModelPainting::DefaultColumnPaintInfo(TCustomLqListview* listview)
{
    ILqModelHost* host = LqModelHost(listview);
    return host != nullptr ? host->GetPaintInfoColumn() : nullptr;
}

TColor TLqModelPainting::ColumnColor(const TLqColumn* column)
{
    const TLqPaintInfoColumn* info = column->PaintInfo();
    // A column without paint info reports the button-face colour.
    return info != nullptr ? info->Color() : clBtnFace;
}

void TLqModelPainting::SetColumnColor(TLqColumn* column, TColor value)
{
    // Setting the same colour again is skipped, so an unchanged value does not reach the paint
    // info's setter.
    if (TLqPaintInfoColumn* info = column->PaintInfo(); info != nullptr && value != info->Color())
        info->SetColor(value);
}

TLqViewColumnClass TLqModelPainting::DefaultColumnViewClass()
{
    return LqDefaultColumnViewClass();
}

TLqViewColumn* TLqModelPainting::ColumnView(TLqColumn* column, TLqViewColumnClass wanted,
                                            TLqViewPtr<TLqViewColumn>& view)
{
    // A view of another class is dropped and rebuilt, so changing the wanted class replaces the
    // view on the next call; an existing view of the right class is reused.
    if (view && view->ClassType() != wanted)
        view.reset();
    if (!view) {
        view.reset(wanted->create(column->OwnerListview()).release());
        view->SetClassType(wanted);
    }
    return view.get();
}

bool TLqModelPainting::ColumnHotTrack(const TLqColumn* column)
{
    return column->PaintInfo() != nullptr && column->PaintInfo()->HotTrack();
}

bool TLqModelPainting::ColumnHitTestAt(TLqColumn* column, TPoint viewport_point,
                                       TLqColumnHitTestInfoSet& hit_info)
{
    // Cleared first, so no earlier result carries over; each part is tested on its own, and a
    // point can hit several at once.
    hit_info = TLqColumnHitTestInfoSet{};
    TLqRectArrayObject rects;
    column->View()->ItemRectArray(column, rects);
    TRect text = rects.IconRect;
    if (const TLqPaintInfoColumn* info = column->PaintInfo())
        text.Right += info->CaptionIndent();
    if (LqContains(text, viewport_point))
        hit_info.Include(ectOnText);
    if (LqContains(rects.IconRect, viewport_point))
        hit_info.Include(ectOnIcon);
    if (LqContains(rects.CheckRect, viewport_point))
        hit_info.Include(ectOnCheckbox);
    if (LqContains(rects.LabelRect, viewport_point))
        hit_info.Include(ectOnLabel);
    return !hit_info.Empty();
}

void TLqModelPainting::PaintColumn(TLqColumn* column, TCanvas* canvas, TLqHeaderType header_type)
{
    column->View()->Paint(column, canvas, header_type);
}

void TLqModelPainting::AutoSizeColumnToFit(TLqColumn* column)
{
    ILqPaintHost* host = LqPaintHost(column->OwnerListview());
    TCanvas* canvas = host != nullptr ? host->ScratchCanvas() : nullptr;
    const TLqPaintInfoColumn* info = column->PaintInfo();
    // Without a scratch canvas or paint info the width is left unchanged.
    if (canvas == nullptr || info == nullptr)
        return;
    const int index = column->Index();
    int widest = 0;
    TLqGroups* groups = column->ModelHost()->Groups();
    for (int g = 0; g < groups->Count(); ++g) {
        TLqGroup* group = groups->Groups(g);
        for (int i = 0; i < group->ItemCount(); ++i) {
            TLqItem* item = group->Item(i);
            TLqViewItem* view = item->View();
            view->LoadTextFont(item, index, canvas, false);
            // Each width is the caption width plus 8, plus the image indent and width when there
            // is an image, the state image width and the check box with its indent. For example,
            // caption 60, image 16 with indent 2, no state image and no check box give 68 + 18 =
            // 86. The widest item across all groups becomes the width.
            int width = canvas->TextWidth(item->GetCaptions(index)) + 8;
            int image_w = 0;
            int image_h = 0;
            view->GetImageSize(item, column, image_w, image_h, eikNormal);
            if (image_w > 0)
                width += info->ImageIndent() + image_w;
            int state_w = 0;
            int state_h = 0;
            view->GetImageSize(item, column, state_w, state_h, eikState);
            if (state_w > 0)
                width += state_w;
            if (info->CheckType() != ectNone)
                width += item_view::CheckBoxBounds(info->CheckSize()).Width() + info->CheckIndent();
            widest = std::max(widest, width);
        }
    }
    groups->BeginUpdate(false);
    // The destructor ends the update even when SetWidth or Rebuild throws; noexcept(false) lets an
    // exception from EndUpdate pass out.
    struct EndUpdate {
        TLqGroups* groups;
        ~EndUpdate() noexcept(false) { groups->EndUpdate(true); }
    } end_update{groups};
    column->SetWidth(widest);
    // With full-row select the rows span the columns, so the groups are rebuilt to follow the new
    // width.
    if (host->SelectionAppearance()->FullRowSelect())
        groups->Rebuild(true);
}

void TLqModelPainting::MakeColumnVisible(TLqColumn* column, TLqMakeVisiblePos position)
{
    ILqPaintHost* host = LqPaintHost(column->OwnerListview());
    if (host == nullptr || !column->Visible())
        return;
    const TRect bounds = column->ViewRect();
    const TRect view = host->ClientInViewportCoords();
    const int view_width = view.Width();
    // A column already wholly inside the client area causes no scrolling.
    if (bounds.Left >= view.Left && bounds.Right <= view.Right)
        return;
    TLqScrollbarManager* bars = host->Scrollbars();
    switch (position) {
    case emvTop:
    case emvAuto:
        // A column cut on the left is left as it is.
        if (bounds.Left > view.Left)
            bars->SetOffsetX(bounds.Left);
        return;
    case emvMiddle:
        if (column->Width() < view_width)
            bars->SetOffsetX(bounds.Left - (view_width - column->Width()) / 2);
        return;
    case emvBottom:
        // Puts the right edge at the view's right edge: right 600 and view width 300 give 300.
        bars->SetOffsetX(bounds.Right - view_width);
        return;
    }
}

bool TLqModelPainting::ColumnEditAreaHitPt(TLqColumn* column, TPoint viewport_point)
{
    return column->View()->EditAreaHitPt(column, viewport_point);
}

bool TLqModelPainting::ColumnSelectionHit(TLqColumn* column, const TRect& rect,
                                          TLqSelectHitType type)
{
    return column->View()->SelectionHit(column, rect, type);
}

bool TLqModelPainting::ColumnSelectionHitPt(TLqColumn* column, TPoint viewport_point,
                                            TLqSelectHitType type)
{
    return column->View()->SelectionHitPt(column, viewport_point, type);
}

int TLqModelPainting::ColumnCaptionLines(const TLqColumn* column)
{
    // One line when there is no paint info.
    return column->PaintInfo() != nullptr ? column->PaintInfo()->CaptionLines() : 1;
}

void TLqModelPainting::SetColumnCaptionLines(TLqColumn* column, int value)
{
    if (column->PaintInfo() != nullptr)
        column->PaintInfo()->SetCaptionLines(value);
}

}
