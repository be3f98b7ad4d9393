// TList, TObjectList and TThreadList.

#include "framework/classes.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace lists_tests {

using namespace fw;

namespace {

// Records what the list tells it.
class TWatchedList : public TList {
public:
    // Clearing here, and not only in the base destructor, makes the removals of the remaining
    // items reach this class's Notify override.
    ~TWatchedList() override { Clear(); }
    std::vector<std::pair<intptr_t, TListNotification>> heard;

protected:
    // Records each notification with its item as an integer. As the test shows, nil items produce
    // none.
    void Notify(void* item, TListNotification action) override
    {
        heard.emplace_back(reinterpret_cast<intptr_t>(item), action);
    }
};

// Turns an integer into a pointer used only as a value and never dereferenced.
void* item(intptr_t n)
{
    return reinterpret_cast<void*>(n);
}

std::vector<intptr_t> contents(const TList& list)
{
    std::vector<intptr_t> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(reinterpret_cast<intptr_t>(list.Items(i)));
    return out;
}

// Counts TCounted destructor runs, so the tests can see which objects a list freed.
int g_freed = 0;

class TCounted : public TObject {
public:
    ~TCounted() override { ++g_freed; }
};

}

TEST(Lists, EditsKeepOrderAndTellNotify)
{
    TWatchedList list;
    list.Add(item(1));
    list.Add(item(3));
    list.Insert(1, item(2));
    list.Add(nullptr); // nil items come and go untold
    EXPECT_EQ(contents(list), (std::vector<intptr_t>{1, 2, 3, 0}));
    // Exchange(0, 2) turns 1, 2, 3, 0 into 3, 2, 1, 0, and Move(0, 1) then gives 2, 3, 1, 0.
    list.Exchange(0, 2);
    list.Move(0, 1);
    EXPECT_EQ(contents(list), (std::vector<intptr_t>{2, 3, 1, 0}));
    EXPECT_EQ(list.IndexOf(item(1)), 2);
    EXPECT_EQ(list.IndexOf(item(9)), -1);
    // Pack removes the nil item, which leaves three items.
    list.Pack();
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Extract(item(3)), item(3));
    // Remove returns the index the item had, 0. It is reported as lnDeleted, whereas Extract was
    // reported as lnExtracted.
    EXPECT_EQ(list.Remove(item(2)), 0);
    // Replacing an item reports the old item as deleted and the new one as added.
    list.SetItems(0, item(4));
    EXPECT_EQ(contents(list), (std::vector<intptr_t>{4}));
    list.Clear();
    EXPECT_EQ(list.heard, (std::vector<std::pair<intptr_t, TListNotification>>{{1, lnAdded},
                                                                               {3, lnAdded},
                                                                               {2, lnAdded},
                                                                               {3, lnExtracted},
                                                                               {2, lnDeleted},
                                                                               {1, lnDeleted},
                                                                               {4, lnAdded},
                                                                               {4, lnDeleted}}));
}

