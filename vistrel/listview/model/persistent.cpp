/*
 * Implements the persistent bases shared by the list's collections and their objects: reference
 * counting, classic check-box painting, a file stream opened through the platform's file API, the
 * collection that owns and numbers its objects, and the state setters of each object. A collection
 * adds objects through insert_made and put_new, renumbers them with ReIndexItems, and removes them
 * through Delete or Clear. Delete and Clear mark each object as destroying first, so its setters
 * drop focus and selection without asking permission. Writing stores a version, a count and, for
 * each object, its class name and record. Reading collects the new objects in a TLqStreamLoad,
 * which puts them into their collections only on Commit and then applies their saved states; any
 * objects it still holds when it goes are freed.
 */
#include "listview/model/persistent.h"

#include "listview/common/canvas_store.h"
#include "listview/common/drawing.h"
#include "listview/model/accessible_link.h"
#include "listview/model/stream_io.h"
#include "platform/files.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <unordered_map>

using namespace fw;

namespace vistrel::listview {

namespace {

// Written at the head of each object record; LoadFromStream compares the first four bytes with it
// to tell a record that carries its own version from one that does not.
constexpr uint32_t kRecordMarker = 0x00CEFEFF;
// The version WriteItems and each object record write; ReadItems reads class names only for
// versions 5 and later.
constexpr int kStreamVersion = 6;

}

// ---- Persistent bases ------------------------------------------------------------------------

void TLqOwnedPersistent::LoadFromStream(TStream*, int)
{
}
// The bases write and read nothing; the classes derived from them write their own records.
void TLqOwnedPersistent::SaveToStream(TStream*, int)
{
}

TLqOwnedPersistentView::TLqOwnedPersistentView(TCustomLqListview* owner) : TLqOwnedPersistent(owner)
{
}

TLqOwnedPersistentView::~TLqOwnedPersistentView() = default;

// Made on the first request and owned by the view object; later calls return the same store.
TLqCanvasStore* TLqOwnedPersistentView::CanvasStore()
{
    if (!m_canvas_store)
        m_canvas_store = std::make_unique<TLqCanvasStore>();
    return m_canvas_store.get();
}

void TLqOwnedPersistentView::PaintCheckBox(TLqCheckType check_type, TCustomLqListview*, int size,
                                           TLqCollectionItem*, bool, bool, bool check_flat,
                                           bool pressed, bool checked, bool enabled,
                                           const TRect& check_rect, TCanvas* canvas)
{
    // Visual themes are never in use here, so the classic glyphs draw every box.
    if (canvas == nullptr || (check_type != ectBox && check_type != ectRadio))
        return;
    const TPoint pos{check_rect.Left, check_rect.Top};
    // The edges in the painter's order: outer top-left, outer bottom-right, inner
    // top-left, inner bottom-right.
    TColor edges[4];
    // Flat boxes draw all four edges in one colour, TColor(0) when enabled and clBtnShadow when
    // not; raised boxes take the four 3D system colours in the painter's order.
    if (check_flat) {
        const TColor edge = enabled ? TColor(0) : clBtnShadow;
        std::fill(std::begin(edges), std::end(edges), edge);
    } else {
        edges[0] = clBtnShadow;
        edges[1] = clBtnHighlight;
        edges[2] = cl3DDkShadow;
        edges[3] = cl3DLight;
    }
    const TColor pressed_face = clBtnFace;
    // A disabled box's face takes the button face colour, the same colour as the pressed face.
    const TColor face = enabled ? clWhite : clBtnFace;
    // Only a box or a radio button gets this far; the guard above returns for every other check
    // type.
    if (check_type == ectBox)
        DrawCheckBoxGlyphs(canvas, pos, size, face, pressed_face, edges[0], edges[1], edges[2],
                           edges[3], checked, enabled, pressed);
    else
        DrawRadioButtonGlyphs(canvas, pos, size, face, pressed_face, edges[0], edges[1], edges[2],
                              edges[3], checked, enabled, pressed);
}

// Hands out only IUnknown. The out pointer is cleared first, so a failed query leaves nullptr, and
// a null out pointer is answered with E_NOINTERFACE.
HRESULT TLqInterfacedPersistent::QueryInterface(const TGUID& iid, void** object)
{
    if (object == nullptr)
        return E_NOINTERFACE;
    *object = nullptr;
    if (AnswerInterface<IUnknown>(this, iid, object))
        return S_OK;
    return E_NOINTERFACE;
}

ULONG TLqInterfacedPersistent::AddRef()
{
    return ++m_ref_count;
}

// The object frees itself when the count drops to zero and returns the new count; after that the
// caller must not touch it.
ULONG TLqInterfacedPersistent::Release()
{
    const LONG count = --m_ref_count;
    if (count == 0)
        Free(this);
    return count;
}

// Only a manager that answers ILqAccessibleDisconnect is told to let go of its object; other
// managers are left as they are.
void LqAccessibleDisconnect(const TInterfacePtr<IUnknown>& manager)
{
    if (const TInterfacePtr<ILqAccessibleDisconnect> disconnect =
            Supports<ILqAccessibleDisconnect>(manager.get()))
        disconnect->DisconnectFromObject();
}

// ---- TWideFileStream --------------------------------------------------------------------

namespace {

HANDLE open_wide_file(const QString& file_name, uint16_t mode)
{
    // The platform's file names are 8-bit (UTF-8).
    const QByteArray path = file_name.toUtf8();
    const char* name = path.constData();
    HANDLE handle = INVALID_HANDLE_VALUE;
    // fmCreate creates or truncates the file, with read and write access and no sharing.
    if (mode == fmCreate) {
        handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    } else {
        // For other modes the low two bits pick the access and bits 4 to 7 pick the sharing; a
        // sharing index of 5 or more gives no sharing. Example: mode 0x22 gives access index 2
        // (read and write) and share index 2 (FILE_SHARE_READ).
        static constexpr DWORD access[] = {GENERIC_READ, GENERIC_WRITE,
                                           GENERIC_READ | GENERIC_WRITE, GENERIC_READ};
        static constexpr DWORD share[] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE};
        const unsigned share_index = (mode >> 4) & 0x0F;
        handle = CreateFileA(name, access[mode & 3], share_index < 5 ? share[share_index] : 0,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    // Both INVALID_HANDLE_VALUE and a null handle count as failure and raise EFCreateError naming
    // the file, so the stream is never built around a bad handle.
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
        throw EFCreateError(QStringLiteral("Cannot create file %s"), {file_name});
    return handle;
}

}

TWideFileStream::TWideFileStream(const QString& file_name, uint16_t mode)
    : THandleStream(open_wide_file(file_name, mode))
{
}

TWideFileStream::~TWideFileStream()
{
    // Only a handle that was opened is closed.
    if (m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr)
        CloseHandle(m_handle);
}

// ---- TLqCollection ----------------------------------------------------------------------------

TLqCollection::TLqCollection(TCustomLqListview* owner) : TLqOwnedPersistent(owner)
{
    m_item_class = nullptr;
}

TLqCollection::~TLqCollection()
{
    // Subclasses clear in their own destructors, where their clearing still runs.
    Clear(true);
}

// Out-of-range indices give nullptr; this includes -1, which LastVisible asks for when the visible
// list is empty.
TLqCollectionItem* TLqCollection::VisibleItems(int index) const
{
    if (index < 0 || index >= m_visible_list.Count())
        return nullptr;
    return static_cast<TLqCollectionItem*>(m_visible_list.Items(index));
}

// A class is accepted only when LqSetItemKind registered a kind for it.
bool TLqCollection::accepts(TLqCollectionItemClass item_class) const
{
    return LqItemKindOf(item_class) != TLqItemKind::Unknown;
}

TLqCollectionItem* TLqCollection::make_item(TLqCollectionItemClass item_class)
{
    // An object of another list's class would take this list for its own: it is never
    // made.
    if (item_class == nullptr || !accepts(item_class))
        return nullptr;
    return item_class->Create<TLqCollectionItem, TLqCollection*>(this);
}

// Appending moves no existing object, so only an insert notes the position from which indices
// shift. Numbering then runs, and DoItemAdd reports the new object at its position.
TLqCollectionItem* TLqCollection::put_new(TLqCollectionItem* item, int index)
{
    if (index == m_list.Count()) {
        m_list.Add(item);
    } else {
        m_list.Insert(index, item);
        note_change(index);
    }
    ReIndexItems(false);
    DoItemAdd(item, index);
    return item;
}

TLqCollectionItem* TLqCollection::Add(TObject* data)
{
    return Insert(Count(), data);
}

TLqCollectionItem* TLqCollection::Insert(int index, TObject* data)
{
    return insert_new(index, m_item_class, data);
}

TLqCollectionItem* TLqCollection::insert_new(int index, TLqCollectionItemClass item_class,
                                             TObject* data)
{
    return insert_made(index, item_class, nullptr, data);
}

// An empty data interface gives nullptr before any object is made.
TLqCollectionItem* TLqCollection::insert_interfaced(int index, TLqCollectionItemClass item_class,
                                                    const TInterfacePtr<IUnknown>& data_inf,
                                                    TObject* data)
{
    if (!data_inf)
        return nullptr;
    return insert_made(index, item_class, &data_inf, data);
}

// index may equal Count(), which appends. If put_new raises, the new object is freed and the error
// passed on, so no half-added object is left. The data is set only after the object stands in the
// list, and DoStructureChange comes last.
TLqCollectionItem* TLqCollection::insert_made(int index, TLqCollectionItemClass item_class,
                                              const TInterfacePtr<IUnknown>* data_inf,
                                              TObject* data)
{
    if (index < 0 || index > Count())
        TList::Error(QStringLiteral("List index out of bounds (%d)"), index);
    TLqCollectionItem* item = make_item(item_class);
    if (item == nullptr)
        return nullptr;
    try {
        put_new(item, index);
    } catch (...) {
        Free(item);
        throw;
    }
    // A data object learns of the object (AttachItem) once it stands in the list.
    if (data_inf != nullptr)
        item->SetDataInf(*data_inf);
    item->SetData(data);
    DoStructureChange();
    return item;
}

// The object is marked destroying before focus and selection are cleared, so those setters clear
// their bits and raise their Losing events without asking CanChange. The object is then taken out
// of both lists and freed before the list is renumbered.
void TLqCollection::Delete(int index)
{
    TLqCollectionItem* item = static_cast<TLqCollectionItem*>(m_list.Items(index));
    item->MarkDestroying();
    item->SetFocused(false);
    item->SetSelected(false);
    // The position is looked up again after the focus and selection handlers have run, rather than
    // reusing index.
    const int at = m_list.IndexOf(item);
    m_list.Delete(at);
    note_change(at);
    const int visible = m_visible_list.IndexOf(item);
    if (visible >= 0)
        m_visible_list.Delete(visible);
    Free(item);
    ReIndexItems(false);
    DoStructureChange();
}

void TLqCollection::Exchange(int index1, int index2)
{
    m_list.Exchange(index1, index2);
    // Every index from the lower of the two positions onward may have moved, so that position is
    // noted.
    note_change(std::min(index1, index2));
    ReIndexItems(false);
    DoStructureChange();
}

// Writes m_index for each position from m_numbered to the end, then records the whole list as
// numbered. While the host's groups hold indices for a fill, the call does nothing unless force is
// set. Index() itself does not read m_index: it looks the object up in the list.
void TLqCollection::ReIndexItems(bool force)
{
    ILqModelHost* host = ModelHost();
    const bool disabled = host != nullptr && host->GroupsHoldIndices();
    if (!force && disabled)
        return;
    for (int i = m_numbered; i < m_list.Count(); ++i)
        static_cast<TLqCollectionItem*>(m_list.Items(i))->m_index = i;
    m_numbered = m_list.Count();
}

// Holds nest as a count, and each release lowers it. Once the count reaches zero it is clamped
// there, so extra releases cannot push it negative, and the list is renumbered.
void TLqCollection::SetReIndexDisable(bool value)
{
    if (value) {
        ++m_reindex_count;
        return;
    }
    --m_reindex_count;
    if (m_reindex_count <= 0) {
        m_reindex_count = 0;
        ReIndexItems(false);
    }
}

void TLqCollection::DefineProperties(TFiler* filer)
{
    TLqOwnedPersistent::DefineProperties(filer);
    // The Items binary property is stored only when there is at least one object and
    // m_hide_from_dfm is not set.
    filer->DefineBinaryProperty(
        QStringLiteral("Items"), [this](TStream* stream) { ReadItems(stream); },
        [this](TStream* stream) { WriteItems(stream); }, Count() >= 1 && !m_hide_from_dfm);
}

void TLqCollection::DoItemAdd(TLqCollectionItem*, int)
{
}
void TLqCollection::DoStructureChange()
{
}

// FirstVisible and LastVisible read m_visible_list, while NextVisible and PrevVisible scan the
// full list by Visible(). An empty visible list gives nullptr for both ends.
TLqCollectionItem* TLqCollection::FirstVisible() const
{
    return VisibleItems(0);
}

TLqCollectionItem* TLqCollection::LastVisible() const
{
    return VisibleItems(m_visible_list.Count() - 1);
}

TLqCollectionItem* TLqCollection::NextVisible(TLqCollectionItem* column) const
{
    if (column == nullptr)
        return nullptr;
    // The search starts after the object's Index; an Index of -1 starts it at position 0.
    for (int i = column->Index() + 1; i < Count(); ++i)
        if (Items(i)->Visible())
            return Items(i);
    return nullptr;
}

TLqCollectionItem* TLqCollection::PrevVisible(TLqCollectionItem* column) const
{
    if (column == nullptr)
        return nullptr;
    // min clamps the start to the list's end, so an Index past Count() searches down from the last
    // object.
    for (int i = std::min(column->Index(), Count()) - 1; i >= 0; --i)
        if (Items(i)->Visible())
            return Items(i);
    return nullptr;
}

// The flag is not used: holds and releases go to the host's update count, and without a host
// nothing happens.
void TLqCollection::BeginUpdate(bool)
{
    if (ILqModelHost* host = ModelHost())
        host->HoldUpdates();
}

void TLqCollection::EndUpdate(bool invalidate)
{
    if (ILqModelHost* host = ModelHost())
        host->ReleaseUpdates(invalidate);
}

// An empty list returns at once without holding updates. Every object is marked destroying and
// loses focus and selection before any is freed. The Finish guard then empties both lists, scrolls
// to the origin and releases the updates, even if a handler raised in between.
void TLqCollection::Clear(bool free_items)
{
    if (m_list.Count() == 0)
        return;
    BeginUpdate(false);
    struct Finish {
        TLqCollection* self;
        ~Finish() noexcept(false)
        {
            self->m_list.Clear();
            self->note_change(0);
            self->m_visible_list.Clear();
            if (ILqModelHost* host = self->ModelHost())
                host->ScrollToOrigin();
            self->EndUpdate(true);
        }
    } finish{this};
    for (int i = 0; i < m_list.Count(); ++i) {
        TLqCollectionItem* item = Items(i);
        item->MarkDestroying();
        item->SetFocused(false);
        item->SetSelected(false);
    }
    // Objects are freed from the end, and each slot is cleared before its object is freed, so
    // Items(i) no longer hands it out while it goes. When free_items is false, the lists are still
    // emptied but the objects are left alive.
    if (free_items)
        for (int i = m_list.Count() - 1; i >= 0; --i) {
            TLqCollectionItem* item = Items(i);
            m_list.SetItems(i, nullptr);
            Free(item);
        }
}

// Each object goes through SetVisible, so CanChangeVisibility may refuse some of them.
void TLqCollection::MakeAllVisible()
{
    for (int i = 0; i < Count(); ++i)
        Items(i)->SetVisible(true);
}

// The layout is an int32 version, an int32 count, and then for each object its class name as an
// ANSI string followed by its record.
void TLqCollection::WriteItems(TStream* stream)
{
    stream_io::WriteInt32(stream, kStreamVersion);
    stream_io::WriteInt32(stream, Count());
    for (int i = 0; i < Count(); ++i) {
        stream_io::WriteAnsiString(stream, Items(i)->ClassName().toStdString());
        Items(i)->SaveToStream(stream, kStreamVersion);
    }
}

void TLqCollection::ReadItems(TStream* stream)
{
    // New objects go into a TLqStreamLoad rather than into the list. The current objects stay
    // until Commit clears the collection, so if the read raises, they remain in place and the load
    // frees what was read.
    TLqStreamLoad load(ModelHost());
    const int list = load.Begin(this);
    int version = stream_io::ReadInt32(stream);
    // Every object takes at least its 2-byte state.
    const int32_t count = stream_io::ReadCount(stream, 2);
    // Before version 5 no class names are stored, and every object is made from m_item_class.
    TLqCollectionItemClass item_class = m_item_class;
    for (int32_t i = 0; i < count; ++i) {
        if (version >= 5) {
            const QString name = QString::fromStdString(stream_io::ReadAnsiString(stream));
            item_class = GetClass(name);
            if (item_class == nullptr)
                throw EAssertionFailed(QStringLiteral(
                    "If using custom item types for Item, Groups or Columns you must register "
                    "them with the streaming system with RegisterClass(TMyLqClassItemType)"));
            if (!accepts(item_class))
                throw EReadError(QStringLiteral("Stream read error"));
            load.SetItemClass(list, item_class);
        }
        TLqCollectionItem* item = make_item(item_class);
        if (item == nullptr)
            throw EReadError(QStringLiteral("Stream read error"));
        load.Add(list, item);
        // version is passed by reference: an object's record may replace it, and the new value
        // decides whether the next object's class name is read.
        item->LoadFromStream(stream, version);
    }
    load.Commit();
}

// ---- TLqStreamLoad ----------------------------------------------------------------------------

namespace {

// The registry of classes and their kinds is shared by every list and guarded by this mutex; the
// map is a function-local static, so it exists on first use.
std::mutex g_item_kinds_lock;
std::unordered_map<TLqCollectionItemClass, TLqItemKind>& item_kinds()
{
    static std::unordered_map<TLqCollectionItemClass, TLqItemKind> kinds;
    return kinds;
}

}

void LqSetItemKind(TLqCollectionItemClass item_class, TLqItemKind kind)
{
    const std::lock_guard<std::mutex> lock(g_item_kinds_lock);
    item_kinds()[item_class] = kind;
}

TLqItemKind LqItemKindOf(TLqCollectionItemClass item_class)
{
    const std::lock_guard<std::mutex> lock(g_item_kinds_lock);
    const auto found = item_kinds().find(item_class);
    // Unregistered classes give TLqItemKind::Unknown, which accepts refuses.
    return found != item_kinds().end() ? found->second : TLqItemKind::Unknown;
}

// Only the first load on a host registers itself. A load made while another is registered keeps
// that one as m_outer and leaves the host's pointer alone.
TLqStreamLoad::TLqStreamLoad(ILqModelHost* host) : m_host(host)
{
    if (m_host == nullptr)
        return;
    m_outer = m_host->StreamLoad();
    if (m_outer == nullptr)
        m_host->SetStreamLoad(this);
}

TLqStreamLoad::~TLqStreamLoad()
{
    // A nested load does nothing here. The outermost load unregisters itself and frees every
    // object it still holds, last list first and last object first; the slots Commit handed over
    // are null and skipped.
    if (m_outer != nullptr)
        return;
    if (m_host != nullptr && m_host->StreamLoad() == this)
        m_host->SetStreamLoad(nullptr);
    // What was not put in place never showed: it goes without the notifications of its
    // states, only its Freeing is raised. A group's items go before the group.
    for (auto list = m_lists.rbegin(); list != m_lists.rend(); ++list)
        for (auto item = list->items.rbegin(); item != list->items.rend(); ++item) {
            if (*item == nullptr)
                continue;
            (*item)->m_state = LqStateBit(esosDestroying);
            try {
                Free(*item);
            } catch (...) {
                // The read's own error is on its way; a handler's error while the
                // rest is freed must not end the program.
            }
        }
}

// Adds an entry to the lists of target() and returns its position there; Add and SetItemClass take
// that position as their list.
int TLqStreamLoad::Begin(TLqCollection* collection)
{
    TLqStreamLoad& load = target();
    load.m_lists.push_back(List{collection, nullptr, {}});
    return static_cast<int>(load.m_lists.size()) - 1;
}

// Ownership of item passes to the load on the call: if it cannot be stored, it is freed here
// before the error is passed on.
void TLqStreamLoad::Add(int list, TLqCollectionItem* item)
{
    std::vector<TLqCollectionItem*>& items = target().m_lists[list].items;
    try {
        items.push_back(item);
    } catch (...) {
        Free(item);
        throw;
    }
}

void TLqStreamLoad::SetItemClass(int list, TLqCollectionItemClass item_class)
{
    target().m_lists[list].item_class = item_class;
}

// States are kept in reading order; Commit applies them after every object is in its collection.
void TLqStreamLoad::KeepState(TLqCollectionItem* item, uint16_t state)
{
    target().m_states.emplace_back(item, state);
}

// A nested load leaves the work to the outermost one. For each list, the collection is cleared,
// given the class the stream named (if any), and sent each object in reading order, with
// DoStructureChange after each one; the kept states are applied last.
void TLqStreamLoad::Commit()
{
    if (m_outer != nullptr)
        return;
    // From here on the objects are the control's: a handler that fails below leaves
    // what is in place, and the destructor frees only what is not.
    if (m_host != nullptr)
        m_host->SetStreamLoad(nullptr);
    for (List& list : m_lists) {
        TLqCollection* collection = list.collection;
        collection->Clear(true);
        if (list.item_class != nullptr)
            collection->set_item_class(list.item_class);
        for (TLqCollectionItem*& waiting : list.items) {
            // The slot is emptied before put_new, so the destructor never frees an object the
            // collection may own. If put_new raised before the object entered the list, the object
            // is freed here.
            TLqCollectionItem* item = std::exchange(waiting, nullptr);
            try {
                collection->put_new(item, collection->Count());
            } catch (...) {
                if (collection->m_list.IndexOf(item) < 0)
                    Free(item);
                throw;
            }
            collection->DoStructureChange();
        }
    }
    // The states are moved out first, so they are applied once and m_states is already empty if a
    // setter raises.
    const auto states = std::move(m_states);
    for (const auto& [item, state] : states)
        item->SetStoredState(state);
}

// ---- TLqCollectionItem ----------------------------------------------------------------------

TLqCollectionItem::TLqCollectionItem(TLqCollection* collection)
    : m_collection(collection),
      m_state(static_cast<uint16_t>(LqStateBit(esosVisible) | LqStateBit(esosEnabled)))
{
}

TLqCollectionItem::~TLqCollectionItem()
{
    // Paint information is freed only when the object owns it.
    if (m_owns_paint_info && m_paint_info != nullptr)
        LqFreePaintInfo(m_paint_info);
}

// Tears the object down in this order: mark it destroying, cut the accessible manager loose,
// detach the data object, make the host forget the object, then raise Freeing.
void TLqCollectionItem::base_destruction()
{
    MarkDestroying();
    // A client may hold the manager longer than the object lives.
    LqAccessibleDisconnect(m_accessible);
    m_accessible.reset();
    SetDataInf(nullptr);
    if (ILqModelHost* host = ModelHost())
        host->HostForgetObject(this);
    Freeing();
}

// Collection objects answer no interface; the out pointer is cleared when there is one.
HRESULT TLqCollectionItem::QueryInterface(const TGUID&, void** object)
{
    if (object != nullptr)
        *object = nullptr;
    return E_NOINTERFACE;
}

TCustomLqListview* TLqCollectionItem::OwnerListview() const
{
    return m_collection != nullptr ? m_collection->OwnerListview() : nullptr;
}

void TLqCollectionItem::UnlinkData()
{
    // Drops the reference without telling the data object.
    m_data_inf = nullptr;
}

// Equal pointers return early, so the data object is not detached and attached again. Otherwise
// the old object gets DetachItem before the new one gets AttachItem, each only when it supports
// ILqDataLinkSink.
void TLqCollectionItem::SetDataInf(const TInterfacePtr<IUnknown>& value)
{
    if (value == m_data_inf)
        return;
    if (auto sink = Supports<ILqDataLinkSink>(m_data_inf.get()))
        sink->DetachItem(this);
    m_data_inf = value;
    if (auto sink = Supports<ILqDataLinkSink>(m_data_inf.get()))
        sink->AttachItem(this);
}

// Looked up in the collection's list on every call rather than read from m_index; an object
// without a collection gives -1.
int TLqCollectionItem::Index() const
{
    if (m_collection == nullptr)
        return -1;
    return m_collection->List().IndexOf(this);
}

TLqPaintInfoBasic* TLqCollectionItem::PaintInfoBasic() const
{
    // An object without its own paint information falls back to GetDefaultPaintInfo.
    return m_paint_info != nullptr ? m_paint_info : GetDefaultPaintInfo();
}

void TLqCollectionItem::GetDisplayName(QString& name) const
{
    // An empty caption falls back to the class name.
    name = Caption();
    if (name.isEmpty())
        name = ClassName();
}

bool TLqCollectionItem::AllowDrag(TPoint)
{
    return true;
}

TCustomImageList* TLqCollectionItem::GetDefaultImageList(TLqImageSize size) const
{
    // Maps the size to the host's image list; no host, or a size outside the three listed, gives
    // nullptr.
    ILqModelHost* host = ModelHost();
    if (host == nullptr)
        return nullptr;
    switch (size) {
    case eisSmall:
        return host->ImagesSmall();
    case eisLarge:
        return host->ImagesLarge();
    case eisExtraLarge:
        return host->ImagesExLarge();
    }
    return nullptr;
}

void TLqCollectionItem::Invalidate(bool immediate_update)
{
    // Repaints m_display_rect; the host skips the repaint while updates are held.
    if (ILqModelHost* host = ModelHost())
        host->InvalidateViewRect(m_display_rect, immediate_update);
}

void TLqCollectionItem::MakeVisible(TLqMakeVisiblePos)
{
}

void TLqCollectionItem::set_plain(TLqStorageObjectState state, bool value)
{
    // A plain bit asks no permission and raises no events: it changes and the object repaints.
    if (Has(state) == value)
        return;
    set_bit(state, value);
    Invalidate(false);
}

void TLqCollectionItem::notify_state_change()
{
    if (ILqModelHost* host = ModelHost())
        host->NotifyObjectStateChange();
}

void TLqCollectionItem::SetBold(bool value)
{
    if (Bold() == value)
        return;
    // While destroying, the bit is cleared and LosingBold raised without asking CanChangeBold;
    // otherwise a refusal from CanChangeBold leaves the bit as it was. The other state setters
    // follow the same pattern.
    if (Destroying()) {
        set_bit(esosBold, false);
        LosingBold();
        return;
    }
    if (!CanChangeBold(value))
        return;
    set_bit(esosBold, value);
    if (value)
        GainingBold();
    else
        LosingBold();
}

void TLqCollectionItem::SetChecked(bool value)
{
    if (Has(esosChecked) == value)
        return;
    if (Destroying()) {
        set_bit(esosChecked, false);
        LosingCheck();
        return;
    }
    if (!CanChangeCheck(value))
        return;
    // Assistive technology is told of the change before the bit flips and before GainingCheck or
    // LosingCheck runs; a destroying object skips that notice.
    notify_state_change();
    set_bit(esosChecked, value);
    if (value)
        GainingCheck();
    else
        LosingCheck();
}

void TLqCollectionItem::SetEnabled(bool value)
{
    if (Enabled() == value)
        return;
    // While destroying, CanChangeEnable is not asked and the bit can only be cleared.
    if (!Destroying() && !CanChangeEnable(value))
        return;
    if (value && !Destroying()) {
        set_bit(esosEnabled, true);
        GainingEnable();
        return;
    }
    // Focus and selection go while the object still counts as enabled.
    SetFocused(false);
    SetSelected(false);
    set_bit(esosEnabled, false);
    LosingEnable();
}

void TLqCollectionItem::SetFocused(bool value)
{
    if (Focused() == value)
        return;
    // Hidden or disabled objects keep their focus as it is, even while destroying. This is why
    // disabling and hiding clear focus before clearing their own bit.
    if (!(Visible() && Enabled()))
        return;
    if (Destroying()) {
        set_bit(esosFocused, false);
        LosingFocus();
        return;
    }
    if (!CanChangeFocus(value))
        return;
    set_bit(esosFocused, value);
    if (value)
        GainingFocus();
    else
        LosingFocus();
}

void TLqCollectionItem::SetSelected(bool value)
{
    if (Selected() == value)
        return;
    if (!(Visible() && Enabled()))
        return;
    if (Destroying()) {
        set_bit(esosSelected, false);
        LosingSelection();
        return;
    }
    if (!CanChangeSelection(value))
        return;
    set_bit(esosSelected, value);
    if (value)
        GainingSelection();
    else
        LosingSelection();
}

void TLqCollectionItem::SetVisible(bool value)
{
    if (Visible() == value)
        return;
    if (!Destroying() && !CanChangeVisibility(value))
        return;
    if (value && !Destroying()) {
        set_bit(esosVisible, true);
        GainingVisibility();
        return;
    }
    SetFocused(false);
    SetSelected(false);
    // Hiding clears the check unless the host allows hidden checked items; with no host, the check
    // is always cleared.
    ILqModelHost* host = ModelHost();
    if (host == nullptr || !host->AllowHiddenCheckedItems())
        SetChecked(false);
    set_bit(esosVisible, false);
    LosingVisibility();
}

void TLqCollectionItem::SetHotTracking(TPoint mouse_pos, bool value)
{
    if (HotTracking() == value)
        return;
    if (Destroying()) {
        set_bit(esosHotTracking, false);
        LosingHotTracking();
        return;
    }
    // The mouse position reaches only GainingHotTracking.
    if (!CanChangeHotTracking(value))
        return;
    set_bit(esosHotTracking, value);
    if (value)
        GainingHotTracking(mouse_pos);
    else
        LosingHotTracking();
}

void TLqCollectionItem::SetGhosted(bool value)
{
    if (Ghosted() == value)
        return;
    // Ghosting asks no permission, and a destroying object can only lose it.
    const bool gain = value && !Destroying();
    set_bit(esosGhosted, gain);
    if (gain)
        GainingGhosted();
    else
        LosingGhosted();
}

void TLqCollectionItem::SetHilighted(bool value)
{
    if (Hilighted() == value)
        return;
    // While destroying, losing the highlight also drops focus and selection.
    if (Destroying()) {
        SetFocused(false);
        SetSelected(false);
        set_bit(esosHilighted, false);
        LosingHilight();
        return;
    }
    set_bit(esosHilighted, value);
    if (value)
        GainingHilight();
    else
        LosingHilight();
}

void TLqCollectionItem::SetInitialized(bool value)
{
    if (Initialized() == value)
        return;
    // Initialize runs before the bit is set, so Initialized() still reads false inside it;
    // clearing the bit calls nothing.
    if (value && !Destroying()) {
        Initialize();
        set_bit(esosInitialized, true);
        return;
    }
    set_bit(esosInitialized, false);
}

void TLqCollectionItem::SaveToStream(TStream* S, int)
{
    // Each record is the marker, the version and the 2-byte state masked by kLqStoredStateMask,
    // which makes 10 bytes.
    stream_io::WriteInt32(S, static_cast<int32_t>(kRecordMarker));
    stream_io::WriteInt32(S, kStreamVersion);
    stream_io::WriteUInt16(S, static_cast<uint16_t>(m_state & kLqStoredStateMask));
}

void TLqCollectionItem::LoadFromStream(TStream* S, int& version)
{
    const uint32_t marker = static_cast<uint32_t>(stream_io::ReadInt32(S));
    if (marker == kRecordMarker) {
        version = stream_io::ReadInt32(S);
    } else {
        // A record without the marker is read as version 2: the stream steps back the 4 bytes, and
        // the state is read from where the marker would have started.
        S->Seek(-4, soCurrent);
        version = 2;
    }
    const uint16_t state = stream_io::ReadUInt16(S);
    ILqModelHost* host = ModelHost();
    // During a stream load the state waits in the load until Commit; otherwise it is applied at
    // once.
    if (host != nullptr && host->StreamLoad() != nullptr)
        host->StreamLoad()->KeepState(this, state);
    else
        SetStoredState(state);
}

void TLqCollectionItem::SetStoredState(uint16_t state)
{
    // The state goes through the setters, so their permission checks and events apply. On a newly
    // made object, which starts visible and enabled, selection is set first; a stored state that
    // is selected but disabled or hidden therefore ends unselected, since disabling and hiding
    // drop selection.
    auto has = [state](TLqStorageObjectState bit) { return (state & LqStateBit(bit)) != 0; };
    SetSelected(has(esosSelected));
    SetEnabled(has(esosEnabled));
    SetVisible(has(esosVisible));
    SetChecked(has(esosChecked));
    SetBold(has(esosBold));
}
}
