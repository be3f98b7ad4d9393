// The members of columns that ask their views, paint information and the views of the
// items: the view of a column and its class, the colour, the width (which lays out the
// header and the report view), hit tests, hover, painting, fitting the width to the
// captions, scrolling into view and the stored columns' detail count. Defined with the
// views, which the model does not include; the rest of the columns is in
// model/columns.cpp.
#include "listview/model/columns.h"

#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/painting/column_view.h"
#include "listview/painting/item_view.h"
#include "listview/painting/item_view_support.h"
#include "listview/painting/paint_host.h"
#include "listview/painting/selection_appearance.h"
#include "listview/painting/paint_info.h"

#include <algorithm>

using namespace fw;

namespace vistrel::listview {

void TLqViewDeleter::operator()(TLqViewColumn* view) const
{
    delete view;
}

TLqPaintInfoColumn* TLqColumn::PaintInfo() const
{
    return static_cast<TLqPaintInfoColumn*>(PaintInfoBasic());
}

TColor TLqColumn::Color() const
{
    const TLqPaintInfoColumn* info = PaintInfo();
    return info != nullptr ? info->Color() : clBtnFace;
}

void TLqColumn::SetColor(TColor value)
{
    if (TLqPaintInfoColumn* info = PaintInfo(); info != nullptr && value != info->Color())
        info->SetColor(value);
}

void TLqColumn::SetWidth(int value)
{
    value = std::max(value, 0);
    if (value == m_width)
        return;
    m_width = value;
    ILqColumnHeader* header = header_band();
    if (header == nullptr)
        return;
    header->Rebuild(false);
    ILqPaintHost* host = LqPaintHost(OwnerListview());
    if (host != nullptr && host->View() == elsReport) {
        TRect view = host->Scrollbars()->ViewRect();
        view.Right = header->ViewRect().Right;
        host->Scrollbars()->SetViewRect(view, true);
    }
}

TLqViewColumnClass TLqColumn::GetDefaultViewClass()
{
    return LqDefaultColumnViewClass();
}

TLqViewColumnClass TLqColumn::ViewClass()
{
    TLqViewColumnClass view = nullptr;
    if (ILqModelHost* host = ModelHost())
        host->DoColumnCustomView(this, view);
    return view != nullptr ? view : GetDefaultViewClass();
}

TLqViewColumn* TLqColumn::View()
{
    const TLqViewColumnClass wanted = ViewClass();
    if (m_view && m_view->ClassType() != wanted)
        m_view.reset();
    if (!m_view) {
        m_view.reset(wanted->create(OwnerListview()).release());
        m_view->SetClassType(wanted);
    }
    return m_view.get();
}

bool TLqColumn::HitTestAt(TPoint viewport_point, TLqColumnHitTestInfoSet& hit_info)
{
    hit_info = TLqColumnHitTestInfoSet{};
    TLqRectArrayObject rects;
    View()->ItemRectArray(this, rects);
    TRect text = rects.IconRect;
    if (const TLqPaintInfoColumn* info = PaintInfo())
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

bool TLqColumn::PaintMouseHovering() const
{
    ILqModelHost* host = ModelHost();
    const ILqColumnHeader* header = header_band();
    return host != nullptr && header != nullptr && header->HotTrackedColumn() == this &&
           PaintInfo() != nullptr && PaintInfo()->HotTrack() && !host->DragsUnderWay();
}

void TLqColumn::Paint(TCanvas* canvas, TLqHeaderType header_type)
{
    View()->Paint(this, canvas, header_type);
}

void TLqColumn::AutoSizeToFit()
{
    ILqPaintHost* host = LqPaintHost(OwnerListview());
    TCanvas* canvas = host != nullptr ? host->ScratchCanvas() : nullptr;
    const TLqPaintInfoColumn* info = PaintInfo();
    if (canvas == nullptr || info == nullptr)
        return;
    const int index = Index();
    int widest = 0;
    TLqGroups* groups = ModelHost()->Groups();
    for (int g = 0; g < groups->Count(); ++g) {
        TLqGroup* group = groups->Groups(g);
        for (int i = 0; i < group->ItemCount(); ++i) {
            TLqItem* item = group->Item(i);
            TLqViewItem* view = item->View();
            view->LoadTextFont(item, index, canvas, false);
            int width = canvas->TextWidth(item->GetCaptions(index)) + 8;
            int image_w = 0;
            int image_h = 0;
            view->GetImageSize(item, this, image_w, image_h, eikNormal);
            if (image_w > 0)
                width += info->ImageIndent() + image_w;
            int state_w = 0;
            int state_h = 0;
            view->GetImageSize(item, this, state_w, state_h, eikState);
            if (state_w > 0)
                width += state_w;
            if (info->CheckType() != ectNone)
                width += item_view::CheckBoxBounds(info->CheckSize()).Width() + info->CheckIndent();
            widest = std::max(widest, width);
        }
    }
    groups->BeginUpdate(false);
    struct EndUpdate {
        TLqGroups* groups;
        ~EndUpdate() noexcept(false) { groups->EndUpdate(true); }
    } end_update{groups};
    SetWidth(widest);
    if (host->SelectionAppearance()->FullRowSelect())
        groups->Rebuild(true);
}

void TLqColumn::MakeVisible(TLqMakeVisiblePos position)
{
    ILqPaintHost* host = LqPaintHost(OwnerListview());
    if (host == nullptr || !Visible())
        return;
    const TRect bounds = ViewRect();
    const TRect view = host->ClientInViewportCoords();
    const int view_width = view.Width();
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
        if (m_width < view_width)
            bars->SetOffsetX(bounds.Left - (view_width - m_width) / 2);
        return;
    case emvBottom:
        bars->SetOffsetX(bounds.Right - view_width);
        return;
    }
}

TLqPaintInfoBasic* TLqColumn::GetDefaultPaintInfo() const
{
    ILqModelHost* host = ModelHost();
    return host != nullptr ? host->GetPaintInfoColumn() : nullptr;
}

bool TLqColumn::EditAreaHitPt(TPoint viewport_point)
{
    return View()->EditAreaHitPt(this, viewport_point);
}

bool TLqColumn::SelectionHit(const TRect& rect, TLqSelectHitType type)
{
    return View()->SelectionHit(this, rect, type);
}

bool TLqColumn::SelectionHitPt(TPoint viewport_point, TLqSelectHitType type)
{
    return View()->SelectionHitPt(this, viewport_point, type);
}

int TLqColumnStored::DetailCount() const
{
    return PaintInfo() != nullptr ? PaintInfo()->CaptionLines() : 1;
}

void TLqColumnStored::SetDetailCount(int value)
{
    if (PaintInfo() != nullptr)
        PaintInfo()->SetCaptionLines(value);
}

}
