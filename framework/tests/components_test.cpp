// Objects, persistent objects, components, the class registry and interfaced objects.

#include "framework/classes.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace components_tests {

using namespace fw;

namespace {

// Destructor messages in the order components die; tests clear it before use.
std::vector<std::string> g_log;

// One notification as a named listener saw it; the defaulted == lets whole sequences be compared.
struct Event {
    std::string listener;
    const TComponent* component;
    TOperation operation;
    friend bool operator==(const Event&, const Event&) = default;
};
std::vector<Event> g_events;

// Lets gtest print an event in failure messages as the listener, + or - and the component's
// address.
void PrintTo(const Event& event, std::ostream* out)
{
    *out << event.listener << (event.operation == opInsert ? " +" : " -") << event.component;
}

// A component that records its notifications and logs its end, with whether it knew
// then that it was being destroyed.
class TLogged : public TComponent {
public:
    TLogged(TComponent* owner, std::string name) : TComponent(owner), m_name(std::move(name)) {}
    ~TLogged() override
    {
        // ComponentState is read in the destructor body, before the base frees what this component
        // owns.
        g_log.push_back("~" + m_name +
                        (ComponentState().Contains(csDestroying) ? " destroying" : ""));
    }

    void Notification(TComponent* component, TOperation operation) override
    {
        // The base handling runs first, then the event is logged.
        TComponent::Notification(component, operation);
        g_events.push_back({m_name, component, operation});
        // Clears the watched pointer when that component reports its removal, so Watched never
        // returns a freed component.
        if (operation == opRemove && component == m_watched)
            m_watched = nullptr;
    }

    void Watch(TComponent* component)
    {
        m_watched = component;
        // FreeNotification asks the watched component to send this one opRemove when it goes.
        component->FreeNotification(this);
    }
    TComponent* Watched() const { return m_watched; }

private:
    std::string m_name;
    TComponent* m_watched = nullptr;
};

class TCustomItem : public TComponent {
public:
    explicit TCustomItem(TComponent* owner) : TComponent(owner) {}
};

class TOtherItem : public TPersistent {};

// Copies its number from another of its kind only.
class TNumbered : public TPersistent {
public:
    int number = 0;

protected:
    // Copies only into another TNumbered; any other destination goes to the base, which throws
    // EConvertError naming both classes.
    void AssignTo(TPersistent* dest) override
    {
        if (auto* other = dynamic_cast<TNumbered*>(dest)) {
            other->number = number;
            return;
        }
        TPersistent::AssignTo(dest);
    }
};

class TRecordingFiler : public TFiler {
public:
    // Records each defined name, adding " (empty)" when has_data is false; the reader and writer
    // are ignored.
    void DefineBinaryProperty(const QString& name, TStreamProc, TStreamProc, bool has_data) override
    {
        names.push_back(name.toStdString() + (has_data ? "" : " (empty)"));
    }
    std::vector<std::string> names;
};

class TItemsOwner : public TPersistent {
public:
    int count = 0;
    void DefineProperties(TFiler* filer) override
    {
        // Items is reported as having data only when count is at least 1.
        filer->DefineBinaryProperty(QStringLiteral("Items"), nullptr, nullptr, count >= 1);
    }
};

}

TEST(Components, OwnerFreesWhatItOwnsLastCreatedFirst)
{
    g_log.clear();
    auto* owner = new TLogged(nullptr, "owner");
    auto* first = new TLogged(owner, "first");
    // The second child and the grandchild are held only by their owners, so freeing the root must
    // free them too.
    new TLogged(owner, "second");
    new TLogged(first, "grandchild");
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(0), first);
    EXPECT_EQ(first->Owner(), owner);
    // Index 2 is past the two owned components and throws EListError.
    EXPECT_THROW(owner->Components(2), EListError);

    // Each destructor body runs before the base frees what the component owns; Free
    // marks the whole tree as being destroyed before any of it goes.
    Free(owner);
    EXPECT_EQ(g_log, (std::vector<std::string>{"~owner destroying", "~second destroying",
                                               "~first destroying", "~grandchild destroying"}));
}

TEST(Components, OwnerAndSiblingsHearOfInsertAndRemove)
{
    g_events.clear();
    // TOwned frees the owner, and with it the remaining children, at the end of the test.
    TOwned<TLogged> owner(new TLogged(nullptr, "owner"));
    auto* a = new TLogged(owner.get(), "a");
    EXPECT_EQ(g_events, (std::vector<Event>{{"owner", a, opInsert}}));
    g_events.clear();
    auto* b = new TLogged(owner.get(), "b");
    // The owner's base tells every owned component before the owner's own handler
    // runs; the new one is still a bare component while it is told.
    EXPECT_EQ(g_events, (std::vector<Event>{{"a", b, opInsert}, {"owner", b, opInsert}}));
    g_events.clear();

    Free(a);
    // The remaining sibling hears first, then the owner, and b moves up to index 0.
    EXPECT_EQ(g_events, (std::vector<Event>{{"b", a, opRemove}, {"owner", a, opRemove}}));
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(b->ComponentIndex(), 0);
}