TEST(Lists, IndicesOutsideTheListRaiseWithTheIndex)
{
    TList list;
    list.Add(item(1));
    struct Row {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    // Each call is expected to raise EListError, with the bad index or count in its message, and
    // to leave the list as it was. SetCapacity(0) is below the count of 1.
    const Row rows[] = {
        {"Items", [&] { list.Items(1); }, "List index out of bounds (1)"},
        {"Items -1", [&] { list.Items(-1); }, "List index out of bounds (-1)"},
        {"SetItems", [&] { list.SetItems(5, nullptr); }, "List index out of bounds (5)"},
        {"Delete", [&] { list.Delete(1); }, "List index out of bounds (1)"},
        {"Insert", [&] { list.Insert(2, nullptr); }, "List index out of bounds (2)"},
        {"Exchange", [&] { list.Exchange(0, 3); }, "List index out of bounds (3)"},
        {"Move", [&] { list.Move(-2, 0); }, "List index out of bounds (-2)"},
        {"SetCount", [&] { list.SetCount(-1); }, "List count out of bounds (-1)"},
        {"SetCapacity", [&] { list.SetCapacity(0); }, "List capacity out of bounds (0)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        try {
            row.call();
            ADD_FAILURE() << "no error";
        } catch (const EListError& error) {
            EXPECT_EQ(error.Message(), QString::fromUtf8(row.message));
        }
        EXPECT_EQ(contents(list), (std::vector<intptr_t>{1})); // unchanged
    }
    TList empty;
    // First and Last on an empty list raise rather than return nil.
    EXPECT_THROW(empty.First(), EListError);
    EXPECT_THROW(empty.Last(), EListError);
}

TEST(Lists, SortKeepsEqualItemsInOrder)
{
    TList list;
    for (const intptr_t n : {31, 12, 22, 11, 32, 21})
        list.Add(item(n));
    // By tens only: 12 before 11, as they were added.
    list.Sort([](void* a, void* b) {
        // Items are compared on their tens only. The difference of the tens gives the order, so 12
        // and 11 count as equal.
        return static_cast<int>(reinterpret_cast<intptr_t>(a) / 10 -
                                reinterpret_cast<intptr_t>(b) / 10);
    });
    // The sort is stable: items that compare equal keep the order they were added in.
    EXPECT_EQ(contents(list), (std::vector<intptr_t>{12, 11, 22, 21, 31, 32}));
}

TEST(Lists, ObjectListFreesWhatItOwns)
{
    g_freed = 0;
    {
        TObjectList list;
        auto* kept = new TCounted;
        list.Add(new TCounted);
        list.Add(kept);
        list.Add(new TCounted);
        // An owning list frees the object it deletes.
        list.Delete(0);
        EXPECT_EQ(g_freed, 1);
        EXPECT_EQ(list.Extract(kept), kept); // taken out, not freed
        EXPECT_EQ(g_freed, 1);
        Free(kept);
        // The list now holds only the third object, which is freed here as it is replaced,
        // bringing the count to 3. The earlier Free of kept made it 2.
        list.SetItems(0, new TCounted); // the replaced object goes
        EXPECT_EQ(g_freed, 3);
        list.Add(new TCounted);
    }
    // Two objects remain at the end of the scope, which gives 3 + 2 = 5.
    EXPECT_EQ(g_freed, 5); // the destructor frees the rest
    TObjectList borrowed(false);
    TCounted object;
    // A list built with false does not own its objects, so Clear leaves this stack object alone.
    borrowed.Add(&object);
    borrowed.Clear();
    EXPECT_EQ(g_freed, 5);
}

TEST(Lists, ThreadListGuardsItsListAndItsDuplicates)
{
    TThreadList list;
    std::vector<std::thread> threads;
    for (intptr_t t = 0; t < 4; ++t) {
        // Four threads each add 100 distinct values, t * 1000 + 1 through t * 1000 + 100, for 400
        // in all.
        threads.emplace_back([&list, t] {
            for (intptr_t i = 1; i <= 100; ++i)
                list.Add(item(t * 1000 + i));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // item(1) was already added by thread 0. By default, a duplicate is dropped silently.
    list.Add(item(1)); // there already: ignored
    // LockList hands out the inner list while it holds the lock, and each LockList is matched by
    // an UnlockList.
    EXPECT_EQ(list.LockList()->Count(), 400);
    list.UnlockList();

    list.SetDuplicates(dupError);
    EXPECT_THROW(list.Add(item(1)), EListError);
    list.SetDuplicates(dupAccept);
    list.Add(item(1));
    // Under dupAccept the second item(1) is added, and Remove then takes one of the two, leaving
    // 400.
    list.Remove(item(1));
    TList* locked = list.LockList();
    EXPECT_EQ(locked->Count(), 400);
    // Clear takes the lock again while this thread already holds it. Both locks are released by
    // the single UnlockList below.
    list.Clear(); // the lock may be taken again by its holder
    EXPECT_EQ(locked->Count(), 0);
    list.UnlockList();
}

}
