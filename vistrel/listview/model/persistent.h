// The persistent bases of every object a list-view control owns, the file stream by
// UTF-16 name, and the two classes all of the control's lists are made of: the
// collection (an ordered, owning list with a list of its visible objects and a binary
// stream form) and the collection item (the common base of items, groups and columns,
// with its 16-bit state set and the one change protocol of every state property).
//
// The change protocol: an unchanged value does nothing; Focused and Selected are
// ignored unless the object is visible and enabled; an object being destroyed only
// loses the state and notifies; otherwise the permission operation (CanChange...) is
// asked, then the bit changes and the gaining or losing operation notifies.
#ifndef VISTREL_LISTVIEW_MODEL_PERSISTENT_H
#define VISTREL_LISTVIEW_MODEL_PERSISTENT_H

#include "framework/classes.h"
#include "listview/model/lq_types.h"
#include "listview/model/model_host.h"

#include <QtCore/QString>

#include <algorithm>
#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace fw {
class TCanvas;
class TCustomImageList;
}

namespace vistrel::listview {

class TLqCanvasStore;

class TLqPersistent : public fw::TPersistent {
public:
    TLqPersistent() = default;
    void Assign(fw::TPersistent* source) override { fw::TPersistent::Assign(source); }
};

class TLqOwnedPersistent : public TLqPersistent {
public:
    explicit TLqOwnedPersistent(TCustomLqListview* owner) : m_owner_listview(owner) {}

    TCustomLqListview* OwnerListview() const { return m_owner_listview; }
    // What the model asks of the owner (nullptr without one).
    ILqModelHost* ModelHost() const { return LqModelHost(m_owner_listview); }
    virtual void LoadFromStream(fw::TStream* S, int version);
    virtual void SaveToStream(fw::TStream* S, int version);

protected:
    TCustomLqListview* m_owner_listview;
};

class TLqOwnedPersistentView : public TLqOwnedPersistent {
public:
    // Out of line, as the destructor: the canvas store is only declared here.
    explicit TLqOwnedPersistentView(TCustomLqListview* owner);
    ~TLqOwnedPersistentView() override;

    // Made the first time it is asked for.
    TLqCanvasStore* CanvasStore();
    // Draws a check box or radio button of the object into check_rect (boxes and radio
    // buttons only); pressed draws the face of a box being clicked.
    void PaintCheckBox(TLqCheckType check_type, TCustomLqListview* listview, int size,
                       TLqCollectionItem* object, bool check_pending, bool check_hovering,
                       bool check_flat, bool pressed, bool checked, bool enabled,
                       const fw::TRect& check_rect, fw::TCanvas* canvas);

private:
    std::unique_ptr<TLqCanvasStore> m_canvas_store;
};

class TLqOwnedPersistentGroupItem : public TLqOwnedPersistentView {
public:
    explicit TLqOwnedPersistentGroupItem(TLqGroup* owner);