TEST(Components, FreeNotificationTellsTheWatcherAndEndsWithEitherSide)
{
    g_events.clear();
    auto* watcher = new TLogged(nullptr, "watcher");
    auto* images = new TLogged(nullptr, "images");
    watcher->Watch(images);
    // Freeing the watched component sends opRemove to the watcher, which clears its pointer.
    Free(images);
    EXPECT_EQ(watcher->Watched(), nullptr);
    EXPECT_EQ(g_events, (std::vector<Event>{{"watcher", images, opRemove}}));

    // The watcher goes first: the watched one tells it nothing later (the sanitizer
    // would see the call into freed memory).
    images = new TLogged(nullptr, "images");
    watcher->Watch(images);
    g_events.clear();
    Free(watcher);
    // The link runs both ways: the watched one hears that the watcher is going.
    EXPECT_EQ(g_events, (std::vector<Event>{{"images", watcher, opRemove}}));
    g_events.clear();
    Free(images);
    EXPECT_TRUE(g_events.empty());

    // RemoveFreeNotification ends the link.
    watcher = new TLogged(nullptr, "watcher");
    images = new TLogged(nullptr, "images");
    watcher->Watch(images);
    images->RemoveFreeNotification(watcher);
    g_events.clear();
    Free(images);
    EXPECT_TRUE(g_events.empty());
    Free(watcher);
}

TEST(Components, TagAndLoadingState)
{
    class TLoader : public TComponent {
    public:
        TLoader() : TComponent(nullptr) {}
        void Load()
        {
            // csLoading is set from Loading until Loaded clears it.
            Loading();
            during = ComponentState().Contains(csLoading);
            Loaded();
        }
        bool during = false;
    };
    TLoader loader;
    loader.SetTag(-7);
    EXPECT_EQ(loader.Tag(), -7);
    loader.Load();
    EXPECT_TRUE(loader.during);
    EXPECT_FALSE(loader.ComponentState().Contains(csLoading));
}

TEST(Classes, ClassNamesComeWithoutNamespaces)
{
    const TStringList list;
    // The name comes without namespaces, even through a base reference or for a class in an
    // anonymous namespace.
    EXPECT_EQ(list.ClassName(), QStringLiteral("TStringList"));
    const TObject& as_base = list;
    EXPECT_EQ(as_base.ClassName(), QStringLiteral("TStringList"));
    EXPECT_EQ(ClassOf<TCustomItem>().ClassName(), QStringLiteral("TCustomItem"));
}

TEST(Classes, RegistryFindsClassesByNameAndMakesTheirObjects)
{
    // Registers TCustomItem with a constructor taking a TComponent*, the owner.
    const TPersistentClass item_class = RegisterClass<TCustomItem, TComponent*>();
    EXPECT_EQ((RegisterClass<TCustomItem, TComponent*>()), item_class); // again: nothing new
    // Lookup by name ignores letter case.
    EXPECT_EQ(GetClass(QStringLiteral("tcustomitem")), item_class);
    EXPECT_EQ(GetClass(QStringLiteral("TNoSuchItem")), nullptr);
    try {
        FindClass(QStringLiteral("TNoSuchItem"));
        FAIL() << "no error";
    } catch (const EClassNotFound& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Class TNoSuchItem not found"));
    }

    TOwned<TComponent> owner(new TComponent(nullptr));
    // Calls the registered constructor with the owner and hands the object back as a TComponent.
    TComponent* made = FindClass(QStringLiteral("TCustomItem"))->Create<TComponent>(owner.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ClassName(), QStringLiteral("TCustomItem"));
    EXPECT_EQ(made->Owner(), owner.get());
    // No constructor registered for these arguments, or no object of the kind asked.
    EXPECT_EQ(item_class->Create<TComponent>(), nullptr);
    EXPECT_EQ(item_class->Create<TStrings>(owner.get()), nullptr);
    // Only the first object made remains owned, since the one of the wrong kind was freed.
    EXPECT_EQ(owner->ComponentCount(), 1); // the object of the wrong kind was freed

    // The registry is global, so each test unregisters what it registered.
    UnRegisterClass(item_class);
    EXPECT_EQ(GetClass(QStringLiteral("TCustomItem")), nullptr);
}

TEST(Classes, ARegisteredNameCannotGoToAnotherClass)
{
    class TCustomItem {}; // same plain name, another class
    static_assert(!std::is_same_v<TCustomItem, components_tests::TCustomItem>);
    // The name TCustomItem is taken first; TOtherItem then registers, and the local class of the
    // same plain name is refused.
    RegisterClass<components_tests::TCustomItem, TComponent*>();
    try {
        RegisterClass(&ClassOf<TOtherItem>());
        RegisterClass(&ClassInfoOf(typeid(TCustomItem)));
        FAIL() << "no error";
    } catch (const EFilerError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("A class named TCustomItem already exists"));
    }
    UnRegisterClass(&ClassOf<components_tests::TCustomItem>());
    UnRegisterClass(&ClassOf<TOtherItem>());
}

