// The reference counting and interface answers that every component object of the
// platform shares, and an enumerator over a snapshot of records.
#ifndef PLATFORM_USER_COM_OBJECT_H
#define PLATFORM_USER_COM_OBJECT_H

#include "platform/com.h"

#include <atomic>
#include <new>
#include <utility>
#include <vector>

namespace platform::user {

// An object that answers IUnknown and each of Interfaces (all derive virtually from
// IUnknown, so there is one count). It starts with one reference, the creator's, and
// frees itself at the last Release.
template <typename... Interfaces>
class ComObject : public Interfaces... {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (iid == IUnknown::IID)
            *object = static_cast<IUnknown*>(this);
        else
            ((iid == Interfaces::IID && *object == nullptr
                  ? (*object = static_cast<Interfaces*>(this), true)
                  : false),
             ...);
        if (*object == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    ComObject() = default;
    ~ComObject() override = default;

private:
    std::atomic<ULONG> m_references{1};
};

// A reference that releases itself (IUnknown and the interfaces above).
template <typename Interface>
class ComRef {
public:
    ComRef() = default;
    // Takes over a reference that the caller holds.
    static ComRef adopt(Interface* object)
    {
        ComRef ref;
        ref.m_object = object;
        return ref;
    }
    // Counts a reference of its own.
    static ComRef share(Interface* object)
    {
        if (object != nullptr)
            object->AddRef();
        return adopt(object);
    }
    ComRef(const ComRef& other) : m_object(other.m_object)
    {
        if (m_object != nullptr)
            m_object->AddRef();
    }
    ComRef(ComRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ComRef& operator=(ComRef other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~ComRef()
    {
        if (m_object != nullptr)
            m_object->Release();
    }

    Interface* get() const { return m_object; }
    Interface* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    Interface* release() { return std::exchange(m_object, nullptr); }

private:
    Interface* m_object = nullptr;
};

// IEnumFORMATETC and IEnumSTATDATA over a snapshot. Copy(from, to) hands out one record,
// counting what the receiver must release; Forget(item) gives up what the snapshot's
// own record counted.
template <typename EnumInterface, typename Item, void (*Copy)(const Item&, Item&),
          void (*Forget)(Item&)>
class SnapshotEnumerator final : public ComObject<EnumInterface> {
public:
    // Takes over the records with what they count.
    explicit SnapshotEnumerator(std::vector<Item> items, size_t index = 0)
        : m_items(std::move(items)), m_index(index)
    {
    }

    HRESULT Next(ULONG count, Item* items, ULONG* fetched) override
    {
        if (items == nullptr || (fetched == nullptr && count != 1))
            return E_INVALIDARG;
        ULONG done = 0;
        while (done < count && m_index < m_items.size()) {
            Copy(m_items[m_index], items[done]);
            ++m_index;
            ++done;
        }
        if (fetched != nullptr)
            *fetched = done;
        return done == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        if (count > m_items.size() - m_index) {
            m_index = m_items.size();
            return S_FALSE;
        }
        m_index += count;
        return S_OK;
    }
    HRESULT Reset() override
    {
        m_index = 0;
        return S_OK;
    }
    HRESULT Clone(EnumInterface** copy) override
    {
        if (copy == nullptr)
            return E_POINTER;
        *copy = nullptr;
        try {
            std::vector<Item> items(m_items.size());
            for (size_t i = 0; i < m_items.size(); ++i)
                Copy(m_items[i], items[i]);
            // The records are handed over only when the enumerator could be made.
            *copy = new (std::nothrow) SnapshotEnumerator(std::move(items), m_index);
            if (*copy == nullptr) {
                for (Item& item : items)
                    Forget(item);
                return E_OUTOFMEMORY;
            }
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

private:
    ~SnapshotEnumerator() override
    {
        for (Item& item : m_items)
            Forget(item);
    }

    std::vector<Item> m_items;
    size_t m_index;
};

}

#endif
