// Painting's side of the groups' members that ask their views and paint information
// (ILqModelPainting): the view of a group and its class, whether it may expand, its
// margins, hit tests and the stored groups' detail count.
#include "listview/painting/model_painting.h"

#include "listview/layout/rect_array.h"
#include "listview/model/groups.h"
#include "listview/painting/group_view.h"
#include "listview/painting/paint_host.h"
#include "listview/painting/paint_info.h"

using namespace fw;

namespace vistrel::listview {

void TLqModelPainting::FreeView(TLqViewGroup* view)
{
    // Owns and destroys the view, which is expected to come from a class's create function.
    delete view;
}

TLqPaintInfoGroup* TLqModelPainting::GroupPaintInfo(TLqPaintInfoBasic* info)
{
    // An unchecked downcast: the caller must pass paint information that really is a group's.
    return static_cast<TLqPaintInfoGroup*>(info);
}

TLqPaintInfoBasic* TLqModelPainting::DefaultGroupPaintInfo(TCustomLqListview* listview)
{
    ILqPaintHost* host = LqPaintHost(listview);
    return host != nullptr ? host->GetPaintInfoGroup() : nullptr;
}

TLqViewGroupClass TLqModelPainting::DefaultGroupViewClass()
{
    return LqDefaultGroupViewClass();
}

TLqViewGroup* TLqModelPainting::GroupView(TLqGroup* group, TLqViewGroupClass wanted,
                                          TLqViewPtr<TLqViewGroup>& view)
{
    // A cached view of another class is dropped and rebuilt, while a view of the wanted class is
    // kept as it is.
    if (view && view->ClassType() != wanted)
        view.reset();
    if (!view) {
        // create returns a unique_ptr whose ownership passes to the cached pointer.
        view.reset(wanted->create(group).release());
        // Stamped so that the next call's class comparison finds this view current.
        view->SetClassType(wanted);
    }
    return view.get();
}

bool TLqModelPainting::GroupExpandable(const TLqGroup* group)
{
    return group->PaintInfo()->Expandable();
}

namespace {

TLqMargin* margin_of(const TLqGroup* group, TLqGroupMarginEdge edge)
{
    TLqPaintInfoGroup* info = group->PaintInfo();
    switch (edge) {
    case egmeTop:
        return info->MarginTop();
    case egmeBottom:
        return info->MarginBottom();
    case egmeLeft:
        return info->MarginLeft();
    case egmeRight:
        return info->MarginRight();
    // Background and foreground have no margin object, so their size is 0 and they count as not
    // shown.
    case egmeBackground:
    case egmeForeground:
        break;
    }
    return nullptr;
}

}

int TLqModelPainting::GroupMarginSize(const TLqGroup* group, TLqGroupMarginEdge edge)
{
    TLqMargin* margin = margin_of(group, edge);
    return margin != nullptr ? margin->RuntimeSize() : 0;
}

bool TLqModelPainting::GroupMarginShown(const TLqGroup* group, TLqGroupMarginEdge edge)
{
    TLqMargin* margin = margin_of(group, edge);
    // Shown only when the margin exists, is visible, the group has an owning listview and the host
    // enables group margins.
    return margin != nullptr && margin->Visible() && group->OwnerListview() != nullptr &&
           LqPaintHost(group->OwnerListview())->ShowGroupMargins();
}

bool TLqModelPainting::GroupHitTestAt(TLqGroup* group, TPoint viewport_point,
                                      TLqGroupHitTestInfoSet& hit_info)
{
    // Cleared first, so a point outside every margin returns an empty set and false.
    hit_info = TLqGroupHitTestInfoSet{};
    // Checked in this order, and only the first margin containing the point is tested further.
    const struct {
        TRect rect;
        TLqGroupHitTestInfo flag;
        TLqGroupMarginEdge edge;
    } margins[] = {
        {group->BoundsRectTopMargin(), egtOnHeader, egmeTop},
        {group->BoundsRectBottomMargin(), egtOnFooter, egmeBottom},
        {group->BoundsRectLeftMargin(), egtOnLeftMargin, egmeLeft},
        {group->BoundsRectRightMargin(), egtOnRightMargin, egmeRight},
    };
    for (const auto& margin : margins) {
        if (!LqContains(margin.rect, viewport_point))
            continue;
        hit_info.Include(margin.flag);
        TLqRectArrayObject rects;
        group->View()->GroupRectArray(group, margin.edge, margin.rect, rects);
        TRect icon = rects.IconRect;
        // The icon is widened by the caption indent, so the gap between icon and caption still
        // counts as the icon.
        if (ILqPaintHost* host = LqPaintHost(group->OwnerListview()))
            icon.Right += host->GetPaintInfoGroup()->CaptionIndent();
        // In priority order; only the first part containing the point is added, so a point on both
        // icon and label reports just the icon.
        const std::pair<const TRect*, TLqGroupHitTestInfo> parts[] = {
            {&icon, egtOnIcon},
            {&rects.TextRect, egtOnText},
            {&rects.LabelRect, egtOnLabel},
            {&rects.ExpandButtonRect, egtOnExpandButton},
            {&rects.BandRect, egtOnBand},
            {&rects.CheckRect, egtOnCheckbox},
        };
        for (const auto& [rect, flag] : parts)
            if (LqContains(*rect, viewport_point)) {
                hit_info.Include(flag);
                break;
            }
        break;
    }
    return !hit_info.Empty();
}

bool TLqModelPainting::GroupEditAreaHitPt(TLqGroup* group, TPoint viewport_point)
{
    return group->View()->EditAreaHitPt(group, viewport_point);
}

bool TLqModelPainting::GroupSelectionHit(TLqGroup* group, const TRect& rect, TLqSelectHitType type)
{
    return group->View()->SelectionHit(group, rect, type);
}

bool TLqModelPainting::GroupSelectionHitPt(TLqGroup* group, TPoint viewport_point,
                                           TLqSelectHitType type)
{
    return group->View()->SelectionHitPt(group, viewport_point, type);
}

int TLqModelPainting::GroupCaptionLines(TCustomLqListview* listview)
{
    ILqPaintHost* host = LqPaintHost(listview);
    // 0 when the listview has no host.
    return host != nullptr ? host->GetPaintInfoGroup()->CaptionLines() : 0;
}

void TLqModelPainting::SetGroupCaptionLines(TCustomLqListview* listview, int value)
{
    if (ILqPaintHost* host = LqPaintHost(listview))
        host->GetPaintInfoGroup()->SetCaptionLines(value);
}

}