TEST(Persistent, AssignGoesThroughAssignToAndNamesBothClassesWhenItCannot)
{
    TNumbered a;
    TNumbered b;
    a.number = 5;
    b.Assign(&a);
    EXPECT_EQ(b.number, 5);

    TOtherItem other;
    try {
        // Assign asks the source to AssignTo the target, and TNumbered refuses a TOtherItem.
        other.Assign(&a);
        FAIL() << "no error";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Cannot assign a TNumbered to a TOtherItem"));
    }
    try {
        // A null source is refused, named as nil in the message.
        b.Assign(nullptr);
        FAIL() << "no error";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Cannot assign a nil to a TNumbered"));
    }
}

TEST(Persistent, DefinePropertiesTellsTheFilerOfBinaryProperties)
{
    TRecordingFiler filer;
    TItemsOwner owner;
    owner.DefineProperties(&filer);
    owner.count = 2;
    // The same filer is used twice, first with count 0 and then with count 2.
    owner.DefineProperties(&filer);
    EXPECT_EQ(filer.names, (std::vector<std::string>{"Items (empty)", "Items"}));
    TOtherItem plain;
    plain.DefineProperties(&filer); // the base defines none
    EXPECT_EQ(filer.names.size(), 2u);
}

namespace {

// IUnknown is a virtual base, so a class that takes both interfaces has one IUnknown and one
// reference count.
class IFirst : public virtual IUnknown {
public:
    static constexpr TGUID IID = TGUID::Parse("{E4F0D3DE-B2BD-4EC0-B24B-8A9B85B23A63}");
    virtual int First() = 0;
};

class ISecond : public virtual IUnknown {
public:
    static constexpr TGUID IID = TGUID::Parse("{0761d4f5-d451-4a6d-bfdc-b3000ffd0299}");
    virtual int Second() = 0;
};

int g_alive = 0;

// Its QueryInterface answers IFirst and ISecond and leaves every other request to
// TInterfacedObject.
class TBoth : public TInterfacedObject, public IFirst, public ISecond {
public:
    TBoth()
    {
        ++g_alive;
        // Handing itself out during construction must not free it.
        const TInterfacePtr<IFirst> self(static_cast<IFirst*>(this));
    }
    ~TBoth() override { --g_alive; }

    HRESULT QueryInterface(const TGUID& iid, void** object) override
    {
        // Tries each interface in turn and otherwise lets the base answer or refuse.
        if (AnswerInterface<IFirst>(this, iid, object) ||
            AnswerInterface<ISecond>(this, iid, object))
            return S_OK;
        return TInterfacedObject::QueryInterface(iid, object);
    }
    int First() override { return 1; }
    int Second() override { return 2; }
};

}

TEST(Interfaces, ObjectsLiveAsLongAsTheirReferences)
{
    // The parsed fields must match the GUID text, whatever its letter case.
    static_assert(IFirst::IID.Data1 == 0xE4F0D3DE && IFirst::IID.Data2 == 0xB2BD &&
                  IFirst::IID.Data4[0] == 0xB2 && IFirst::IID.Data4[7] == 0x63);
    static_assert(ISecond::IID.Data3 == 0x4A6D && ISecond::IID.Data4[1] == 0xDC);
    {
        TInterfacePtr<TBoth> object = NewInterfaced<TBoth>();
        EXPECT_EQ(g_alive, 1);
        // NewInterfaced hands the object out with one reference.
        EXPECT_EQ(object->RefCount(), 1);

        // Each successful query adds a reference, so the count becomes 2.
        TInterfacePtr<ISecond> second = Supports<ISecond>(static_cast<IFirst*>(object.get()));
        ASSERT_TRUE(second);
        EXPECT_EQ(second->Second(), 2);
        EXPECT_EQ(object->RefCount(), 2);
        TInterfacePtr<IFirst> first = Supports<IFirst>(second.get());
        ASSERT_TRUE(first);
        EXPECT_EQ(first->First(), 1);
        EXPECT_TRUE(Supports<IUnknown>(first.get()));

        object.reset();
        second.reset();
        // Only the last reference to go frees the object.
        EXPECT_EQ(g_alive, 1); // `first` still holds it
        first.reset();
        EXPECT_EQ(g_alive, 0);
    }
    EXPECT_EQ(g_alive, 0);
}

TEST(Interfaces, UnknownInterfacesAreRefused)
{
    TInterfacePtr<TInterfacedObject> plain = NewInterfaced<TInterfacedObject>();
    // answer starts out not null, so the test can see a failed query clear it.
    void* answer = &answer;
    EXPECT_EQ(plain->QueryInterface(IFirst::IID, &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
    // A null out pointer gets E_INVALIDARG instead of a write.
    EXPECT_EQ(plain->QueryInterface(IFirst::IID, nullptr), E_INVALIDARG);
    EXPECT_FALSE(Supports<IFirst>(static_cast<IUnknown*>(plain.get())));
    EXPECT_FALSE(Supports<IFirst>(static_cast<IUnknown*>(nullptr)));
    // Failed queries leave the count where it was.
    EXPECT_EQ(plain->RefCount(), 1);
}

}