    TLqGroup* OwnerGroup() const { return m_owner_group; }

private:
    TLqGroup* m_owner_group;
};

// Counted like an interface: a new object holds the one reference its creator takes
// over (fw::TInterfacePtr::Adopt); the last Release frees it.
class TLqInterfacedPersistent : public fw::TPersistent, public virtual fw::IUnknown {
public:
    HRESULT QueryInterface(const fw::TGUID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    LONG RefCount() const { return m_ref_count.load(); }
    TLqInterfacedPersistent* Obj() { return this; }

private:
    std::atomic<LONG> m_ref_count{1};
};

class TLqOwnedInterfacedPersistent : public TLqInterfacedPersistent {
public:
    explicit TLqOwnedInterfacedPersistent(TCustomLqListview* owner) : m_owner(owner) {}
    TCustomLqListview* Owner() const { return m_owner; }

private:
    TCustomLqListview* m_owner;
};

// A file stream opened by a UTF-16 name. Mode 0xFF00 creates or truncates (read and
// write, no sharing); any other mode opens an existing file with the access of its low
// two bits and the sharing of bits 4-7. A failure raises EFCreateError "Cannot create
// file %s" for the create and the open case alike.
class TWideFileStream : public fw::THandleStream {
public:
    TWideFileStream(const QString& file_name, uint16_t mode);
    ~TWideFileStream() override;
};

// The callback handle of an object that shows a data object; it counts nothing and
// lives exactly as long as the object.
class ILqItemLink : public fw::IUnknown {
public:
    static constexpr fw::TGUID IID = fw::TGUID::Parse("{E4F0D3DE-B2BD-4EC0-B24B-8A9B85B23A63}");
    virtual void Invalidate(bool immediate_update) = 0;
    virtual void UnlinkData() = 0;
};

// Implemented by a data object that wants to know which objects show it.
class ILqDataLinkSink : public virtual fw::IUnknown {
public:
    static constexpr fw::TGUID IID = fw::TGUID::Parse("{F10150F9-17E3-43B6-8C05-33283FF1B14E}");
    virtual void AttachItem(ILqItemLink* link) = 0;
    virtual void DetachItem(ILqItemLink* link) = 0;
};

// The class that a collection makes its objects of: a registered class whose
// constructor takes the collection.
using TLqCollectionItemClass = const fw::TClassInfo*;

// Which of the control's lists a collection-item class belongs in, as LqItemClass
// recorded it when the class was first asked for. A class it never saw is unknown.
enum class TLqItemKind {
    Unknown,
    Item,
    Group,
    Column,
    Other
};
void LqSetItemKind(TLqCollectionItemClass item_class, TLqItemKind kind);
TLqItemKind LqItemKindOf(TLqCollectionItemClass item_class);

// One reading of saved state. The objects read wait outside their lists, with the
// states their records give kept aside, until the whole read has succeeded; then each
// list read is emptied and given its new objects, and the states are set through their
// setters in the order they were read. A read that fails frees the waiting objects and
// leaves the lists as they were. A read begun while another is open for the same
// control (a group's items inside the groups, the columns after the groups) joins it.
class TLqStreamLoad {
public:
    explicit TLqStreamLoad(ILqModelHost* host);
    ~TLqStreamLoad();
    TLqStreamLoad(const TLqStreamLoad&) = delete;
    TLqStreamLoad& operator=(const TLqStreamLoad&) = delete;

    // Opens the new contents of a collection; the result names them below.
    int Begin(TLqCollection* collection);
    // Takes over a new object made for the collection of the list.
    void Add(int list, TLqCollectionItem* item);
    // The class the collection makes its objects of after the read.
    void SetItemClass(int list, TLqCollectionItemClass item_class);
    // The states an object's record gave it.
    void KeepState(TLqCollectionItem* item, uint16_t state);
    // Ends this part of the read; the outermost puts everything in place.
    void Commit();

private:
    struct List {
        TLqCollection* collection;
        TLqCollectionItemClass item_class;
        std::vector<TLqCollectionItem*> items;
    };
    TLqStreamLoad& target() { return m_outer != nullptr ? *m_outer : *this; }

    ILqModelHost* m_host;
    TLqStreamLoad* m_outer = nullptr;
    std::vector<List> m_lists;
    std::vector<std::pair<TLqCollectionItem*, uint16_t>> m_states;
};

class TLqCollection : public TLqOwnedPersistent {
public:
    explicit TLqCollection(TCustomLqListview* owner);
    ~TLqCollection() override;

    int Count() const { return m_list.Count(); }
    int VisibleCount() const { return m_visible_list.Count(); }
    TLqCollectionItemClass ItemClass() const { return m_item_class; }
    bool HideFromDFM() const { return m_hide_from_dfm; }
    void SetHideFromDFM(bool value) { m_hide_from_dfm = value; }
    intptr_t Tag() const { return m_tag; }
    void SetTag(intptr_t tag) { m_tag = tag; }
    bool ReIndexDisable() const { return m_reindex_count > 0; }
    void SetReIndexDisable(bool value);

