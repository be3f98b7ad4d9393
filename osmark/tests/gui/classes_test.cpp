/*
 * Exercises the object and class system through probe classes whose dispatcher logs each message
 * into g_calls and keeps a value in its slice of the instance data. Objects are made up the
 * superclass chain and messages are sent to chosen levels. Public classes are kept by version,
 * looked up ignoring case and newest first, and freed together with their subclasses unless an
 * object lives on. Class modules are found along the class path in a fixed order and loaded with
 * dlopen. Expunging and re-initialising run in child processes because they change global
 * registries for good.
 */
#include "osmark/assigns.h"
#include "osmark/bitmaps.h"
#include "osmark/classes.h"
#include "osmark/gadget_classes.h"
#include "osmark/gui_services.h"
#include "osmark/memory.h"
#include "osmark/raster_ports.h"
#include "osmark/testing.h"
#include "test_support/allocation_sweep.h"
#include "osmark/windows.h"
#include "test_support/child_process.h"
#include "test_support/files.h"
#include "test_support/temp_folder.h"
#include "test_support/osmark_blocks.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace classes_tests {

namespace {

// A probe class records every method it is sent and keeps, in its own instance data,
// the class that initialised it and one value (the attribute kValue).
constexpr Tag kValue = TagUser | 0x7101;
// Answers the class whose dispatcher handles it, without passing it on.
constexpr uintptr_t kWhoAnswers = 0x7102;

// Each level of a probe chain has its own ProbeData. owner records which class filled that slice.
struct ProbeData {
    Class* owner;
    uintptr_t value;
};

// A snapshot of one dispatch. The context is copied by value so it can be checked after the
// message is gone.
struct Call {
    Class* cl;
    Object* object;
    uintptr_t method;
    bool had_context;
    GadgetContext context;
};
// Shared by every probe class. It is cleared in SetUp and TearDown and before each phase a test
// checks.
std::vector<Call> g_calls;

ProbeData* probe_data(Class* cl, Object* object)
{
    return static_cast<ProbeData*>(INST_DATA(cl, object));
}

// Logs the call before acting on it, so every message that reaches a probe level appears in
// g_calls, including ones passed on.
uintptr_t dispatch_probe(Class* cl, Object* object, Msg* message)
{
    Call call{cl, object, message->MethodID, false, {}};
    if (message->MethodID == OM_SET) {
        const auto* set = reinterpret_cast<SetMsg*>(message);
        if (set->sm_Context != nullptr) {
            call.had_context = true;
            call.context = *set->sm_Context;
        }
    }
    g_calls.push_back(call);
    switch (message->MethodID) {
    case kWhoAnswers:
        return reinterpret_cast<uintptr_t>(cl);
    case OM_NEW: {
        // The superclass chain allocates the object first. Only after that can this level fill its
        // own slice; a result of 0 means nothing was made.
        const uintptr_t made = DoSuperMethodA(cl, object, message);
        if (made != 0) {
            ProbeData* data = probe_data(cl, reinterpret_cast<Object*>(made));
            data->owner = cl;
            // OM_NEW's message is read through SetMsg to reach its attribute list. kValue defaults
            // to 0 when absent.
            data->value = GetTagData(kValue, 0, reinterpret_cast<SetMsg*>(message)->sm_AttrList);
        }
        return made;
    }
    case OM_SET: {
        ProbeData* data = probe_data(cl, object);
        // The current value is the default, so a set without kValue keeps it. The result is 1
        // whatever the superclass answers.
        data->value =
            GetTagData(kValue, data->value, reinterpret_cast<SetMsg*>(message)->sm_AttrList);
        DoSuperMethodA(cl, object, message);
        return 1;
    }
    case OM_GET: {
        const auto* get = reinterpret_cast<GetAttrMsg*>(message);
        if (get->gm_AttrID != kValue)
            return DoSuperMethodA(cl, object, message);
        *get->gm_Storage = probe_data(cl, object)->value;
        return 1;
    }
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

Class* make_probe_class(const char* name, Class* superclass, uint32_t version = 0,
                        const char* super_name = "rootclass")
{
    // A superclass name is passed only when no superclass pointer is given. Dispatcher and version
    // are filled in afterwards, before any AddClass compares versions.
    Class* cl = MakeClass(name, superclass == nullptr ? super_name : nullptr, superclass,
                          sizeof(ProbeData));
    if (cl != nullptr) {
        cl->cl_Dispatcher = dispatch_probe;
        cl->cl_Version = version;
    }
    return cl;
}

// Made public, or nullptr.
Class* publish_probe_class(const char* name, uint32_t version = 0)
{
    Class* cl = make_probe_class(name, nullptr, version);
    // AddClass answers 0 when it refuses the class, for example over a version that is not higher
    // or an empty name. The class is then freed so nothing is left behind.
    if (cl != nullptr && AddClass(cl) == 0) {
        FreeClass(cl);
        return nullptr;
    }
    return cl;
}

std::vector<uintptr_t> methods_of(const std::vector<Call>& calls)
{
    std::vector<uintptr_t> methods;
    for (const Call& call : calls)
        methods.push_back(call.method);
    return methods;
}

std::vector<Class*> classes_of(const std::vector<Call>& calls)
{
    std::vector<Class*> classes;
    for (const Call& call : calls)
        classes.push_back(call.cl);
    return classes;
}

using test_support::live_blocks;

uint32_t requesters_shown()
{
    // Reads the count of easy requesters shown. Tests compare it before and after a call.
    OsmarkGuiCounters counters{};
    osmark_testing_gui_counters(&counters);
    return counters.easy_request;
}

class Classes : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        // The class table keeps its vector once it has one: made here, it does not
        // count among the blocks a test leaves behind.
        FreeClass(MakeClass(nullptr, "rootclass", nullptr, 0));
    }
    void TearDown() override { g_calls.clear(); }
};

// --- objects and dispatch ---------------------------------------------------------

TEST_F(Classes, CreationGoesUpTheChainAndEachClassFillsItsOwnData)
{
    Class* base = make_probe_class("chain_base", nullptr);
    ASSERT_NE(base, nullptr);
    Class* sub = make_probe_class("chain_sub", base);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->cl_Super, base);
    EXPECT_EQ(base->cl_SubclassCount, 1u);
    // Each subclass places its slice after its superclass's, here ProbeData's size past the base
    // offset.
    EXPECT_EQ(sub->cl_InstOffset, base->cl_InstOffset + sizeof(ProbeData));

