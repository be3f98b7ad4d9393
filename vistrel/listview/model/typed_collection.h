// The typed list of one kind of the control's objects: the items of a group and the
// control's groups are each a collection of one base class (T) whose objects are made of
// the collection's item class (Add, Insert; the stored class unless a stream named
// another), of its virtual class (AddVirtual, InsertVirtual), of a class the caller names
// (AddCustom, InsertCustom) or of its interfaced class bound to a data object
// (AddInterfaced, InsertInterfaced).
//
// Each operation returns the new object, or nullptr where nothing is made: a nil class, a
// nil data interface, or a class that belongs in another kind of list. An index outside
// 0 .. Count raises EListError "List index out of bounds (%d)".
#ifndef VISTREL_LISTVIEW_MODEL_TYPED_COLLECTION_H
#define VISTREL_LISTVIEW_MODEL_TYPED_COLLECTION_H

#include "listview/model/persistent.h"

namespace vistrel::listview {

// T: the base class of the objects; TStored, TVirtual, TInterfaced: its three classes;
// Kind: the kind of list (LqItemKindOf) whose classes it makes objects of.
template <typename T, typename TStored, typename TVirtual, typename TInterfaced, TLqItemKind Kind>
class TLqTypedCollection : public TLqCollection {
public:
    // The item class starts as the stored class.
    explicit TLqTypedCollection(TCustomLqListview* owner) : TLqCollection(owner)
    {
        set_item_class(LqItemClass<TStored>());
    }

    // The caller passes 0 <= index < Count.
    T* Items(int index) const { return typed(TLqCollection::Items(index)); }

    T* Add(fw::TObject* data) { return Insert(Count(), data); }
    T* Insert(int index, fw::TObject* data) { return typed(TLqCollection::Insert(index, data)); }
    T* AddVirtual(fw::TObject* data) { return InsertVirtual(Count(), data); }
    T* InsertVirtual(int index, fw::TObject* data)
    {
        return typed(insert_new(index, LqItemClass<TVirtual>(), data));
    }
    T* AddCustom(TLqCollectionItemClass custom_class, fw::TObject* data)
    {
        return InsertCustom(Count(), custom_class, data);
    }
    T* InsertCustom(int index, TLqCollectionItemClass custom_class, fw::TObject* data)
    {
        return custom_class != nullptr ? typed(insert_new(index, custom_class, data)) : nullptr;
    }
    T* AddInterfaced(const fw::TInterfacePtr<fw::IUnknown>& data_inf, fw::TObject* data)
    {
        return InsertInterfaced(Count(), data_inf, data);
    }
    T* InsertInterfaced(int index, const fw::TInterfacePtr<fw::IUnknown>& data_inf,
                        fw::TObject* data)
    {
        return typed(insert_interfaced(index, LqItemClass<TInterfaced>(), data_inf, data));
    }

protected:
    bool accepts(TLqCollectionItemClass item_class) const override
    {
        return LqItemKindOf(item_class) == Kind;
    }

private:
    // The collection makes only objects of its kind (accepts), so the cast holds.
    static T* typed(TLqCollectionItem* item) { return static_cast<T*>(item); }
};

}

#endif