    // The caller passes 0 <= index < Count.
    TLqCollectionItem* Items(int index) const
    {
        return static_cast<TLqCollectionItem*>(m_list.Items(index));
    }
    // Replaces the entry (range-checked); the replaced object is not freed.
    void SetItems(int index, TLqCollectionItem* item)
    {
        m_list.SetItems(index, item);
        note_change(index);
    }
    TLqCollectionItem* VisibleItems(int index) const;

    TLqCollectionItem* Add(fw::TObject* data);
    TLqCollectionItem* Insert(int index, fw::TObject* data);
    virtual void Delete(int index);
    void Exchange(int index1, int index2);
    // Numbers the objects (each keeps its position as its index) unless the groups hold
    // the indices and force is false. Only the objects from the first change since the last numbering
    // on are numbered: those before it already hold their positions.
    void ReIndexItems(bool force);
    // Counts the changes that a layout of the list must start over for: every change
    // of the list but an object put at its end, and every change of an object's
    // visibility or focus. While it stays, a layout that placed the list's first N
    // objects may take them as placed and go on from object N.
    uint64_t Changes() const { return m_changes; }

    void DefineProperties(fw::TFiler* filer) override;
    virtual void DoItemAdd(TLqCollectionItem* item, int index);
    virtual void DoStructureChange();
    virtual TLqCollectionItem* FirstVisible() const;
    virtual TLqCollectionItem* LastVisible() const;
    virtual TLqCollectionItem* NextVisible(TLqCollectionItem* column) const;
    virtual TLqCollectionItem* PrevVisible(TLqCollectionItem* column) const;
    virtual void BeginUpdate(bool reindex);
    virtual void Clear(bool free_items = true);
    virtual void EndUpdate(bool invalidate = true);
    virtual void MakeAllVisible();
    // Replaces the objects by those the stream holds; a stream refused part-way raises
    // its error and leaves the list as it was.
    virtual void ReadItems(fw::TStream* stream);
    virtual void WriteItems(fw::TStream* stream);

    const fw::TList& List() const { return m_list; }
    // The list to change in place (sorting, moves between groups, drags): the numbering
    // and the layout take the whole list as changed.
    fw::TList& EditList()
    {
        note_change(0);
        return m_list;
    }
    fw::TList& VisibleList() { return m_visible_list; }
    // An object of the list showed or hid, or gained or lost the focus.
    void NoteObjectStateChange() { ++m_changes; }

protected:
    // Puts a new object of the class into the list at index (Count: at the end),
    // re-indexes and tells DoItemAdd; the caller sets Data and ends the structure change.
    TLqCollectionItem* put_new(TLqCollectionItem* item, int index);
    TLqCollectionItem* make_item(TLqCollectionItemClass item_class);
    // Makes an object of the class, puts it at index with its Data and ends the structure
    // change; NULL when the class makes nothing.
    TLqCollectionItem* insert_new(int index, TLqCollectionItemClass item_class, fw::TObject* data);
    // The same with the data object bound (DataInf) before Data is set; NULL for a nil
    // data interface.
    TLqCollectionItem* insert_interfaced(int index, TLqCollectionItemClass item_class,
                                         const fw::TInterfacePtr<fw::IUnknown>& data_inf,
                                         fw::TObject* data);
    // Whether objects of the class belong in this list: asked before one is made.
    virtual bool accepts(TLqCollectionItemClass item_class) const;
    void set_item_class(TLqCollectionItemClass item_class) { m_item_class = item_class; }

private:
    friend class TLqStreamLoad;
    // The list changed from index on: the objects from there may stand at new places.
    void note_change(int index)
    {
        m_numbered = std::min(m_numbered, index);
        ++m_changes;
    }
    TLqCollectionItem* insert_made(int index, TLqCollectionItemClass item_class,
                                   const fw::TInterfacePtr<fw::IUnknown>* data_inf,
                                   fw::TObject* data);