    Object* object = NewObject(sub, nullptr, kValue, 7, TagEnd);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(methods_of(g_calls), (std::vector<uintptr_t>{OM_NEW, OM_NEW}));
    EXPECT_EQ(classes_of(g_calls), (std::vector<Class*>{sub, base}));
    EXPECT_EQ(g_calls[0].object, reinterpret_cast<Object*>(sub)) << "the class to make";
    EXPECT_EQ(g_calls[1].object, reinterpret_cast<Object*>(sub)) << "passed up unchanged";

    ObjectHeader* header = ObjectHeaderOf(object);
    EXPECT_EQ(header->oh_Class, sub);
    // A fresh object's node links to itself, which marks it as in no list.
    EXPECT_EQ(header->oh_Node.mln_Succ, &header->oh_Node);
    EXPECT_EQ(header->oh_Node.mln_Pred, &header->oh_Node);
    EXPECT_EQ(sub->cl_ObjectCount, 1u);
    // The class count covers only the class the object was made from.
    EXPECT_EQ(base->cl_ObjectCount, 0u) << "counted for the true class only";
    EXPECT_EQ(probe_data(base, object)->owner, base);
    EXPECT_EQ(probe_data(sub, object)->owner, sub);
    EXPECT_EQ(probe_data(sub, object)->value, 7u);

    g_calls.clear();
    DisposeObject(object);
    EXPECT_EQ(methods_of(g_calls), (std::vector<uintptr_t>{OM_DISPOSE, OM_DISPOSE}));
    EXPECT_EQ(classes_of(g_calls), (std::vector<Class*>{sub, base}));
    EXPECT_EQ(sub->cl_ObjectCount, 0u);
    // Freeing the base also frees sub, which has no live object left.
    EXPECT_EQ(FreeClass(base), 1);
}

TEST_F(Classes, InstanceDataIsAlignedWhateverTheSuperclassSize)
{
    struct Row {
        uint32_t super_size;
        uint32_t offset;
    };
    // The sub's offset is the superclass size rounded up to a multiple of 8: 1 and 4 give 8, 12
    // gives 16, 0 stays 0. The third class adds sub's 4 bytes, rounded to 8.
    const Row rows[] = {{0, 0}, {1, 8}, {4, 8}, {8, 8}, {12, 16}, {16, 16}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.super_size);
        Class* base = MakeClass(nullptr, "rootclass", nullptr, row.super_size);
        ASSERT_NE(base, nullptr);
        Class* sub = MakeClass(nullptr, nullptr, base, 4);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->cl_InstOffset, row.offset);
        Class* third = MakeClass(nullptr, nullptr, sub, 0);
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(third->cl_InstOffset, row.offset + 8) << "offsets add up down the chain";
        EXPECT_EQ(FreeClass(base), 1);
    }
}

TEST_F(Classes, MethodsReachTheClassesTheyAreSentTo)
{
    Class* base = make_probe_class("reach_base", nullptr);
    Class* sub = make_probe_class("reach_sub", base);
    ASSERT_NE(sub, nullptr);
    Object* object = NewObject(sub, nullptr, TagEnd);
    ASSERT_NE(object, nullptr);

    // DoMethod starts at the object's class, DoSuperMethod at the given class's superclass, and
    // CoerceMethod at the given class itself.
    EXPECT_EQ(DoMethod(object, kWhoAnswers), reinterpret_cast<uintptr_t>(sub));
    EXPECT_EQ(DoSuperMethod(sub, object, kWhoAnswers), reinterpret_cast<uintptr_t>(base));
    EXPECT_EQ(CoerceMethod(base, object, kWhoAnswers), reinterpret_cast<uintptr_t>(base));
    // Above base lies rootclass, which answers 0 to a method it does not know.
    EXPECT_EQ(DoSuperMethod(base, object, kWhoAnswers), 0u) << "rootclass ignores it";

    // The attribute twins: SetSuperAttrs skips the object's own class and sends no
    // context; SetAttrsWithContext sends the context it is given.
    g_calls.clear();
    EXPECT_EQ(SetSuperAttrs(sub, object, kValue, 3, TagEnd), 1u);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].cl, base);
    EXPECT_FALSE(g_calls[0].had_context);
    EXPECT_EQ(probe_data(base, object)->value, 3u);
    EXPECT_EQ(probe_data(sub, object)->value, 0u);

    g_calls.clear();
    GadgetContext context{};
    context.gc_Left = 42;
    // Two calls are logged, sub first and then base through DoSuperMethodA. Only the call made by
    // SetAttrsWithContext carries the context.
    EXPECT_EQ(SetAttrsWithContext(&context, object, kValue, 4, TagEnd), 1u);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_TRUE(g_calls[0].had_context);
    EXPECT_EQ(g_calls[0].context.gc_Left, 42);
    EXPECT_EQ(probe_data(sub, object)->value, 4u);

    DisposeObject(object);
    EXPECT_EQ(FreeClass(base), 1);
}

