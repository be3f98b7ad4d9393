#include "listview/model/columns.h"

#include "listview/accessibility/accessible.h"
#include "listview/control/header.h"
#include "listview/control/listview.h"
#include "listview/control/managers.h"
#include "listview/input/selection.h"
#include "listview/model/data_interfaces.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/model/sorting.h"
#include "listview/model/stream_io.h"
#include "listview/painting/column_view.h"
#include "listview/painting/item_view.h"
#include "listview/painting/item_view_support.h"

#include <algorithm>

using namespace fw;

namespace vistrel::listview {

namespace {

constexpr int kColumnStreamVersion = 6;

[[noreturn]] void refuse_record()
{
    throw EReadError(QStringLiteral("Stream read error"));
}

// An enumeration's byte, refused unless it names one of the count values.
template <typename E>
E read_enum(TStream* S, int count)
{
    const uint8_t value = stream_io::ReadByte(S);
    if (value >= count)
        refuse_record();
    return static_cast<E>(value);
}

bool read_bool(TStream* S)
{
    return stream_io::ReadByte(S) != 0;
}

}

// ---- TLqColumn ----------------------------------------------------------------------------------

TLqColumn::TLqColumn(TLqCollection* collection)
    : TLqCollectionItem(collection),
      m_drop_down_button(std::make_unique<TLqColumnDropDownButton>(this)),
      m_position(collection != nullptr ? collection->Count() : 0)
{
    LqAccessibleObjectMade(this);
}

void TLqColumn::BeforeDestruction()
{
    if (TCustomLqListview* owner = OwnerListview(); owner && owner->EditManager())
        owner->EditManager()->ColumnFreeing(this);
    TLqCollectionItem::BeforeDestruction();
}

TLqColumn::~TLqColumn()
{
    MarkDestroying();
    // Only fields are cleared here: nothing is repainted or told while the column is
    // half gone. The collection took its focus and selection away before.
    if (TCustomLqListview* owner = OwnerListview()) {
        if (TLqSelectionManager* selection = owner->Selection())
            selection->ForgetColumn(this);
        if (TLqCheckManager* checks = owner->CheckManager();
            checks != nullptr && checks->PendingObject() == this)
            checks->SetPendingObject(nullptr);
    }
    if (TLqHeader* header = OwnerHeader())
        header->ForgetColumn(this);
    m_drop_down_button.reset();
    m_view.reset();
}

TLqColumns* TLqColumn::OwnerColumns() const
{
    return static_cast<TLqColumns*>(Collection());
}

TLqHeader* TLqColumn::OwnerHeader() const
{
    return OwnerColumns() != nullptr ? OwnerColumns()->OwnerHeader() : nullptr;
}

void TLqColumn::SetAlignment(TAlignment value)
{
    if (value == m_alignment)
        return;
    m_alignment = value;
    Invalidate(false);
}

void TLqColumn::SetBkGndColor(TColor value)
{
    if (value == m_bk_gnd_color)
        return;
    m_bk_gnd_color = value;
    if (OwnerListview() != nullptr)
        OwnerListview()->SafeInvalidateRect(nullptr, false);
}

void TLqColumn::SetClicking(bool value)
{
    set_bit(esosClicking, value);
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

void TLqColumn::SetPosition(int value)
{
    TLqColumns* columns = OwnerColumns();
    const int count = columns != nullptr ? columns->Count() : 0;
    value = std::clamp(value, 0, std::max(count - 1, 0));
    if (count <= 1) {
        m_position = 0;
        return;
    }
    const int old = m_position;
    if (old != value) {
        // The columns between the old and the new place move one place towards the old.
        const int low = std::min(old, value);
        const int high = std::max(old, value);
        const int step = old < value ? -1 : 1;
        for (int i = 0; i < count; ++i) {
            TLqColumn* column = columns->Items(i);
            if (column->m_position >= low && column->m_position <= high)
                column->m_position += step;
        }
        m_position = value;
    }
    columns->DoStructureChange();
}

void TLqColumn::SetSortDirection(TLqSortDirection value)
{
    if (value == m_sort_direction)
        return;
    m_sort_direction = value;
    if (TLqHeader* header = OwnerHeader())
        header->Invalidate(false);
    TCustomLqListview* owner = OwnerListview();
    if (value == esdNone || owner == nullptr)
        return;
    owner->Selection()->SetFocusedColumn(this);
    if (owner->Sort()->AutoSort() && m_auto_sort_on_click)
        owner->Sort()->SortAll(true);
}

void TLqColumn::SetWidth(int value)
{
    value = std::max(value, 0);
    if (value == m_width)
        return;
    m_width = value;
    TLqHeader* header = OwnerHeader();
    if (header == nullptr)
        return;
    header->Rebuild(false);
    TCustomLqListview* owner = OwnerListview();
    if (owner != nullptr && owner->View() == elsReport) {
        TRect view = owner->Scrollbars()->ViewRect();
        view.Right = header->ViewRect().Right;
        owner->Scrollbars()->SetViewRect(view, true);
    }
}

TLqViewColumnClass TLqColumn::GetDefaultViewClass()
{
    return LqDefaultColumnViewClass();
}

TLqViewColumnClass TLqColumn::ViewClass()
{
    TLqViewColumnClass view = nullptr;
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnCustomView(this, view);
    return view != nullptr ? view : GetDefaultViewClass();
}

TLqViewColumn* TLqColumn::View()
{
    const TLqViewColumnClass wanted = ViewClass();
    if (m_view && m_view->ClassType() != wanted)
        m_view.reset();
    if (!m_view) {
        m_view = wanted->create(OwnerListview());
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
    TCustomLqListview* owner = OwnerListview();
    const TLqHeader* header = OwnerHeader();
    return owner != nullptr && header != nullptr && header->HotTrackedColumn() == this &&
           PaintInfo() != nullptr && PaintInfo()->HotTrack() && !owner->DragManager()->Dragging() &&
           !owner->DragRect()->Dragging();
}

void TLqColumn::Paint(TCanvas* canvas, TLqHeaderType header_type)
{
    View()->Paint(this, canvas, header_type);
}

void TLqColumn::AutoSizeToFit()
{
    TCustomLqListview* owner = OwnerListview();
    TCanvas* canvas = owner != nullptr ? owner->ScratchCanvas() : nullptr;
    const TLqPaintInfoColumn* info = PaintInfo();
    if (canvas == nullptr || info == nullptr)
        return;
    const int index = Index();
    int widest = 0;
    TLqGroups* groups = owner->Groups();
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
    if (owner->Selection()->FullRowSelect())
        groups->Rebuild(true);
}

void TLqColumn::Invalidate(bool immediate_update)
{
    TCustomLqListview* owner = OwnerListview();
    const TLqHeader* header = OwnerHeader();
    if (owner == nullptr || header == nullptr || owner->UpdateCount() > 0 ||
        !owner->HandleAllocated())
        return;
    TRect band{0, 0, owner->ClientWidth(), header->Height()};
    owner->SafeInvalidateRect(&band, immediate_update);
}

void TLqColumn::MakeVisible(TLqMakeVisiblePos position)
{
    TCustomLqListview* owner = OwnerListview();
    if (owner == nullptr || !Visible())
        return;
    const TRect bounds = ViewRect();
    const TRect view = owner->ClientInViewportCoords();
    const int view_width = view.Width();
    if (bounds.Left >= view.Left && bounds.Right <= view.Right)
        return;
    TLqScrollbarManager* bars = owner->Scrollbars();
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

bool TLqColumn::CanChangeCheck(bool)
{
    bool allow = true;
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnCheckChanging(this, allow);
    return allow;
}

bool TLqColumn::CanChangeEnable(bool)
{
    bool allow = true;
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnEnableChanging(this, allow);
    return allow;
}

bool TLqColumn::CanChangeFocus(bool)
{
    bool allow = true;
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnFocusChanging(this, allow);
    return allow;
}

bool TLqColumn::CanChangeSelection(bool)
{
    bool allow = true;
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnSelectionChanging(this, allow);
    return allow;
}

bool TLqColumn::CanChangeVisibility(bool)
{
    bool allow = true;
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnVisibilityChanging(this, allow);
    return allow;
}

TLqPaintInfoBasic* TLqColumn::GetDefaultPaintInfo() const
{
    TCustomLqListview* owner = OwnerListview();
    return owner != nullptr ? owner->GetPaintInfoColumn() : nullptr;
}

TCustomImageList* TLqColumn::GetDefaultImageList(TLqImageSize) const
{
    return OwnerHeader() != nullptr ? OwnerHeader()->Images() : nullptr;
}

void TLqColumn::Freeing()
{
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnFreeing(this);
}

void TLqColumn::GainingCheck()
{
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnCheckChanged(this);
}

void TLqColumn::LosingCheck()
{
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnCheckChanged(this);
}

void TLqColumn::GainingEnable()
{
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnEnableChanged(this);
}

void TLqColumn::LosingEnable()
{
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnEnableChanged(this);
}

void TLqColumn::GainingFocus()
{
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnFocusChanged(this);
}

void TLqColumn::LosingFocus()
{
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnFocusChanged(this);
}

void TLqColumn::GainingGhosted()
{
    Invalidate(false);
}

void TLqColumn::LosingGhosted()
{
    Invalidate(false);
}

void TLqColumn::GainingSelection()
{
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnSelectionChanged(this);
}

void TLqColumn::LosingSelection()
{
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnSelectionChanged(this);
}

namespace {

// The event inside an update of the control, whose end lays the header out again.
void visibility_changed(TLqColumn* column)
{
    TCustomLqListview* owner = column->OwnerListview();
    if (owner == nullptr)
        return;
    owner->BeginUpdate();
    struct EndUpdate {
        TCustomLqListview* owner;
        ~EndUpdate() noexcept(false) { owner->EndUpdate(true); }
    } end_update{owner};
    owner->DoColumnVisibilityChanged(column);
}

}

void TLqColumn::GainingVisibility()
{
    visibility_changed(this);
}

void TLqColumn::LosingVisibility()
{
    visibility_changed(this);
}

void TLqColumn::Initialize()
{
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnInitialize(this);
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

TCustomImageList* TLqColumn::GetImageList(int, TLqImageSize size)
{
    return GetDefaultImageList(size);
}

void TLqColumn::ImageDraw(int, TCanvas* canvas, const TLqRectArrayObject& rects,
                          TLqAlphaBlender* blender)
{
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnImageDraw(this, canvas, rects, blender);
}

void TLqColumn::ImageDrawGetSize(int, int& width, int& height)
{
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnImageGetSize(this, width, height);
}

void TLqColumn::ImageDrawIsCustom(int, bool& is_custom)
{
    is_custom = false;
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnImageDrawIsCustom(this, is_custom);
}

void TLqColumn::LoadFromStream(TStream* S, int& version)
{
    TLqCollectionItem::LoadFromStream(S, version);
    // The fields of every version: five flags, the place, two enumerations, a flag and
    // the width; then the sort flag from version 2 and eight bytes from version 6.
    int64_t record = 1 + 1 + 1 + 1 + 4 + 1 + 1 + 1 + 4;
    if (version > 1)
        record += 1;
    if (version > 5)
        record += 4 + 5;
    if (stream_io::BytesLeft(S) < record)
        refuse_record();
    m_alignment = read_enum<TAlignment>(S, 3);
    m_auto_size_on_dbl_clk = read_bool(S);
    if (version > 1)
        m_auto_sort_on_click = read_bool(S);
    m_auto_spring = read_bool(S);
    m_auto_toggle_sort_glyph = read_bool(S);
    // The header's rebuild closes gaps between places; a negative one would come first.
    m_position = std::max(stream_io::ReadInt32(S), 0);
    m_sort_direction = read_enum<TLqSortDirection>(S, 3);
    m_style = read_enum<TLqHeaderButtonStyle>(S, 4);
    m_clickable = read_bool(S);
    m_width = std::max(stream_io::ReadInt32(S), 0);
    if (version > 5) {
        m_bk_gnd_color = static_cast<TColor>(stream_io::ReadInt32(S));
        TLqColumnDropDownButton* button = m_drop_down_button.get();
        button->SetAlwaysShow(read_bool(S));
        button->SetEnabled(read_bool(S));
        button->SetAlwaysShow(read_bool(S));
        const uint8_t bits = stream_io::ReadByte(S);
        TLqColumnDropDownButtonStates state;
        for (const TLqColumnDropDownButtonState member : {cdbsHovering, cdbsDown, cdbsClickPending})
            if ((bits & (1u << member)) != 0)
                state.Include(member);
        button->SetState(state);
        button->SetVisible(read_bool(S));
    }
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnLoadFromStream(this, S, version);
}

void TLqColumn::SaveToStream(TStream* S, int)
{
    TLqCollectionItem::SaveToStream(S, kColumnStreamVersion);
    stream_io::WriteByte(S, static_cast<uint8_t>(m_alignment));
    stream_io::WriteByte(S, m_auto_size_on_dbl_clk ? 1 : 0);
    stream_io::WriteByte(S, m_auto_sort_on_click ? 1 : 0);
    stream_io::WriteByte(S, m_auto_spring ? 1 : 0);
    stream_io::WriteByte(S, m_auto_toggle_sort_glyph ? 1 : 0);
    stream_io::WriteInt32(S, m_position);
    stream_io::WriteByte(S, static_cast<uint8_t>(m_sort_direction));
    stream_io::WriteByte(S, static_cast<uint8_t>(m_style));
    stream_io::WriteByte(S, m_clickable ? 1 : 0);
    stream_io::WriteInt32(S, m_width);
    stream_io::WriteInt32(S, static_cast<int32_t>(m_bk_gnd_color));
    const TLqColumnDropDownButton* button = m_drop_down_button.get();
    stream_io::WriteByte(S, button->AlwaysShow() ? 1 : 0);
    stream_io::WriteByte(S, button->Enabled() ? 1 : 0);
    stream_io::WriteByte(S, button->AlwaysShow() ? 1 : 0);
    uint8_t bits = 0;
    for (const TLqColumnDropDownButtonState member : {cdbsHovering, cdbsDown, cdbsClickPending})
        if (button->State().Contains(member))
            bits |= static_cast<uint8_t>(1u << member);
    stream_io::WriteByte(S, bits);
    stream_io::WriteByte(S, button->Visible() ? 1 : 0);
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnSaveToStream(this, S, kColumnStreamVersion);
}

// ---- Stored, virtual and interfaced columns ----------------------------------------------------

TLqColumnStored::TLqColumnStored(TLqCollection* collection) : TLqStoredData(collection)
{
}

TLqColumnStored::~TLqColumnStored()
{
    base_destruction();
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

TLqColumnVirtual::TLqColumnVirtual(TLqCollection* collection) : TLqColumn(collection)
{
}

TLqColumnVirtual::~TLqColumnVirtual()
{
    base_destruction();
}

QString TLqColumnVirtual::GetCaptions(int line) const
{
    QString caption;
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnGetCaption(const_cast<TLqColumnVirtual*>(this), line, caption);
    return caption;
}

void TLqColumnVirtual::SetCaptions(int, const QString& value)
{
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnSetCaption(this, value);
    Invalidate(false);
}

TCustomImageList* TLqColumnVirtual::GetImageList(int, TLqImageSize size)
{
    TCustomImageList* list = nullptr;
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnGetImageList(this, list);
    return list != nullptr ? list : GetDefaultImageList(size);
}

int TLqColumnVirtual::DetailCount() const
{
    int count = 0;
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnGetDetailCount(const_cast<TLqColumnVirtual*>(this), count);
    return count;
}

void TLqColumnVirtual::SetDetailCount(int)
{
    Invalidate(false);
}

int TLqColumnVirtual::GetDetails(int line) const
{
    int detail = 0;
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnGetDetail(const_cast<TLqColumnVirtual*>(this), line, detail);
    return detail;
}

void TLqColumnVirtual::SetDetails(int line, int value)
{
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnSetDetail(this, line, value);
    Invalidate(false);
}

int TLqColumnVirtual::image_index(int, TLqImageKind kind) const
{
    int index = -1;
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnGetImageIndex(const_cast<TLqColumnVirtual*>(this), kind, index);
    return index;
}

void TLqColumnVirtual::set_image_index(int, TLqImageKind kind, int value)
{
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnSetImageIndex(this, kind, value);
    Invalidate(false);
}

TLqColumnInterfaced::TLqColumnInterfaced(TLqCollection* collection) : TLqInterfacedData(collection)
{
}

TLqColumnInterfaced::~TLqColumnInterfaced()
{
    base_destruction();
}

void TLqColumnInterfaced::SetCaptions(int line, const QString& value)
{
    if (auto captions = Supports<ILqDataCaptionsWrite>(DataInf().get()))
        captions->SetCaption(line, QVariant(value));
    Invalidate(false);
}

int TLqColumnInterfaced::DetailCount() const
{
    if (auto details = Supports<ILqDataDetails>(DataInf().get()))
        return details->GetDetailCount();
    return 0;
}

void TLqColumnInterfaced::SetDetailCount(int value)
{
    if (auto details = Supports<ILqDataDetailsWrite>(DataInf().get()))
        details->SetDetailCount(value);
    Invalidate(false);
}

void TLqColumnInterfaced::SetDetails(int line, int value)
{
    if (auto details = Supports<ILqDataDetailsWrite>(DataInf().get()))
        details->SetDetail(line, value);
    Invalidate(false);
}

void TLqColumnInterfaced::set_image_index(int line, TLqImageKind kind, int value)
{
    write_image_index(line, kind, value);
    Invalidate(false);
}

// ---- TLqColumns ---------------------------------------------------------------------------------

TLqColumns::TLqColumns(TCustomLqListview* owner, TLqHeader* header)
    : TLqTypedCollection(owner), m_header(header)
{
}

TLqColumns::~TLqColumns()
{
    TLqCollection::Clear(true);
}

TLqColumn* TLqColumns::with_header_color(TLqColumn* column)
{
    if (column != nullptr && m_header != nullptr)
        column->SetColor(m_header->Color());
    return column;
}

TLqColumn* TLqColumns::Add(TObject* data)
{
    return with_header_color(TLqTypedCollection::Add(data));
}

TLqColumn* TLqColumns::AddCustom(TLqCollectionItemClass custom_class, TObject* data)
{
    return with_header_color(TLqTypedCollection::AddCustom(custom_class, data));
}

TLqColumn* TLqColumns::AddInterfaced(const TInterfacePtr<IUnknown>& data_inf, TObject* data)
{
    return with_header_color(TLqTypedCollection::AddInterfaced(data_inf, data));
}

TLqColumn* TLqColumns::AddVirtual(TObject* data)
{
    return with_header_color(TLqTypedCollection::AddVirtual(data));
}

TLqColumn* TLqColumns::ColumnByPoint(TPoint viewport_point) const
{
    for (int i = 0; i < Count(); ++i)
        if (LqContains(Items(i)->ViewRect(), viewport_point))
            return Items(i);
    return nullptr;
}

void TLqColumns::Clear(bool free_items)
{
    TLqCollection::Clear(free_items);
    if (m_header != nullptr)
        m_header->Positions()->Clear();
    VisibleList().Clear();
}

void TLqColumns::DoStructureChange()
{
    if (m_header != nullptr)
        m_header->Rebuild(false);
    TCustomLqListview* owner = OwnerListview();
    if (owner == nullptr)
        return;
    if (owner->UpdateCount() > 0) {
        owner->IncludeState(ebcsColumnStructureUpdatePending);
        return;
    }
    owner->DoColumnStructureChange();
    owner->SafeInvalidateRect(nullptr, false);
}

}