    bool m_hide_from_dfm = false;
    fw::TList m_list;
    // The objects at the head of the list that keep their positions as indices: those
    // the last numbering reached, up to the first change of the list since. An Add at
    // the end leaves them as they are, so that it numbers one object, not the list.
    int m_numbered = 0;
    uint64_t m_changes = 0;
    int m_reindex_count = 0;
    intptr_t m_tag = 0;
    fw::TList m_visible_list;
    TLqCollectionItemClass m_item_class;
};

// Frees paint information that an object owns, through painting (presentation.h), so that
// the model needs none of painting's headers or code.
void LqFreePaintInfo(TLqPaintInfoBasic* info);

// Frees the view or the grid that an item, group or column owns, through painting and the
// layout (presentation.h), so that the model needs none of their headers or code.
struct TLqViewDeleter {
    void operator()(TLqViewItem* view) const;
    void operator()(TLqViewGroup* view) const;
    void operator()(TLqViewColumn* view) const;
    void operator()(TLqGridGroup* grid) const;
};
template <typename T>
using TLqViewPtr = std::unique_ptr<T, TLqViewDeleter>;

class TLqCollectionItem : public TLqPersistent, public ILqItemLink {
public:
    explicit TLqCollectionItem(TLqCollection* collection);
    ~TLqCollectionItem() override;

    // ILqItemLink: a plain callback handle.
    HRESULT QueryInterface(const fw::TGUID& iid, void** object) override;
    // Not counted: the answer of an object that lives by its owner.
    ULONG AddRef() override { return static_cast<ULONG>(-1); }
    ULONG Release() override { return static_cast<ULONG>(-1); }
    void Invalidate(bool immediate_update) override;
    void UnlinkData() override;

    // The object's accessible manager (accessible.h), held while the control has its tree.
    const fw::TInterfacePtr<fw::IUnknown>& Accessible() const { return m_accessible; }
    void SetAccessible(fw::TInterfacePtr<fw::IUnknown> value) { m_accessible = std::move(value); }
    TLqCollection* Collection() const { return m_collection; }
    void SetCollection(TLqCollection* collection) { m_collection = collection; }
    TCustomLqListview* OwnerListview() const;
    ILqModelHost* ModelHost() const { return LqModelHost(OwnerListview()); }
    fw::TObject* Data() const { return m_data; }
    virtual void SetData(fw::TObject* data) { m_data = data; }
    const fw::TInterfacePtr<fw::IUnknown>& DataInf() const { return m_data_inf; }
    void SetDataInf(const fw::TInterfacePtr<fw::IUnknown>& value);
    const fw::TRect& ViewRect() const { return m_display_rect; }
    void SetViewRect(const fw::TRect& rect) { m_display_rect = rect; }
    // The position in the list as last numbered (TLqCollection::ReIndexItems).
    int RawIndex() const { return m_index; }
    virtual int Index() const;
    int VisibleIndex() const { return m_visible_index; }
    void SetVisibleIndex(int index) { m_visible_index = index; }
    uint16_t State() const { return m_state; }
    intptr_t Tag() const { return m_tag; }
    void SetTag(intptr_t tag) { m_tag = tag; }
    int RefCount() const { return m_ref_count; }
    bool OwnsPaintInfo() const { return m_owns_paint_info; }
    void SetOwnsPaintInfo(bool value) { m_owns_paint_info = value; }
    TLqPaintInfoBasic* PaintInfoBasic() const;
    void SetPaintInfoBasic(TLqPaintInfoBasic* info) { m_paint_info = info; }

    bool Has(TLqStorageObjectState state) const { return (m_state & LqStateBit(state)) != 0; }
    bool Bold() const { return Has(esosBold); }
    virtual bool Checked() const { return Has(esosChecked); }
    bool Cut() const { return Has(esosCut); }
    bool Destroying() const { return Has(esosDestroying); }
    bool Enabled() const { return Has(esosEnabled); }
    bool Focused() const { return Has(esosFocused); }
    bool Ghosted() const { return Has(esosGhosted); }
    bool Hilighted() const { return Has(esosHilighted); }
    bool Initialized() const { return Has(esosInitialized); }
    bool Selected() const { return Has(esosSelected); }
    bool Visible() const { return Has(esosVisible); }
    bool HotTracking() const { return Has(esosHotTracking); }
    bool CheckHovering() const { return Has(esosCheckHover); }
    bool CheckPending() const { return Has(esosCheckPending); }

