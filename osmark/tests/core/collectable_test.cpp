/*
 * Tests the Collectable bag, which pairs objects with destructors. CollectableCollect runs the
 * destructors newest first and empties the bag, CollectableDelete also runs those still held, and
 * CollectableRemove drops an entry unrun. A bag's default destructor stands in for entries added
 * without one. Each destructor appends the character its object points at to g_destroyed, so the
 * order of calls reads as a short string. The tests also cover a spoiled magic word, null bags and
 * failed allocations, all reported both by the return value and through IoErr.
 */
#include "osmark/collectable.h"
#include "osmark/errors.h"
#include "osmark/testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace collectable_tests {

namespace {

// Destructors record the objects they were called with, in order.
std::string g_destroyed;

void destroy(void* object)
{
    // Appends the object's letter.
    g_destroyed += *static_cast<const char*>(object);
}

void destroy_by_default(void* object)
{
    // Wraps the letter in parentheses, so a run of the default destructor can be told from one of
    // destroy.
    g_destroyed += '(';
    g_destroyed += *static_cast<const char*>(object);
    g_destroyed += ')';
}

// Eight distinct letters, so each of 'a' to 'h' has an address of its own to serve as an object.
char g_objects[] = "abcdefgh";

void* object(char name)
{
    // Maps 'a' to index 0 and 'h' to index 7; only those letters are used.
    return &g_objects[name - 'a'];
}

// Newest first means c, then b, then a. b was added without a destructor, so with a default it
// shows as "(b)", giving "c(b)a". With no default b runs nothing, giving "ca".
TEST(Collectable, CollectRunsDestructorsNewestFirst)
{
    struct Case {
        const char* name;
        CollectableDestructor default_destructor;
        const char* destroyed;
    };
    // a with its own destructor, b without, c with its own.
    const Case cases[] = {
        {"with a default", destroy_by_default, "c(b)a"},
        {"without a default", nullptr, "ca"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collectable* bag = CollectableCreate(c.default_destructor);
        ASSERT_NE(bag, nullptr);
        EXPECT_EQ(CollectableAdd(bag, object('a'), destroy), 0);
        EXPECT_EQ(CollectableAdd(bag, object('b'), nullptr), 0);
        EXPECT_EQ(CollectableAdd(bag, object('c'), destroy), 0);
        g_destroyed.clear();
        EXPECT_EQ(CollectableCollect(bag), 0);
        EXPECT_EQ(g_destroyed, c.destroyed);
        // The bag is empty now: nothing runs twice.
        EXPECT_EQ(CollectableCollect(bag), 0);
        EXPECT_EQ(CollectableDelete(bag), 0);
        // Deleting after the collect adds nothing to the string.
        EXPECT_EQ(g_destroyed, c.destroyed);
    }
}

// a is added twice. Remove takes the newest a, the one with destroy_by_default, and does not run
// it. Delete then runs the two entries left through the bag's default destroy, newest first: b,
// then the first a, so "ba".
TEST(Collectable, RemoveDropsAnEntryWithoutDestroyingIt)
{
    Collectable* bag = CollectableCreate(destroy);
    EXPECT_EQ(CollectableAdd(bag, object('a'), nullptr), 0);
    EXPECT_EQ(CollectableAdd(bag, object('b'), nullptr), 0);
    EXPECT_EQ(CollectableAdd(bag, object('a'), destroy_by_default), 0);
    g_destroyed.clear();
    EXPECT_EQ(CollectableRemove(bag, object('a')), 0); // the newest entry of a
    EXPECT_EQ(g_destroyed, "");
    IoErr();
    // An object the bag does not hold gives IoErrObjectNotFound, both as the result and through
    // IoErr.
    EXPECT_EQ(CollectableRemove(bag, object('c')), IoErrObjectNotFound);
    EXPECT_EQ(IoErr(), IoErrObjectNotFound);
    EXPECT_EQ(CollectableDelete(bag), 0);
    EXPECT_EQ(g_destroyed, "ba");
}

TEST(Collectable, DestructorMayAddToTheSameBag)
{
    // Static, because only a lambda without captures converts to the destructor's function-pointer
    // type, and such a lambda can still reach a static.
    static Collectable* bag;
    bag = CollectableCreate(nullptr);
    ASSERT_EQ(CollectableAdd(bag, object('a'),
                             [](void* o) {
                                 g_destroyed += *static_cast<const char*>(o);
                                 EXPECT_EQ(CollectableAdd(bag, object('h'), destroy), 0);
                             }),
              0);
    g_destroyed.clear();
    // The entry for h is added while a's destructor runs, and it is run in the same collect, so
    // the string is "ah".
    EXPECT_EQ(CollectableCollect(bag), 0);
    EXPECT_EQ(g_destroyed, "ah");
    EXPECT_EQ(CollectableDelete(bag), 0);
}

TEST(Collectable, WrongMagicOrNullDoesNothing)
{
    Collectable* bag = CollectableCreate(nullptr);
    EXPECT_EQ(CollectableAdd(bag, object('a'), destroy), 0);
    // The record begins with its magic word; spoil it.
    uint32_t magic = 0;
    // memcpy reads the first four bytes of the opaque record without casting it to a type.
    std::memcpy(&magic, bag, sizeof(magic));
    EXPECT_EQ(magic, 0x71717171u);
    const uint32_t spoiled = 0x12345678;
    // Overwrites the magic word, so every call below sees a bag it refuses.
    std::memcpy(static_cast<void*>(bag), &spoiled, sizeof(spoiled));

    g_destroyed.clear();
    struct Case {
        const char* name;
        int32_t (*call)(Collectable*);
    };
    // add and remove are wrapped in lambdas without captures so they fit the same
    // int32_t(*)(Collectable*) shape as collect and delete.
    const Case cases[] = {
        {"add", [](Collectable* c) { return CollectableAdd(c, object('b'), destroy); }},
        {"remove", [](Collectable* c) { return CollectableRemove(c, object('a')); }},
        {"collect", CollectableCollect},
        {"delete", CollectableDelete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IoErr();
        EXPECT_EQ(c.call(bag), IoErrObjectInvalid);
        EXPECT_EQ(IoErr(), IoErrObjectInvalid);
        IoErr();
        // A null bag gives IoErrRequiredArgMissing rather than IoErrObjectInvalid.
        EXPECT_EQ(c.call(nullptr), IoErrRequiredArgMissing);
        EXPECT_EQ(IoErr(), IoErrRequiredArgMissing);
    }
    // No destructor ran while the bag was refused, not even from collect or delete.
    EXPECT_EQ(g_destroyed, "");

    // With its magic back the bag still holds exactly its one entry.
    std::memcpy(static_cast<void*>(bag), &magic, sizeof(magic));
    // The refused add of b left nothing behind: delete runs only a.
    EXPECT_EQ(CollectableDelete(bag), 0);
    EXPECT_EQ(g_destroyed, "a");
}

TEST(Collectable, FailedAllocationsAreReported)
{
    // With allocations set to fail, CollectableCreate returns null and sets IoErrNoMemory.
    osmark_testing_fail_allocations(0, 1);
    IoErr();
    EXPECT_EQ(CollectableCreate(nullptr), nullptr);
    EXPECT_EQ(IoErr(), IoErrNoMemory);

    Collectable* bag = CollectableCreate(nullptr);
    osmark_testing_fail_allocations(0, 1);
    // A failed add reports IoErrNoMemory and keeps no entry, so the delete after it runs no
    // destructor.
    EXPECT_EQ(CollectableAdd(bag, object('a'), destroy), IoErrNoMemory);
    osmark_testing_fail_allocations(0, 0);
    g_destroyed.clear();
    EXPECT_EQ(CollectableDelete(bag), 0);
    EXPECT_EQ(g_destroyed, "");
}

}

}