TEST_F(Classes, NullArgumentsAreRefusedWithoutACall)
{
    Class* cl = make_probe_class("null_probe", nullptr);
    ASSERT_NE(cl, nullptr);
    Object* object = NewObject(cl, nullptr, TagEnd);
    ASSERT_NE(object, nullptr);
    g_calls.clear();
    Msg message = {kWhoAnswers};
    uintptr_t value = 0;
    Node* no_node = nullptr;

    struct Row {
        const char* what;
        uintptr_t result;
    };
    // Every call runs while the array is built, before g_calls is checked. cl->cl_Super is
    // rootclass, which has no superclass to send to.
    const Row rows[] = {
        {"DoMethodA without object", DoMethodA(nullptr, &message)},
        {"DoMethodA without message", DoMethodA(object, nullptr)},
        {"DoSuperMethodA without class", DoSuperMethodA(nullptr, object, &message)},
        {"DoSuperMethodA without object", DoSuperMethodA(cl, nullptr, &message)},
        {"DoSuperMethodA without message", DoSuperMethodA(cl, object, nullptr)},
        {"DoSuperMethodA above rootclass", DoSuperMethodA(cl->cl_Super, object, &message)},
        {"CoerceMethodA without class", CoerceMethodA(nullptr, object, &message)},
        {"CoerceMethodA without object", CoerceMethodA(cl, nullptr, &message)},
        {"CoerceMethodA without message", CoerceMethodA(cl, object, nullptr)},
        {"SetAttrsA without object", SetAttrsA(nullptr, nullptr, nullptr)},
        {"GetAttr without object", static_cast<uintptr_t>(GetAttr(kValue, nullptr, &value))},
        {"GetAttr without result", static_cast<uintptr_t>(GetAttr(kValue, object, nullptr))},
        {"NewObjectA without class or name",
         reinterpret_cast<uintptr_t>(NewObjectA(nullptr, nullptr, nullptr))},
        {"NextObject without cursor", reinterpret_cast<uintptr_t>(NextObject(nullptr))},
        {"NextObject on a NULL node", reinterpret_cast<uintptr_t>(NextObject(&no_node))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.result, 0u);
    }
    DisposeObject(nullptr);
    EXPECT_TRUE(g_calls.empty());
    // The object count is unchanged, so DisposeObject(nullptr) disposed of nothing.
    EXPECT_EQ(cl->cl_ObjectCount, 1u);

    DisposeObject(object);
    EXPECT_EQ(FreeClass(cl), 1);
}

TEST_F(Classes, AClassWithoutDispatcherMakesNoObject)
{
    Class* cl = MakeClass(nullptr, "rootclass", nullptr, 8);
    ASSERT_NE(cl, nullptr);
    // A class without a dispatcher makes no object and counts none.
    EXPECT_EQ(NewObject(cl, nullptr, TagEnd), nullptr);
    EXPECT_EQ(cl->cl_ObjectCount, 0u);
    EXPECT_EQ(FreeClass(cl), 1);
}

TEST_F(Classes, GetAttrAnswersTheRootAttributes)
{
    Object* object = NewObject(nullptr, "ROOTCLASS", TagEnd);
    ASSERT_NE(object, nullptr) << "rootclass is public from start-up; names ignore case";
    EXPECT_EQ(OBJECT_CLASS(object)->cl_Super, nullptr);

    struct Row {
        uint32_t attribute;
        int32_t result;
        uintptr_t value;
    };
    constexpr uintptr_t kUntouched = 0xA5A5;
    // AlwaysOne and AlwaysZero answer 1 and store their value. NoRequester and unknown attributes
    // answer 0 and leave the storage untouched.
    const Row rows[] = {
        {OBJA_AlwaysOne, 1, 1},
        {OBJA_AlwaysZero, 1, 0},
        {OBJA_NoRequester, 0, kUntouched},
        {kValue, 0, kUntouched},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.attribute);
        uintptr_t value = kUntouched;
        EXPECT_EQ(GetAttr(row.attribute, object, &value), row.result);
        EXPECT_EQ(value, row.value);
    }
    DisposeObject(object);
}

TEST_F(Classes, UnknownTagsAreIgnored)
{
    Class* cl = make_probe_class("tags_probe", nullptr);
    ASSERT_NE(cl, nullptr);
    Object* object = NewObject(cl, nullptr, TagUser | 0xFFFF, 1, kValue, 9, TagEnd);
    ASSERT_NE(object, nullptr);
    uintptr_t value = 0;
    EXPECT_EQ(GetAttr(kValue, object, &value), 1);
    EXPECT_EQ(value, 9u);
    // SetAttrs answers 1 for a tag list that holds only unknown tags, and the stored value stays
    // 9.
    EXPECT_EQ(SetAttrs(object, nullptr, TagUser | 0xFFFE, 5, TagEnd), 1u);
    EXPECT_EQ(GetAttr(kValue, object, &value), 1);
    EXPECT_EQ(value, 9u);
    DisposeObject(object);
    EXPECT_EQ(FreeClass(cl), 1);
}