    void SetBold(bool value);
    virtual void SetChecked(bool value);
    void SetCut(bool value) { set_plain(esosCut, value); }
    void SetEnabled(bool value);
    void SetFocused(bool value);
    void SetGhosted(bool value);
    void SetHilighted(bool value);
    virtual void SetInitialized(bool value);
    void SetSelected(bool value);
    void SetVisible(bool value);
    void SetHotTracking(fw::TPoint mouse_pos, bool value);
    void SetCheckHovering(bool value) { set_plain(esosCheckHover, value); }
    void SetCheckPending(bool value) { set_plain(esosCheckPending, value); }
    void MarkDestroying() { m_state |= LqStateBit(esosDestroying); }

    QString Caption() const { return GetCaptions(0); }
    void SetCaption(const QString& value) { SetCaptions(0, value); }
    int ImageIndex() const { return GetImageIndexes(0); }
    void SetImageIndex(int value) { SetImageIndexes(0, value); }
    int ImageOverlayIndex() const { return GetImageOverlayIndexes(0); }
    void SetImageOverlayIndex(int value) { SetImageOverlayIndexes(0, value); }
    // The caption, or the class name when the caption is empty.
    void GetDisplayName(QString& name) const;

    virtual bool AllowDrag(fw::TPoint viewport_point);
    // Bold and hot tracking change whenever asked; a change of bold repaints.
    virtual bool CanChangeBold(bool /*value*/) { return true; }
    virtual bool CanChangeCheck(bool value) = 0;
    virtual bool CanChangeEnable(bool value) = 0;
    virtual bool CanChangeFocus(bool value) = 0;
    virtual bool CanChangeHotTracking(bool /*value*/) { return true; }
    virtual bool CanChangeSelection(bool value) = 0;
    virtual bool CanChangeVisibility(bool value) = 0;
    virtual fw::TCustomImageList* GetDefaultImageList(TLqImageSize size) const;
    virtual TLqPaintInfoBasic* GetDefaultPaintInfo() const = 0;
    virtual void Freeing() = 0;
    virtual void GainingBold() { Invalidate(false); }
    virtual void GainingCheck() = 0;
    virtual void GainingEnable() = 0;
    virtual void GainingFocus() = 0;
    virtual void GainingGhosted() = 0;
    virtual void GainingHilight() = 0;
    virtual void GainingHotTracking(fw::TPoint mouse_pos) = 0;
    virtual void GainingSelection() = 0;
    virtual void GainingVisibility() = 0;
    virtual QString GetCaptions(int column) const = 0;
    // The image and overlay indexes of a column go to image_index of their kind.
    virtual int GetImageIndexes(int column) const { return image_index(column, eikNormal); }
    virtual int GetImageOverlayIndexes(int column) const { return image_index(column, eikOverlay); }
    virtual fw::TCustomImageList* GetImageList(int column, TLqImageSize size) = 0;
    virtual int DetailCount() const { return 0; }
    virtual int GetDetails(int /*line*/) const { return 0; }
    virtual void ImageDraw(int column, fw::TCanvas* canvas, const TLqRectArrayObject& rects,
                           TLqAlphaBlender* blender) = 0;
    virtual void ImageDrawGetSize(int column, int& width, int& height) = 0;
    virtual void ImageDrawIsCustom(int column, bool& is_custom) = 0;
    virtual void LosingBold() { Invalidate(false); }
    virtual void LosingGhosted() = 0;
    virtual void LosingHotTracking() = 0;
    virtual void ThumbnailDraw(fw::TCanvas* canvas, const fw::TRect& rect, TLqAlphaBlender* blender,
                               bool& do_default) = 0;
    virtual void Initialize() = 0;
    virtual void LosingCheck() = 0;
    virtual void LosingEnable() = 0;
    virtual void LosingFocus() = 0;
    virtual void LosingHilight() = 0;
    virtual void LosingSelection() = 0;
    virtual void LosingVisibility() = 0;
    virtual void SetCaptions(int column, const QString& value) = 0;
    virtual void SetDetailCount(int value) = 0;
    virtual void SetDetails(int line, int value) = 0;
    virtual void SetImageIndexes(int column, int value)
    {
        set_image_index(column, eikNormal, value);
    }
    virtual void SetImageOverlayIndexes(int column, int value)
    {
        set_image_index(column, eikOverlay, value);
    }
    virtual bool EditAreaHitPt(fw::TPoint viewport_point) = 0;
    virtual bool SelectionHit(const fw::TRect& rect, TLqSelectHitType type) = 0;
    virtual bool SelectionHitPt(fw::TPoint viewport_point, TLqSelectHitType type) = 0;
    // The record of every object: marker, version, the stored states. A record without
    // the marker is read as version 2. The reader raises EReadError when the stream
    // ends early. Inside a read of the control's state the states wait for its end.
    virtual void LoadFromStream(fw::TStream* S, int& version);
    // Sets the states a record keeps through their setters: Selected, Enabled, Visible,
    // Checked, Bold.
    void SetStoredState(uint16_t state);
    virtual void MakeVisible(TLqMakeVisiblePos position);
    virtual void SaveToStream(fw::TStream* S, int version);

protected:
    // The object's image index of a kind for a column, wherever its data comes from: -1
    // and nothing here.
    virtual int image_index(int /*column*/, TLqImageKind /*kind*/) const { return -1; }
    virtual void set_image_index(int /*column*/, TLqImageKind /*kind*/, int /*value*/) {}
    void set_bit(TLqStorageObjectState state, bool value)
    {
        const uint16_t before = m_state;
        if (value)
            m_state |= LqStateBit(state);
        else
            m_state &= static_cast<uint16_t>(~LqStateBit(state));
        // The layouts place the visible objects and grow a group for its focused item.
        constexpr uint16_t kLaidOut = LqStateBit(esosVisible) | LqStateBit(esosFocused);
        if (m_state != before && (LqStateBit(state) & kLaidOut) != 0 && m_collection != nullptr)
            m_collection->NoteObjectStateChange();
    }
    void set_plain(TLqStorageObjectState state, bool value);
    void notify_state_change();
    // The common end of every object's destruction, run by the concrete class's
    // destructor so that Freeing still reaches it: the object is marked destroying, its
    // accessible manager disconnected, its data object detached, the hot-track manager's
    // references to it cleared, and Freeing raised.
    void base_destruction();

private:
    friend class TLqStreamLoad;
    friend class TLqCollection;
    // The list-view tests write the kept index, to see which objects a change numbers.
    friend struct TLqIndexTestAccess;

