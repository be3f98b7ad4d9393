/*
 * Implements the list view's columns. TLqColumn forwards its state changes, vetoes and image
 * requests to the owning list view's Do hooks, calling them only when such a list view exists, and
 * it paints and hit-tests through a view object picked by ViewClass. TLqColumnVirtual keeps no
 * captions, details or image indices of its own and asks the list view for each, while
 * TLqColumnInterfaced writes its image indices through its data. TLqColumns gives each column it
 * adds the header's colour, finds the column under a point, and frees its items when it is
 * destroyed.
 */
#include "listview/columns.h"

#include "listview/column_view.h"
#include "listview/items.h"
#include "listview/listview.h"
#include "listview/managers.h"

using namespace fw;

namespace vistrel::listview {

// ---- TLqColumn ----------------------------------------------------------------------------------

TLqColumn::TLqColumn(TLqCollection* collection)
    : TLqCollectionItem(collection),
      m_drop_down_button(std::make_unique<TLqColumnDropDownButton>(this)),
      m_position(collection != nullptr ? collection->Count() : 0)
{
}

// The button is freed before base_destruction, and the view only after it, so the view is still
// held while base_destruction runs.
TLqColumn::~TLqColumn()
{
    m_drop_down_button.reset();
    base_destruction();
    m_view.reset();
}

TLqColumns* TLqColumn::OwnerColumns() const
{
    // static_cast takes the collection to be a TLqColumns; a column in no collection gets nullptr.
    return static_cast<TLqColumns*>(Collection());
}

TLqHeader* TLqColumn::OwnerHeader() const
{
    // nullptr when the column has no collection.
    return OwnerColumns() != nullptr ? OwnerColumns()->OwnerHeader() : nullptr;
}

void TLqColumn::SetAlignment(TAlignment value)
{
    if (value == m_alignment)
        return;
    m_alignment = value;
    // Only the header band is invalidated, through Invalidate below.
    Invalidate(false);
}

void TLqColumn::SetBkGndColor(TColor value)
{
    if (value == m_bk_gnd_color)
        return;
    m_bk_gnd_color = value;
    // Unlike the other setters, this one invalidates the whole client area (a null rect), not only
    // the header band.
    if (OwnerListview() != nullptr)
        OwnerListview()->SafeInvalidateRect(nullptr, false);
}

void TLqColumn::SetClicking(bool value)
{
    // Kept as the esosClicking bit of the column's state rather than in a field.
    set_bit(esosClicking, value);
}

TLqPaintInfoColumn* TLqColumn::PaintInfo() const
{
    return static_cast<TLqPaintInfoColumn*>(PaintInfoBasic());
}

TColor TLqColumn::Color() const
{
    return clBtnFace;
}

void TLqColumn::SetColor(TColor)
{
}

void TLqColumn::SetPosition(int value)
{
    // Position, sort direction and width only store the value here: nothing is invalidated or
    // reordered.
    m_position = value;
}

void TLqColumn::SetSortDirection(TLqSortDirection value)
{
    m_sort_direction = value;
}

void TLqColumn::SetWidth(int value)
{
    set_width_raw(value);
}

TLqViewColumnClass TLqColumn::GetDefaultViewClass()
{
    return LqDefaultColumnViewClass();
}

TLqViewColumnClass TLqColumn::ViewClass()
{
    // The list view's DoColumnCustomView hook may name a view class; when it leaves nullptr, or
    // there is no list view, GetDefaultViewClass decides.
    TLqViewColumnClass view = nullptr;
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnCustomView(this, view);
    return view != nullptr ? view : GetDefaultViewClass();
}

TLqViewColumn* TLqColumn::View()
{
    // The class is asked afresh on every call. The held view is dropped when its stamped class
    // differs, and a new one is built and stamped. Example: the hook first answers class A and
    // later nullptr; the next call frees the A view and builds the default one.
    const TLqViewColumnClass wanted = ViewClass();
    if (m_view && m_view->ClassType() != wanted)
        m_view.reset();
    if (!m_view) {
        m_view = wanted->create(OwnerListview());
        m_view->SetClassType(wanted);
    }
    return m_view.get();
}

bool TLqColumn::HitTestAt(TPoint, TLqColumnHitTestInfoSet& hit_info)
{
    // hit_info is cleared and false returned, so no part of the column is ever reported as hit.
    hit_info = TLqColumnHitTestInfoSet{};
    return false;
}

bool TLqColumn::PaintMouseHovering() const
{
    return false;
}

void TLqColumn::Paint(TCanvas* canvas, TLqHeaderType header_type)
{
    View()->Paint(this, canvas, header_type);
}

void TLqColumn::AutoSizeToFit()
{
}

void TLqColumn::Invalidate(bool immediate_update)
{
    TCustomLqListview* owner = OwnerListview();
    // No invalidation while the list view is inside an update (UpdateCount above 0) or has no
    // window.
    if (owner == nullptr || owner->UpdateCount() > 0 || !owner->HandleAllocated())
        return;
    // The header band runs from the top of the client area across its full width, as tall as the
    // header. Example: a client width of 400 and a header height of 22 give {0, 0, 400, 22}.
    TRect band{0, 0, owner->ClientWidth(), owner->Header()->Height()};
    owner->SafeInvalidateRect(&band, immediate_update);
}

void TLqColumn::MakeVisible(TLqMakeVisiblePos)
{
}

bool TLqColumn::CanChangeCheck(bool)
{
    // Each CanChange method starts from allow = true and lets the list view's hook veto; the
    // proposed value is not passed on, and without a list view the change is always allowed.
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
    // nullptr when there is no list view.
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
    // Gaining and losing a check fire the same hook, which gets only the column and no new value;
    // enable, focus, selection and visibility follow the same pattern.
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
    // Ghosting fires no hook; it only invalidates the header band.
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

void TLqColumn::GainingVisibility()
{
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnVisibilityChanged(this);
}

void TLqColumn::LosingVisibility()
{
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnVisibilityChanged(this);
}

void TLqColumn::Initialize()
{
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnInitialize(this);
}

bool TLqColumn::EditAreaHitPt(TPoint viewport_point)
{
    // Every hit test goes through View, which may first rebuild the view if the hook now names
    // another class.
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
    // Neither the index nor the size changes the answer: the header's Images list comes back, or
    // nullptr without a header.
    return GetDefaultImageList(size);
}

void TLqColumn::ImageDraw(int, TCanvas* canvas, const TLqRectArrayObject& rects,
                          TLqAlphaBlender* blender)
{
    // Drawing is left entirely to the list view's hook; without a list view nothing is drawn.
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnImageDraw(this, canvas, rects, blender);
}

void TLqColumn::ImageDrawGetSize(int, int& width, int& height)
{
    // width and height keep the caller's values unless the hook changes them.
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnImageGetSize(this, width, height);
}

void TLqColumn::ImageDrawIsCustom(int, bool& is_custom)
{
    // is_custom is reset to false first, so only the hook can set it.
    is_custom = false;
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnImageDrawIsCustom(this, is_custom);
}

void TLqColumn::LoadFromStream(TStream* S, int& version)
{
    // A column's stream record adds nothing to the collection item's, and saving matches this.
    TLqCollectionItem::LoadFromStream(S, version);
}

void TLqColumn::SaveToStream(TStream* S, int version)
{
    TLqCollectionItem::SaveToStream(S, version);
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
    // Without paint info a stored column reports one detail line; otherwise it reports the
    // CaptionLines of its paint info, which SetDetailCount writes.
    return PaintInfo() != nullptr ? PaintInfo()->CaptionLines() : 1;
}

void TLqColumnStored::SetDetailCount(int value)
{
    // Without paint info the value is dropped.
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
    // The caption comes only from the hook and is empty without a list view or an answer;
    // const_cast lets the const getter hand the hook a mutable column.
    QString caption;
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnGetCaption(const_cast<TLqColumnVirtual*>(this), line, caption);
    return caption;
}

void TLqColumnVirtual::SetCaptions(int, const QString& value)
{
    // The hook is given the value but not the line. Invalidate is called in any case and returns
    // at once when there is no list view.
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnSetCaption(this, value);
    Invalidate(false);
}

TCustomImageList* TLqColumnVirtual::GetImageList(int, TLqImageSize size)
{
    TCustomImageList* list = nullptr;
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnGetImageList(this, list);
    // The hook's list wins; when it leaves nullptr, the header's images are used.
    return list != nullptr ? list : GetDefaultImageList(size);
}

int TLqColumnVirtual::DetailCount() const
{
    // 0 comes back unless the hook sets a count.
    int count = 0;
    if (TCustomLqListview* owner = OwnerListview())
        owner->DoColumnGetDetailCount(const_cast<TLqColumnVirtual*>(this), count);
    return count;
}

void TLqColumnVirtual::SetDetailCount(int)
{
    // The count is not stored here, since DetailCount asks DoColumnGetDetailCount, so only a
    // repaint follows.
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
    // Starts at -1, which comes back unless the hook sets an index.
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

int TLqColumnInterfaced::DetailCount() const
{
    // Interfaced columns take the count from their data base rather than from paint info.
    return TLqInterfacedData::DetailCount();
}

void TLqColumnInterfaced::set_image_index(int line, TLqImageKind kind, int value)
{
    // Writes through the interfaced data, then invalidates the header band.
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
    // Destroying the collection frees every column in it.
    TLqCollection::Clear(true);
}

TLqColumn* TLqColumns::with_header_color(TLqColumn* column)
{
    // Each Add variant passes its new column through here so that it starts with the header's
    // colour; a null column or a missing header leaves it as it is.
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
    // A linear search in collection order: the first column whose ViewRect holds the viewport
    // point wins, and nullptr comes back if none does.
    for (int i = 0; i < Count(); ++i)
        if (LqContains(Items(i)->ViewRect(), viewport_point))
            return Items(i);
    return nullptr;
}

void TLqColumns::Clear(bool free_items)
{
    TLqCollection::Clear(free_items);
}

void TLqColumns::DoStructureChange()
{
    TLqCollection::DoStructureChange();
}

}