TEST_F(Classes, SetAttrsSendsTheWindowContextOnlyWhenTheWindowIsVisible)
{
    Class* cl = make_probe_class("context_probe", nullptr);
    ASSERT_NE(cl, nullptr);
    Object* object = NewObject(cl, nullptr, TagEnd);
    ASSERT_NE(object, nullptr);
    BitMap* bitmap = AllocBitMap(8, 8, nullptr);
    ASSERT_NE(bitmap, nullptr);
    RastPort* port = AllocBitMapRastPort(bitmap);
    ASSERT_NE(port, nullptr);
    Window window{};
    window.win_Left = 10;
    window.win_Top = 20;
    window.win_Width = 300;
    window.win_Height = 200;
    window.win_RPort = port;

    struct Row {
        const char* what;
        Window* window;
        uint32_t flags;
        bool context;
    };
    const Row rows[] = {
        {"no window", nullptr, 0, false},
        {"hidden window", &window, 0, false},
        {"visible window", &window, WFLG_VISIBLE, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The pen and draw mode are set again on each row, so any reset done by SetAttrs is seen
        // afresh.
        window.win_Flags = row.flags;
        const APenData pen = {0x123456, 3, 2};
        SetAPenData(port, &pen);
        SetDrMd(port, -2);
        g_calls.clear();
        EXPECT_EQ(SetAttrs(object, row.window, kValue, 11, TagEnd), 1u);
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(probe_data(cl, object)->value, 11u);
        ASSERT_EQ(g_calls[0].had_context, row.context);
        APenData now{};
        GetAPenData(port, &now);
        // No context is sent without a visible window, and then the port keeps its pen and draw
        // mode.
        if (!row.context) {
            EXPECT_EQ(now.apd_Colour, 0x123456u) << "the port is left alone";
            EXPECT_EQ(GetDrMd(port), -2);
            continue;
        }
        const GadgetContext& context = g_calls[0].context;
        EXPECT_EQ(context.gc_Window, &window);
        EXPECT_EQ(context.gc_RPort, port);
        EXPECT_EQ(context.gc_Left, 10);
        EXPECT_EQ(context.gc_Top, 20);
        EXPECT_EQ(context.gc_Width, 300);
        EXPECT_EQ(context.gc_Height, 200);
        for (uintptr_t word : context.gc_Reserved)
            EXPECT_EQ(word, 0u);
        // When the context is sent, the port comes with colour 0, width 1, style 0 and draw mode
        // -1.
        EXPECT_EQ(now.apd_Colour, 0u);
        EXPECT_EQ(now.apd_Width, 1u);
        EXPECT_EQ(now.apd_Style, 0u);
        EXPECT_EQ(GetDrMd(port), -1);
    }
    FreeBitMapRastPort(port);
    FreeBitMap(bitmap);
    DisposeObject(object);
    EXPECT_EQ(FreeClass(cl), 1);
}

TEST_F(Classes, ObjectsJoinAndLeaveListsAndAreWalkedInOrder)
{
    List list;
    NewList(&list);
    Node* cursor = list.lh_Head;
    // On an empty list NextObject returns nullptr at once.
    EXPECT_EQ(NextObject(&cursor), nullptr) << "an empty list ends at once";

    Object* objects[3] = {};
    for (Object*& object : objects) {
        object = NewObject(nullptr, "rootclass", TagEnd);
        ASSERT_NE(object, nullptr);
        AddTailMsg add = {OM_ADDTAIL, &list};
        DoMethodA(object, reinterpret_cast<Msg*>(&add));
    }
    const auto walk = [&list] {
        std::vector<Object*> seen;
        Node* node = list.lh_Head;
        // NextObject returns the object at the cursor and moves the cursor on.
        while (Object* object = NextObject(&node))
            seen.push_back(object);
        EXPECT_EQ(NextObject(&node), nullptr) << "the end stays the end";
        return seen;
    };
    EXPECT_EQ(walk(), (std::vector<Object*>{objects[0], objects[1], objects[2]}));

    // A second OM_REMOVE on an unlinked object finds its node linked to itself and leaves the list
    // as it was.
    for (int twice = 0; twice < 2; ++twice) {
        DoMethod(objects[1], OM_REMOVE);
        ObjectHeader* header = ObjectHeaderOf(objects[1]);
        EXPECT_EQ(header->oh_Node.mln_Succ, &header->oh_Node);
        EXPECT_EQ(walk(), (std::vector<Object*>{objects[0], objects[2]}));
    }
    // objects[1] is removed a third time here, which is harmless for the same reason.
    for (Object* object : objects) {
        DoMethod(object, OM_REMOVE);
        DisposeObject(object);
    }
    EXPECT_TRUE(IsListEmpty(&list));
}

// --- public classes -----------------------------------------------------------------

TEST_F(Classes, AddClassKeepsTheHigherVersion)
{
    struct Row {
        const char* name;
        uint32_t first;
        uint32_t second;
        bool added;
    };
    // An equal or lower version is refused and a higher one is added. The comparison is unsigned,
    // so 0xFFFFFFFF beats 1.
    const Row rows[] = {
        {"version_equal", 0, 0, false},
        {"version_lower", 5, 3, false},
        {"version_higher", 5, 6, true},
        {"version_unsigned", 1, 0xFFFFFFFFu, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Class* first = publish_probe_class(row.name, row.first);
        ASSERT_NE(first, nullptr);
        Class* second = make_probe_class(row.name, nullptr, row.second);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(AddClass(second), row.added ? 1 : 0);

        Class* winner = row.added ? second : first;
        Class* loser = row.added ? first : second;
        EXPECT_EQ(ObtainClass(row.name), winner);
        // OBJA_NoRequester keeps a failed lookup from showing a requester.
        Object* object = NewObject(nullptr, row.name, OBJA_NoRequester, 1, TagEnd);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(OBJECT_CLASS(object), winner);
        DisposeObject(object);
        // The winner is public and not superseded. A superseded loser stays public; a refused one
        // is never public.
        EXPECT_EQ(winner->cl_Flags & (CLF_PUBLIC | CLF_SUPERSEDED), CLF_PUBLIC);
        EXPECT_EQ(loser->cl_Flags & (CLF_PUBLIC | CLF_SUPERSEDED),
                  row.added ? CLF_PUBLIC | CLF_SUPERSEDED : 0u);
        EXPECT_EQ(FreeClass(first), 1);
        EXPECT_EQ(FreeClass(second), 1);
    }
}

TEST_F(Classes, AVersionIsComparedWithTheNewestClassOfTheName)
{
    Class* oldest = publish_probe_class("newest_first", 1);
    Class* newest = make_probe_class("newest_first", nullptr, 3);
    Class* between = make_probe_class("newest_first", nullptr, 2);
    ASSERT_NE(between, nullptr);
    EXPECT_EQ(AddClass(newest), 1);
    // Version 2 beats the superseded version 1 but not the newest, version 3, so it is refused.
    EXPECT_EQ(AddClass(between), 0) << "higher than the superseded class, not than the newest";
    EXPECT_EQ(ObtainClass("newest_first"), newest);
    for (Class* cl : {oldest, newest, between})
        EXPECT_EQ(FreeClass(cl), 1);
}

TEST_F(Classes, NamesThatDifferInCaseAreDifferentClassesFoundNewestFirst)
{
    Class* lower = publish_probe_class("casename");
    Class* upper = publish_probe_class("CASENAME");
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    // The two names differ in case, so neither supersedes the other. Yet a lookup ignoring case
    // finds both and takes the newer, upper.
    EXPECT_EQ((upper->cl_Flags & CLF_SUPERSEDED), 0u);
    EXPECT_EQ((lower->cl_Flags & CLF_SUPERSEDED), 0u);
    Object* object = NewObject(nullptr, "casename", TagEnd);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(OBJECT_CLASS(object), upper);
    DisposeObject(object);

    RemoveClass(upper);
    EXPECT_EQ(upper->cl_Flags & CLF_PUBLIC, 0u);
    // Removing a class that is already withdrawn is allowed and changes nothing.
    RemoveClass(upper);
    EXPECT_EQ(ObtainClass("CASENAME"), lower);
    EXPECT_EQ(FreeClass(upper), 1);
    EXPECT_EQ(FreeClass(lower), 1);
}

TEST_F(Classes, FreeClassWithALiveObjectWithdrawsTheClassButKeepsIt)
{
    const uint32_t live_before = live_blocks();
    Class* cl = publish_probe_class("kept_alive");
    ASSERT_NE(cl, nullptr);
    Object* object = NewObject(nullptr, "kept_alive", TagEnd);
    ASSERT_NE(object, nullptr);

    // FreeClass answers 0 while an object lives. It withdraws the class from the public list but
    // keeps it, so the existing object still dispatches.
    EXPECT_EQ(FreeClass(cl), 0);
    EXPECT_EQ(cl->cl_Flags & CLF_PUBLIC, 0u);
    const uint32_t shown = requesters_shown();
    EXPECT_EQ(NewObject(nullptr, "kept_alive", OBJA_NoRequester, 1, TagEnd), nullptr);
    EXPECT_EQ(requesters_shown(), shown);
    EXPECT_EQ(DoMethod(object, kWhoAnswers), reinterpret_cast<uintptr_t>(cl)) << "still works";

    DisposeObject(object);
    EXPECT_EQ(FreeClass(cl), 1);
    // Once the object is gone the class frees, and every block the test took is back.
    EXPECT_EQ(live_blocks(), live_before);
}

TEST_F(Classes, FreeClassFreesItsSubclassesUnlessOneHasObjects)
{
    // Subclasses side by side in the class table, the first with a subclass of its own
    // further on, so that freeing it shifts the table under the walk by two.
    const uint32_t live_before = live_blocks();
    Class* top = publish_probe_class("tree_top");
    ASSERT_NE(top, nullptr);
    Class* first = make_probe_class("tree_first", top);
    Class* second = make_probe_class("tree_second", top);
    Class* third = make_probe_class("tree_third", top);
    Class* unrelated = make_probe_class("tree_unrelated", nullptr);
    Class* grandchild = make_probe_class("tree_grandchild", first);
    ASSERT_NE(grandchild, nullptr);
    // third is published so the test can check it is withdrawn along with top.
    ASSERT_EQ(AddClass(third), 1);
    EXPECT_EQ(top->cl_SubclassCount, 3u);
    EXPECT_EQ(first->cl_SubclassCount, 1u);

    Object* object = NewObject(third, nullptr, TagEnd);
    ASSERT_NE(object, nullptr);
    // Freeing top frees first with its grandchild and second, and keeps top and third because
    // third has an object. unrelated is not touched.
    EXPECT_EQ(FreeClass(top), 0);
    EXPECT_EQ(top->cl_SubclassCount, 1u) << "all but the subclass with an object are freed";
    EXPECT_EQ(top->cl_Flags & CLF_PUBLIC, 0u);
    EXPECT_EQ(third->cl_Flags & CLF_PUBLIC, 0u);
    EXPECT_EQ(ObtainClass("tree_top"), nullptr);

    DisposeObject(object);
    EXPECT_EQ(FreeClass(top), 1);
    EXPECT_EQ(FreeClass(unrelated), 1);
    // FreeClass on nullptr answers 1, which the memory sweep relies on.
    EXPECT_EQ(FreeClass(nullptr), 1);
    EXPECT_EQ(live_blocks(), live_before);
    (void)second;
}

TEST_F(Classes, MakeAndAddClassRefuseWhatTheyCannotUse)
{
    const uint32_t shown = requesters_shown();
    // Making a class needs a superclass pointer or a name that resolves; a name that does not
    // resolve fails quietly.
    EXPECT_EQ(MakeClass("orphan", nullptr, nullptr, 4), nullptr);
    EXPECT_EQ(MakeClass("orphan", "no_such_superclass", nullptr, 4), nullptr);
    EXPECT_EQ(requesters_shown(), shown) << "a missing superclass shows no requester";

    Class* unnamed = make_probe_class(nullptr, nullptr);
    Class* empty = make_probe_class("", nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(AddClass(nullptr), 0);
    EXPECT_EQ(AddClass(unnamed), 0);
    // Unnamed and empty-named classes can be made but not published. RemoveClass on them or on
    // nullptr does nothing.
    EXPECT_EQ(AddClass(empty), 0);
    EXPECT_EQ(empty->cl_Flags & CLF_PUBLIC, 0u);
    RemoveClass(nullptr);
    RemoveClass(empty);
    EXPECT_EQ(FreeClass(unnamed), 1);
    EXPECT_EQ(FreeClass(empty), 1);
}

TEST_F(Classes, RunningOutOfMemoryLeavesNothingHalfMade)
{
    // Each step of making, publishing over an older class and instantiating fails in
    // turn, once and from there on; whatever failed leaves no block behind and the older
    // class untouched, and the steps that answer success made what they say.
    test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<uint32_t> {
            Class* older = publish_probe_class("short_of_memory");
            EXPECT_NE(older, nullptr);
            if (older == nullptr)
                return std::nullopt;
            Class* cl = nullptr;
            int32_t added = 0;
            Object* object = nullptr;
            // Only the calls inside arm are exposed to allocation failures; making and freeing the
            // older class run normally.
            arm([&] {
                cl = make_probe_class("short_of_memory", nullptr, 1);
                added = cl != nullptr ? AddClass(cl) : 0;
                object = cl != nullptr ? NewObject(cl, nullptr, TagEnd) : nullptr;
            });
            // The older class is superseded exactly when AddClass succeeded, so a failed add
            // leaves it untouched.
            EXPECT_EQ((older->cl_Flags & CLF_SUPERSEDED) != 0, added == 1);
            const bool whole = cl != nullptr && added == 1 && object != nullptr;
            const uint32_t objects = cl != nullptr ? cl->cl_ObjectCount : 0;
            if (cl != nullptr) {
                EXPECT_EQ(objects, object != nullptr ? 1u : 0u);
            }
            DisposeObject(object);
            EXPECT_EQ(FreeClass(cl), 1);
            EXPECT_EQ(FreeClass(older), 1);
            // Returning nullopt marks a run where some step failed. A whole run reports the
            // class's object count instead.
            if (!whole)
                return std::nullopt;
            return objects;
        });
}

// --- the class path and class modules ---------------------------------------------------

TEST_F(Classes, TheClassPathIsCutToItsBuffer)
{
    EXPECT_STREQ(GetClassPath(), "CLASSES:");
    const std::string long_path(600, 'p');
    SetClassPath(long_path.c_str());
    // The path is cut to CLASS_PATH_SIZE - 1 characters, which leaves room for the terminator.
    EXPECT_EQ(std::strlen(GetClassPath()), CLASS_PATH_SIZE - 1);
    EXPECT_EQ(std::string(GetClassPath()), long_path.substr(0, CLASS_PATH_SIZE - 1));
    SetClassPath(nullptr);
    EXPECT_EQ(std::strlen(GetClassPath()), CLASS_PATH_SIZE - 1) << "NULL changes nothing";
    SetClassPath("CLASSES:");
    EXPECT_STREQ(GetClassPath(), "CLASSES:");
}

TEST_F(Classes, FindClassTriesTheCandidatesInOrder)
{
    struct Row {
        std::vector<const char*> files;
        const char* found; // nullptr: none
    };
    // The search order is the bare name, name.class, then Gadgets/ with .gadget and bare, Images/
    // with .image and bare, and Streams/ with .stream and bare. A suffix in the wrong folder is
    // never found, and the earliest candidate wins when several exist.
    const Row rows[] = {
        {{"findme"}, "findme"},
        {{"findme.class"}, "findme.class"},
        {{"Gadgets/findme.gadget"}, "Gadgets/findme.gadget"},
        {{"Gadgets/findme"}, "Gadgets/findme"},
        {{"Images/findme.image"}, "Images/findme.image"},
        {{"Images/findme"}, "Images/findme"},
        {{"Streams/findme.stream"}, "Streams/findme.stream"},
        {{"Streams/findme"}, "Streams/findme"},
        {{"Streams/findme", "Gadgets/findme.gadget"}, "Gadgets/findme.gadget"},
        {{"findme.class", "findme"}, "findme"},
        {{"Gadgets/findme.image", "Images/findme.gadget"}, nullptr},
        {{}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.found != nullptr ? row.found : "none");
        test_support::TempFolder classes;
        ASSERT_TRUE(classes.ok());
        SetClassPath(classes.path().c_str());
        for (const char* file : row.files)
            classes.write(file, "");
        char buffer[CLASS_PATH_SIZE];
        const char* result = FindClass("findme", buffer, sizeof buffer);
        if (row.found == nullptr) {
            EXPECT_EQ(result, nullptr);
            continue;
        }
        EXPECT_EQ(result, buffer);
        EXPECT_EQ(std::string(buffer), classes.path(row.found));
        char small[8];
        // A full path that does not fit the buffer makes FindClass answer nullptr.
        EXPECT_EQ(FindClass("findme", small, sizeof small), nullptr) << "a path that does not fit";
    }
    EXPECT_EQ(FindClass(nullptr, nullptr, 0), nullptr);
    SetClassPath("CLASSES:");
}

TEST_F(Classes, AMissingClassIsReportedUnlessTheCallerSaysNot)
{
    osmark_testing_script_requester(0);
    struct Row {
        const char* what;
        std::vector<TagItem> tags;
        bool shown;
    };
    const Row rows[] = {
        {"no requester", {{OBJA_NoRequester, 1}, {TagEnd, 0}}, false},
        {"requester allowed", {{OBJA_NoRequester, 0}, {TagEnd, 0}}, true},
        {"no tags", {{TagEnd, 0}}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const uint32_t shown = requesters_shown();
        EXPECT_EQ(NewObjectA(nullptr, "nosuchclass", row.tags.data()), nullptr);
        EXPECT_EQ(requesters_shown(), shown + (row.shown ? 1 : 0));
        if (!row.shown)
            continue;
        EXPECT_STREQ(osmark_testing_last_requester_title(), "Error");
        EXPECT_STREQ(osmark_testing_last_requester_buttons(), "_Ok");
        // The body names the class path joined to the class name with a slash.
        EXPECT_STREQ(osmark_testing_last_requester_body(),
                     "Unable to find external class\nCLASSES:/nosuchclass");
    }
    osmark_testing_script_requester(-3);
}

// The module double copied below a class path of its own, which the assign "CLASSES:"
// points at: version 1 at "Gadgets/probegclass.gadget", version 2 at
// "Streams/probegclass".
class ClassModules : public Classes {
protected:
    void SetUp() override
    {
        Classes::SetUp();
        ASSERT_TRUE(m_folder.ok());
        m_gadget = copy_module("Gadgets/probegclass.gadget");
        m_stream = copy_module("Streams/probegclass");
        ASSERT_EQ(AssignPath("CLASSES", m_folder.path().c_str()), 1);
    }

    void TearDown() override
    {
        (void)AssignPath("CLASSES", nullptr); // taking away: it may not be there
        Classes::TearDown();
    }

    // Reads the module built beside the test binary and writes it at the same relative path in the
    // class folder. Returns the written path.
    std::string copy_module(const char* relative)
    {
        const std::string built = test_support::program_beside_test("class_modules/") + relative;
        const std::string bytes = test_support::read_file(built);
        EXPECT_FALSE(bytes.empty()) << built;
        return m_folder.write(relative, bytes);
    }

    // Copies the newer module to the first place a search looks at; its path.
    std::string put_newer_module_first()
    {
        // The bare name is the first candidate FindClass tries, so the next search would take this
        // copy.
        return m_folder.write("probegclass", test_support::read_file(m_stream));
    }

    static bool is_loaded(const std::string& path)
    {
        // RTLD_NOLOAD yields a handle only when the file is already loaded and never loads it.
        // dlclose drops the reference this call added.
        void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (handle == nullptr)
            return false;
        dlclose(handle);
        return true;
    }

    static std::vector<uintptr_t> module_methods(Class* cl)
    {
        using Methods = const uintptr_t* (*)(uint32_t*);
        // Looks up a function the module exports, which hands back its array of recorded methods
        // and their count. The result is empty when the symbol is missing.
        auto* entry =
            reinterpret_cast<Methods>(ModuleLookupA(cl->cl_Module, "probegclass_methods", nullptr));
        if (entry == nullptr)
            return {};
        uint32_t count = 0;
        const uintptr_t* methods = entry(&count);
        return {methods, methods + count};
    }

    test_support::TempFolder m_folder;
    std::string m_gadget;
    std::string m_stream;
};

TEST_F(ClassModules, TheFirstObjectLoadsTheModuleAndLaterOnesSearchNothing)
{
    Object* first = NewObject(nullptr, "probegclass", TagEnd);
    ASSERT_NE(first, nullptr);
    Class* cl = OBJECT_CLASS(first);
    EXPECT_STREQ(cl->cl_ID, "probegclass");
    // Gadgets/probegclass.gadget comes earlier in the search order than Streams/probegclass, so
    // version 1 loads.
    EXPECT_EQ(cl->cl_Version, 1u) << "the gadget module comes before the stream module";
    EXPECT_EQ(cl->cl_Flags & (CLF_PUBLIC | CLF_MODULE), CLF_PUBLIC | CLF_MODULE);
    ASSERT_NE(cl->cl_Module, nullptr);
    EXPECT_TRUE(is_loaded(m_gadget));
    EXPECT_FALSE(is_loaded(m_stream));

    // A search now would find the newer module first.
    const std::string first_candidate = put_newer_module_first();
    Object* second = NewObject(nullptr, "probegclass", TagEnd);
    ASSERT_NE(second, nullptr);
    // The class is now public, so the second object reuses it without searching, and the bare-name
    // file stays unloaded.
    EXPECT_EQ(OBJECT_CLASS(second), cl);
    EXPECT_FALSE(is_loaded(first_candidate));
    DisposeObject(second);
    DisposeObject(first);
    // Each object's OM_NEW and OM_DISPOSE reaches the module's dispatcher at two levels.
    EXPECT_EQ(module_methods(cl), (std::vector<uintptr_t>{OM_NEW, OM_NEW, OM_DISPOSE, OM_DISPOSE}));

    EXPECT_EQ(FreeClass(cl), 1);
    EXPECT_FALSE(is_loaded(m_gadget)) << "freeing the class unloads its module";

    // With the class freed, a new lookup searches again and loads the bare-name copy, version 2.
    Object* newer = NewObject(nullptr, "probegclass", TagEnd);
    ASSERT_NE(newer, nullptr);
    Class* newer_class = OBJECT_CLASS(newer);
    EXPECT_EQ(newer_class->cl_Version, 2u);
    EXPECT_TRUE(is_loaded(first_candidate));
    DisposeObject(newer);
    EXPECT_EQ(FreeClass(newer_class), 1);
    EXPECT_FALSE(is_loaded(first_candidate));
}

TEST_F(ClassModules, APublicClassHasThePathSearchedOnceForANewerModule)
{
    struct Row {
        uint32_t public_version;
        bool module_wins;
    };
    // A public class of version 0 loses to the module's version 1; version 5 wins and the loaded
    // module is unloaded. Either way the class is marked searched, so the path is searched only
    // once.
    const Row rows[] = {{0, true}, {5, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.public_version);
        Class* own = publish_probe_class("probegclass", row.public_version);
        ASSERT_NE(own, nullptr);
        Object* object = NewObject(nullptr, "probegclass", TagEnd);
        ASSERT_NE(object, nullptr);
        Class* made = OBJECT_CLASS(object);
        EXPECT_EQ(made != own, row.module_wins);
        EXPECT_EQ(is_loaded(m_gadget), row.module_wins) << "a module that loses is unloaded";
        EXPECT_EQ((own->cl_Flags & CLF_SUPERSEDED) != 0, row.module_wins);
        EXPECT_NE(own->cl_Flags & CLF_SEARCHED, 0u);
        if (row.module_wins) {
            EXPECT_EQ(made->cl_Flags & CLF_MODULE, CLF_MODULE);
        }

        const std::string first_candidate = put_newer_module_first();
        Object* again = NewObject(nullptr, "probegclass", TagEnd);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(OBJECT_CLASS(again), made) << "searched once only";
        EXPECT_FALSE(is_loaded(first_candidate));
        // Removing the bare-name copy lets the next row's search find the gadget module again.
        ASSERT_EQ(unlink(first_candidate.c_str()), 0);

        DisposeObject(again);
        DisposeObject(object);
        if (made != own) {
            EXPECT_EQ(FreeClass(made), 1);
        }
        EXPECT_EQ(FreeClass(own), 1);
        EXPECT_FALSE(is_loaded(m_gadget));
    }
}

// Whether a block of the library has been given back.
bool is_freed([[maybe_unused]] const void* block)
{
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer a freed block is poisoned. Otherwise the function answers true, and
    // the checks that use it pass.
    return __asan_address_is_poisoned(block) != 0;
#else
    return true;
#endif
}

TEST_F(ClassModules, ExpungeClassesLeavesOnlyRootclassWhateverIsAlive)
{
    // In a child: the clean-up takes the registries with it.
    const int result = test_support::run_in_child([this] {
        Class* root = ObtainClass("rootclass");
        Class* leaf = publish_probe_class("expunge_leaf");
        Class* parent = publish_probe_class("expunge_parent");
        Class* child = make_probe_class("expunge_child", parent);
        Class* keeper = publish_probe_class("expunge_keeper");
        Class* hidden = make_probe_class("expunge_hidden", keeper);
        if (root == nullptr || leaf == nullptr || child == nullptr || hidden == nullptr ||
            AddClass(child) == 0)
            return 10;
        Object* module_object = NewObject(nullptr, "probegclass", TagEnd);
        if (module_object == nullptr || NewObject(leaf, nullptr, TagEnd) == nullptr ||
            NewObject(child, nullptr, TagEnd) == nullptr ||
            NewObject(hidden, nullptr, TagEnd) == nullptr)
            return 11;

        // Expunges with objects still alive in public classes and in the module's class.
        ExpungeClasses();

        // Public classes are freed even though they have live objects.
        if (!is_freed(leaf) || !is_freed(parent) || !is_freed(child))
            return 12;
        if (is_loaded(m_gadget))
            return 13; // the module's class was freed with its module
        // A class kept for a private subclass stays, no longer public.
        if (keeper->cl_SubclassCount != 1 || (keeper->cl_Flags & CLF_PUBLIC) != 0)
            return 14;
        if (ObtainClass("rootclass") != nullptr || ObtainClass("expunge_keeper") != nullptr)
            return 15; // the public list is gone
        Object* object = NewObject(root, nullptr, TagEnd);
        if (object == nullptr)
            return 16; // rootclass still makes objects
        DisposeObject(object);
        ExpungeClasses(); // a second clean-up finds nothing to do
        return 0;
    });
    EXPECT_EQ(result, 0);
}

// Runs InitialiseClasses a second time in a child, with objects made beforehand. Those objects
// must keep working, new ones must still be made, and rootclass must stay public.
TEST(ClassSetUp, RunningItAgainKeepsEveryClassAndTheObjectsMadeOfThem)
{
    // In a child: before, a second run left every built-in class's word NULL.
    const int result = test_support::run_in_child([] {
        Object* button = NewObject(nullptr, "frbuttonclass", GA_ID, 5, TagEnd);
        Object* stream = NewObject(nullptr, "memorysclass", TagEnd);
        if (button == nullptr || stream == nullptr)
            return 10;

        InitialiseClasses();

        uintptr_t id = 0;
        if (GetAttr(GA_ID, button, &id) == 0 || id != 5)
            return 11;
        Object* another = NewObject(nullptr, "frbuttonclass", GA_ID, 6, TagEnd);
        if (another == nullptr)
            return 12;
        Class* root = ObtainClass("rootclass");
        if (root == nullptr || (root->cl_Flags & CLF_PUBLIC) == 0)
            return 13;
        DisposeObject(another);
        DisposeObject(stream);
        DisposeObject(button);
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST(ClassExpunge, AProgramThatExpungesItselfStillUnloadsCleanly)
{
    // A real process: the clean-up at unload runs after the program's own expunge.
    const test_support::ChildResult child =
        test_support::run_child(test_support::program_beside_test("osmark_probe"), {"expunge"});
    ASSERT_TRUE(WIFEXITED(child.status)) << child.err;
    EXPECT_EQ(WEXITSTATUS(child.status), 0) << child.err;
}

}

}