    fw::TInterfacePtr<fw::IUnknown> m_accessible;
    TLqCollection* m_collection;
    fw::TObject* m_data = nullptr;
    fw::TInterfacePtr<fw::IUnknown> m_data_inf;
    fw::TRect m_display_rect;
    int m_index = 0;
    bool m_owns_paint_info = false;
    TLqPaintInfoBasic* m_paint_info = nullptr;
    int m_ref_count = 0;
    uint16_t m_state;
    intptr_t m_tag = 0;
    int m_visible_index = -1;
};

// The collection-item class registered under T's name, with its constructor taking
// the collection and the list it belongs in. Custom item, group and column classes
// that streams name are registered through it: RegisterClass(LqItemClass<T>()).
template <typename T>
TLqCollectionItemClass LqItemClass()
{
    static_assert(std::is_base_of_v<TLqCollectionItem, T>);
    static const TLqCollectionItemClass info = [] {
        fw::TClassInfo& found = fw::ClassOf<T>();
        found.template AddConstructor<T, TLqCollection*>();
        LqSetItemKind(&found, std::is_base_of_v<TLqItem, T>     ? TLqItemKind::Item
                              : std::is_base_of_v<TLqGroup, T>  ? TLqItemKind::Group
                              : std::is_base_of_v<TLqColumn, T> ? TLqItemKind::Column
                                                                : TLqItemKind::Other);
        return &found;
    }();
    return info;
}

}

#endif
