/*
 * Implements the header's columns and their collection. Each column keeps its own display fields
 * and forwards check, focus, selection, enable, visibility, drawing and stream events to the model
 * host. It reaches the header band through its owning collection for repaints, images and
 * relayout. The virtual and interfaced variants take captions, details and image indices from host
 * events or from the data object's interfaces instead of stored fields. Moving a column ends in
 * TLqColumns::DoStructureChange, which rebuilds the header and then tells the host.
 */
#include "listview/model/columns.h"

#include "listview/model/accessible_link.h"
#include "listview/model/data_interfaces.h"
#include "listview/model/sorting.h"
#include "listview/model/stream_io.h"

#include <algorithm>

using namespace fw;

namespace vistrel::listview {

namespace {

// Every save writes this version, whatever version the caller passes; loading reads older versions
// and skips the fields they lack.
constexpr int kColumnStreamVersion = 6;

// A bad record throws EReadError rather than leaving out-of-range values in the column's fields.
[[noreturn]] void refuse_record()
{
    throw EReadError(QStringLiteral("Stream read error"));
}

// An enumeration's byte, refused unless it names one of the count values.
template <typename E>
E read_enum(TStream* S, int count)
{
    const uint8_t value = stream_io::ReadByte(S);
    // For example, TAlignment is read with a count of 3, so bytes 0 to 2 pass and a byte of 3 or
    // more throws.
    if (value >= count)
        refuse_record();
    return static_cast<E>(value);
}

bool read_bool(TStream* S)
{
    // Any non-zero byte reads as true.
    return stream_io::ReadByte(S) != 0;
}

}

// ---- TLqColumnDropDownButton -------------------------------------------------------------------

void TLqColumnDropDownButton::SetAlwaysShow(bool value)
{
    // Each of the three setters repaints the owning column's header band only on a real change, so
    // setting the same value causes no repaint.
    if (value == m_always_show)
        return;
    m_always_show = value;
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

// ---- TLqColumn ----------------------------------------------------------------------------------

TLqColumn::TLqColumn(TLqCollection* collection)
    : TLqCollectionItem(collection),
      m_drop_down_button(std::make_unique<TLqColumnDropDownButton>(this)),
      m_position(collection != nullptr ? collection->Count() : 0)
{
    // The new column's place is the collection's count at construction. The host is then told of
    // the new object so that it can attach an accessible manager.
    if (ILqModelHost* host = ModelHost())
        host->AccessibleObjectMade(this);
}

void TLqColumn::BeforeDestruction()
{
    // Any in-place edit of this column is ended before the base teardown runs, while the column is
    // still whole.
    if (ILqModelHost* host = ModelHost())
        host->EndEditOf(this);
    TLqCollectionItem::BeforeDestruction();
}

TLqColumn::~TLqColumn()
{
    MarkDestroying();
    // Only fields are cleared here: nothing is repainted or told while the column is
    // half gone. The collection took its focus and selection away before.
    if (ILqModelHost* host = ModelHost())
        host->ForgetColumn(this);
    if (ILqColumnHeader* header = header_band())
        header->ForgetColumn(this);
    m_drop_down_button.reset();
    m_view.reset();
}

TLqColumns* TLqColumn::OwnerColumns() const
{
    // The cast assumes the column sits in a TLqColumns; it gives nullptr when the column has no
    // collection.
    return static_cast<TLqColumns*>(Collection());
}

TLqHeader* TLqColumn::OwnerHeader() const
{
    return OwnerColumns() != nullptr ? OwnerColumns()->OwnerHeader() : nullptr;
}

ILqColumnHeader* TLqColumn::header_band() const
{
    return OwnerColumns() != nullptr ? OwnerColumns()->HeaderBand() : nullptr;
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
    // The host is asked to invalidate with no rectangle, unlike Invalidate, which limits the
    // repaint to the header band.
    if (ModelHost() != nullptr)
        ModelHost()->InvalidateWindowRect(nullptr, false);
}

void TLqColumn::SetClicking(bool value)
{
    set_bit(esosClicking, value);
}

void TLqColumn::SetPosition(int value)
{
    TLqColumns* columns = OwnerColumns();
    const int count = columns != nullptr ? columns->Count() : 0;
    // Out-of-range places are clamped: with 4 columns, 9 becomes 3 and -2 becomes 0. A lone
    // column, or one with no collection, keeps place 0 and skips the structure change.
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
        // Example with five columns at places 0 to 4, moving the one at 1 to 3: low is 1, high is
        // 3 and step is -1. Places 1, 2 and 3 each drop by one (the moved column briefly becomes
        // 0), then it takes 3, giving 0, 3, 1, 2, 4.
        const int step = old < value ? -1 : 1;
        for (int i = 0; i < count; ++i) {
            TLqColumn* column = columns->Items(i);
            if (column->m_position >= low && column->m_position <= high)
                column->m_position += step;
        }
        m_position = value;
    }
    // This runs even when the place is unchanged, so setting the same place still rebuilds the
    // header and notifies the host.
    columns->DoStructureChange();
}

void TLqColumn::SetSortDirection(TLqSortDirection value)
{
    if (value == m_sort_direction)
        return;
    m_sort_direction = value;
    if (ILqColumnHeader* header = header_band())
        header->Invalidate(false);
    ILqModelHost* host = ModelHost();
    // Clearing the sort only repaints the header. A real direction also focuses the column, and
    // calls SortAll when both the sorter's AutoSort and the column's auto-sort-on-click are on.
    if (value == esdNone || host == nullptr)
        return;
    host->FocusColumn(this);
    if (host->Sort()->AutoSort() && m_auto_sort_on_click)
        host->Sort()->SortAll(true);
}

void TLqColumn::Invalidate(bool immediate_update)
{
    ILqModelHost* host = ModelHost();
    const ILqColumnHeader* header = header_band();
    // Nothing is painted while the host holds updates or has no window. The band starts at the
    // client's top-left corner, spans the client width and is one header height tall. For example,
    // a 640-pixel client with a 24-pixel header gives 0,0 to 640,24.
    if (host == nullptr || header == nullptr || host->UpdatesHeld() || !host->HasWindow())
        return;
    TRect band{0, 0, host->WindowClientRect().Width(), header->Height()};
    host->InvalidateWindowRect(&band, immediate_update);
}

bool TLqColumn::CanChangeCheck(bool)
{
    // Each CanChange method starts by allowing the change and lets the host's handler veto it
    // through the flag; without a host the change is allowed.
    bool allow = true;
    if (ILqModelHost* host = ModelHost())
        host->DoColumnCheckChanging(this, allow);
    return allow;
}

bool TLqColumn::CanChangeEnable(bool)
{
    bool allow = true;
    if (ILqModelHost* host = ModelHost())
        host->DoColumnEnableChanging(this, allow);
    return allow;
}

bool TLqColumn::CanChangeFocus(bool)
{
    bool allow = true;
    if (ILqModelHost* host = ModelHost())
        host->DoColumnFocusChanging(this, allow);
    return allow;
}

bool TLqColumn::CanChangeSelection(bool)
{
    bool allow = true;
    if (ILqModelHost* host = ModelHost())
        host->DoColumnSelectionChanging(this, allow);
    return allow;
}

bool TLqColumn::CanChangeVisibility(bool)
{
    bool allow = true;
    if (ILqModelHost* host = ModelHost())
        host->DoColumnVisibilityChanging(this, allow);
    return allow;
}

TCustomImageList* TLqColumn::GetDefaultImageList(TLqImageSize) const
{
    // Columns draw from the header band's image list whatever size is asked; the result is nullptr
    // without a band.
    return header_band() != nullptr ? header_band()->Images() : nullptr;
}

void TLqColumn::Freeing()
{
    if (ILqModelHost* host = ModelHost())
        host->DoColumnFreeing(this);
}

void TLqColumn::GainingCheck()
{
    // Gaining and losing raise the same host event, so the handler has to read the new state from
    // the column.
    if (ILqModelHost* host = ModelHost())
        host->DoColumnCheckChanged(this);
}

void TLqColumn::LosingCheck()
{
    if (ILqModelHost* host = ModelHost())
        host->DoColumnCheckChanged(this);
}

void TLqColumn::GainingEnable()
{
    if (ILqModelHost* host = ModelHost())
        host->DoColumnEnableChanged(this);
}

void TLqColumn::LosingEnable()
{
    if (ILqModelHost* host = ModelHost())
        host->DoColumnEnableChanged(this);
}

void TLqColumn::GainingFocus()
{
    if (ILqModelHost* host = ModelHost())
        host->DoColumnFocusChanged(this);
}

void TLqColumn::LosingFocus()
{
    if (ILqModelHost* host = ModelHost())
        host->DoColumnFocusChanged(this);
}

void TLqColumn::GainingGhosted()
{
    // Ghosting has no host event; it only repaints the header band.
    Invalidate(false);
}

void TLqColumn::LosingGhosted()
{
    Invalidate(false);
}

void TLqColumn::GainingSelection()
{
    if (ILqModelHost* host = ModelHost())
        host->DoColumnSelectionChanged(this);
}

void TLqColumn::LosingSelection()
{
    if (ILqModelHost* host = ModelHost())
        host->DoColumnSelectionChanged(this);
}

namespace {

// The event inside an update of the control, whose end lays the header out again.
void visibility_changed(TLqColumn* column)
{
    ILqModelHost* host = column->ModelHost();
    if (host == nullptr)
        return;
    HostUpdateLock lock(host);
    host->DoColumnVisibilityChanged(column);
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
    if (ILqModelHost* host = ModelHost())
        host->DoColumnInitialize(this);
}

TCustomImageList* TLqColumn::GetImageList(int, TLqImageSize size)
{
    return GetDefaultImageList(size);
}

void TLqColumn::ImageDraw(int, TCanvas* canvas, const TLqRectArrayObject& rects,
                          TLqAlphaBlender* blender)
{
    if (ILqModelHost* host = ModelHost())
        host->DoColumnImageDraw(this, canvas, rects, blender);
}

void TLqColumn::ImageDrawGetSize(int, int& width, int& height)
{
    if (ILqModelHost* host = ModelHost())
        host->DoColumnImageGetSize(this, width, height);
}

void TLqColumn::ImageDrawIsCustom(int, bool& is_custom)
{
    // Starts as not custom, so a host whose handler leaves the flag alone, or no host at all,
    // keeps the default drawing.
    is_custom = false;
    if (ILqModelHost* host = ModelHost())
        host->DoColumnImageDrawIsCustom(this, is_custom);
}

void TLqColumn::LoadFromStream(TStream* S, int& version)
{
    TLqCollectionItem::LoadFromStream(S, version);
    // The fields of every version: five flags, the place, two enumerations, a flag and
    // the width; then the sort flag from version 2 and eight bytes from version 6.
    int64_t record = 1 + 1 + 1 + 1 + 4 + 1 + 1 + 1 + 4;
    // A version-1 record needs 15 bytes, versions 2 to 5 need 16, and version 6 needs 25. The size
    // is checked before any field is read, so a short stream throws instead of being read past its
    // end.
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
    // A negative stored width loads as 0.
    m_width = std::max(stream_io::ReadInt32(S), 0);
    if (version > 5) {
        m_bk_gnd_color = static_cast<TColor>(stream_io::ReadInt32(S));
        TLqColumnDropDownButton* button = m_drop_down_button.get();
        button->SetAlwaysShow(read_bool(S));
        button->SetEnabled(read_bool(S));
        button->SetAlwaysShow(read_bool(S));
        // Each drop-down state is one bit at its enum value, the same packing SaveToStream uses;
        // other bits are ignored.
        const uint8_t bits = stream_io::ReadByte(S);
        TLqColumnDropDownButtonStates state;
        for (const TLqColumnDropDownButtonState member : {cdbsHovering, cdbsDown, cdbsClickPending})
            if ((bits & (1u << member)) != 0)
                state.Include(member);
        button->SetState(state);
        button->SetVisible(read_bool(S));
    }
    if (ILqModelHost* host = ModelHost())
        host->DoColumnLoadFromStream(this, S, version);
}

void TLqColumn::SaveToStream(TStream* S, int)
{
    // Every field below is written without version tests, in the order a version-6 load reads
    // them.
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
    if (ILqModelHost* host = ModelHost())
        host->DoColumnSaveToStream(this, S, kColumnStreamVersion);
}

// ---- Stored, virtual and interfaced columns ----------------------------------------------------

TLqColumnStored::TLqColumnStored(TLqCollection* collection) : TLqStoredData(collection)
{
}

TLqColumnStored::~TLqColumnStored()
{
    base_destruction();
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
    // Captions of virtual columns live outside the column: the host's handler fills them on each
    // read, and without a host a default QString is returned.
    if (ILqModelHost* host = ModelHost())
        host->DoColumnGetCaption(const_cast<TLqColumnVirtual*>(this), line, caption);
    return caption;
}

void TLqColumnVirtual::SetCaptions(int, const QString& value)
{
    if (ILqModelHost* host = ModelHost())
        host->DoColumnSetCaption(this, value);
    Invalidate(false);
}

TCustomImageList* TLqColumnVirtual::GetImageList(int, TLqImageSize size)
{
    TCustomImageList* list = nullptr;
    if (ILqModelHost* host = ModelHost())
        host->DoColumnGetImageList(this, list);
    // When the host gives no list, the column falls back to the header band's images.
    return list != nullptr ? list : GetDefaultImageList(size);
}

int TLqColumnVirtual::DetailCount() const
{
    int count = 0;
    if (ILqModelHost* host = ModelHost())
        host->DoColumnGetDetailCount(const_cast<TLqColumnVirtual*>(this), count);
    return count;
}

// The count is not kept here, because the host supplies it on each read; the setter only repaints.
void TLqColumnVirtual::SetDetailCount(int)
{
    Invalidate(false);
}

int TLqColumnVirtual::GetDetails(int line) const
{
    int detail = 0;
    if (ILqModelHost* host = ModelHost())
        host->DoColumnGetDetail(const_cast<TLqColumnVirtual*>(this), line, detail);
    return detail;
}

void TLqColumnVirtual::SetDetails(int line, int value)
{
    if (ILqModelHost* host = ModelHost())
        host->DoColumnSetDetail(this, line, value);
    Invalidate(false);
}

int TLqColumnVirtual::image_index(int, TLqImageKind kind) const
{
    // The index stays -1 when there is no host or the handler leaves it alone.
    int index = -1;
    if (ILqModelHost* host = ModelHost())
        host->DoColumnGetImageIndex(const_cast<TLqColumnVirtual*>(this), kind, index);
    return index;
}

void TLqColumnVirtual::set_image_index(int, TLqImageKind kind, int value)
{
    if (ILqModelHost* host = ModelHost())
        host->DoColumnSetImageIndex(this, kind, value);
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
    // The write goes through only when the data object supports the write interface, but the
    // header is repainted either way.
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

TLqColumns::TLqColumns(TCustomLqListview* owner, ILqColumnHeader* header)
    : TLqTypedCollection(owner), m_header(header)
{
}

TLqColumns::~TLqColumns()
{
    // Calls the base Clear directly, so this class's Clear, with its header and visible-list
    // steps, does not run during destruction.
    TLqCollection::Clear(true);
}

TLqColumn* TLqColumns::with_header_color(TLqColumn* column)
{
    // Every column added through the four Add methods takes the header's colour at once; a nullptr
    // result passes through unchanged.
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
    // Returns the first column in collection order whose view rectangle holds the view point.
    // Where rectangles overlap, the lower index wins; nullptr when none holds it.
    for (int i = 0; i < Count(); ++i)
        if (LqContains(Items(i)->ViewRect(), viewport_point))
            return Items(i);
    return nullptr;
}

void TLqColumns::Clear(bool free_items)
{
    TLqCollection::Clear(free_items);
    // Besides the items, the header's display order and the visible-column list are emptied too.
    if (m_header != nullptr)
        m_header->ClearPositions();
    VisibleList().Clear();
}

void TLqColumns::DoStructureChange()
{
    // The header is laid out again before the host hears of the structure change.
    if (m_header != nullptr)
        m_header->Rebuild(false);
    if (ILqModelHost* host = ModelHost())
        host->ListStructureChanged(TLqItemKind::Column);
}

}
