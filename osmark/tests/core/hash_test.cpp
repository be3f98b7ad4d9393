/*
 * Checks the chained hash table. HashCreate picks a bucket count from the requested size. HashAdd
 * places a key by the sum of its bytes taken as big-endian 32-bit words, keeps each chain in byte
 * order, and replaces the value of a key already there. HashSearch and HashRemove leave
 * IoErrObjectNotFound on a miss, and HashWalk visits bucket by bucket until its callback returns
 * 0. Table owns a hash for one test and reads chains directly, walk records every visit, and
 * forced allocation failures show that a failed addition leaves the table as it was.
 */
#include "osmark/errors.h"
#include "osmark/hash.h"
#include "osmark/testing.h"
#include "test_support/allocation_sweep.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hash_tests {

namespace {

// A hash that is deleted at the end of the test.
struct Table {
    Hash* hash;

    explicit Table(uint32_t size) : hash(HashCreate(size)) {}
    ~Table() { HashDelete(hash); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Reads a chain straight from hs_Buckets by following he_Next. The bucket must be below
    // hs_BucketCount.
    std::vector<std::string> chain(int32_t bucket) const
    {
        std::vector<std::string> keys;
        for (const HashEntry* entry = hash->hs_Buckets[bucket]; entry != nullptr;
             entry = entry->he_Next)
            keys.emplace_back(entry->he_Key);
        return keys;
    }
};

// One call of the walk callback: the bucket index, a copy of the key and the stored value.
struct Visit {
    int32_t bucket;
    std::string key;
    uintptr_t value;
};

std::vector<Visit> walk(Hash* hash)
{
    std::vector<Visit> visits;
    // The callback is a plain function pointer, so the vector travels through user_data. Returning
    // 1 lets the walk go on.
    HashWalk(
        hash,
        [](Hash*, int32_t bucket, const char* key, uintptr_t value,
           uintptr_t user_data) -> int32_t {
            reinterpret_cast<std::vector<Visit>*>(user_data)->push_back({bucket, key, value});
            return 1;
        },
        reinterpret_cast<uintptr_t>(&visits));
    return visits;
}

TEST(Hash, BucketCountIsTheNextOddPrime)
{
    // Each expected count is the smallest odd prime not below the size, except that 0 and 1 both
    // give 1.
    const std::pair<uint32_t, int32_t> cases[] = {{10, 11}, {9, 11},     {0, 1}, {1, 1},
                                                  {2, 3},   {3, 3},      {4, 5}, {24, 29},
                                                  {90, 97}, {1000, 1009}};
    for (const auto& [size, buckets] : cases) {
        SCOPED_TRACE("size " + std::to_string(size));
        Table t(size);
        ASSERT_NE(t.hash, nullptr);
        EXPECT_EQ(t.hash->hs_BucketCount, buckets);
        EXPECT_EQ(t.hash->hs_UsedBuckets, 0);
        EXPECT_EQ(t.hash->hs_LongestChain, 0);
        for (int32_t i = 0; i < buckets; ++i)
            ASSERT_EQ(t.hash->hs_Buckets[i], nullptr);
    }
}

TEST(Hash, KeysGoToTheBucketOfTheirWordSum)
{
    // Words of up to four bytes, big-endian, bytes unsigned, summed with wrap-around.
    const std::pair<const char*, uint32_t> cases[] = {
        {"", 0},
        {"a", 0x61},
        {"abcd", 0x61626364},
        {"abcde", 0x61626364u + 0x65},
        {"\xff\xff\xff\xff\x01", 0xFFFFFFFFu + 1}, // wraps to 0
        {"\x80", 0x80},
    };
    // With 97 buckets, "a" sums to 0x61, which is 97, so "a", "" and the wrapping key all land in
    // bucket 0 and share a chain. "\x80" must land at 128 % 97 = 31, which a sign-extended byte
    // would not give.
    Table t(97);
    for (const auto& [key, sum] : cases)
        ASSERT_EQ(HashAdd(t.hash, key, 1), 0);
    const std::vector<Visit> visits = walk(t.hash);
    for (const auto& [key, sum] : cases) {
        SCOPED_TRACE(std::string("key '") + key + "'");
        bool found = false;
        for (const Visit& visit : visits) {
            if (visit.key == key) {
                found = true;
                EXPECT_EQ(visit.bucket, static_cast<int32_t>(sum % 97));
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST(Hash, ChainsStayInByteOrderAndKeysStayUnique)
{
    // Size 0 gives one bucket, so every key shares chain 0 and its order can be read directly.
    Table t(0);
    EXPECT_EQ(HashAdd(t.hash, "b", 2), 0);
    EXPECT_EQ(HashAdd(t.hash, "a", 1), 0);
    EXPECT_EQ(HashAdd(t.hash, "c", 3), 0);
    EXPECT_EQ(t.chain(0), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(t.hash->hs_UsedBuckets, 1);
    EXPECT_EQ(t.hash->hs_LongestChain, 3);

    // Adding a key again replaces its value in place, and the chain keeps a single "b".
    EXPECT_EQ(HashAdd(t.hash, "b", 20), 0);
    EXPECT_EQ(t.chain(0), (std::vector<std::string>{"a", "b", "c"}));
    uintptr_t value = 0;
    EXPECT_EQ(HashSearch(t.hash, "b", &value), 1);
    EXPECT_EQ(value, 20u);

    // Case matters, and bytes from 0x80 up sort below ASCII as the string order says.
    EXPECT_EQ(HashAdd(t.hash, "B", 4), 0);
    EXPECT_EQ(HashAdd(t.hash, "\x80", 5), 0);
    EXPECT_EQ(t.chain(0), (std::vector<std::string>{"\x80", "B", "a", "b", "c"}));
    EXPECT_EQ(HashSearch(t.hash, "\x80", &value), 1);
    EXPECT_EQ(value, 5u);

    // The statistics are never lowered.
    EXPECT_EQ(HashRemove(t.hash, "a"), 0);
    EXPECT_EQ(HashRemove(t.hash, "b"), 0);
    EXPECT_EQ(t.hash->hs_LongestChain, 5);
    EXPECT_EQ(t.chain(0), (std::vector<std::string>{"\x80", "B", "c"}));
}

TEST(Hash, AbsentKeysLeaveNotFound)
{
    Table t(10);
    EXPECT_EQ(HashAdd(t.hash, "alpha", 7), 0);
    struct Case {
        const char* key;
        int32_t found;
        uintptr_t value;
    };
    const Case cases[] = {
        {"alpha", 1, 7}, {"Alpha", 0, 0}, {"alph", 0, 0}, {"alphas", 0, 0}, {"", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // value starts at 99 to show that a miss writes 0 rather than leaving it unchanged.
        uintptr_t value = 99;
        // Called only to clear the code: IoErr returns the code once and then 0.
        IoErr();
        EXPECT_EQ(HashSearch(t.hash, c.key, &value), c.found);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(IoErr(), c.found ? 0 : IoErrObjectNotFound);
    }
    IoErr();
    EXPECT_EQ(HashRemove(t.hash, "beta"), IoErrObjectNotFound);
    EXPECT_EQ(IoErr(), IoErrObjectNotFound);
    EXPECT_EQ(HashRemove(t.hash, "alpha"), 0);
    uintptr_t value = 1;
    EXPECT_EQ(HashSearch(t.hash, "alpha", &value), 0);
    EXPECT_EQ(value, 0u);
}

TEST(Hash, WalkGoesBucketByBucketUntilTheCallbackStops)
{
    Table t(3);
    // Buckets by sum mod 3: "a" 97 -> 1, "b" 98 -> 2, "c" 99 -> 0, "d" 100 -> 1.
    for (const char* key : {"d", "b", "a", "c"})
        EXPECT_EQ(HashAdd(t.hash, key, static_cast<uintptr_t>(key[0])), 0);
    const std::vector<Visit> visits = walk(t.hash);
    std::vector<std::string> order;
    for (const Visit& visit : visits)
        order.push_back(std::to_string(visit.bucket) + visit.key);
    // In bucket 1, "a" comes before "d" even though "d" was added first, because chains are
    // sorted.
    EXPECT_EQ(order, (std::vector<std::string>{"0c", "1a", "1d", "2b"}));

    int calls = 0;
    // The counter in user_data reaches 2 on the second call, which returns 0, so the walk stops
    // with two of the four entries unvisited.
    HashWalk(
        t.hash,
        [](Hash*, int32_t, const char*, uintptr_t, uintptr_t user_data) -> int32_t {
            return ++*reinterpret_cast<int*>(user_data) < 2 ? 1 : 0;
        },
        reinterpret_cast<uintptr_t>(&calls));
    EXPECT_EQ(calls, 2);

    // A callback may remove the entry it is given.
    EXPECT_EQ(HashWalk(
                  t.hash,
                  [](Hash* hash, int32_t, const char* key, uintptr_t, uintptr_t) -> int32_t {
                      // Each call removes the entry it was given and returns 1, so the walk must
                      // carry on after its current entry is gone. A completed walk returns 0.
                      return HashRemove(hash, key) == 0 ? 1 : 0;
                  },
                  0),
              0);
    EXPECT_TRUE(walk(t.hash).empty());
}

TEST(Hash, NullArgumentsAreRejected)
{
    Table t(5);
    uintptr_t value = 5;
    struct Case {
        const char* name;
        int32_t result;
    };
    // The calls run while the array is built, in this order, so IoErr afterwards holds what the
    // last of them left.
    const Case cases[] = {
        {"add to NULL", HashAdd(nullptr, "k", 1)},
        {"add NULL key", HashAdd(t.hash, nullptr, 1)},
        {"search NULL", HashSearch(nullptr, "k", &value)},
        {"search NULL key", HashSearch(t.hash, nullptr, &value)},
        {"search NULL value", HashSearch(t.hash, "k", nullptr)},
        {"remove NULL", HashRemove(nullptr, "k")},
        {"remove NULL key", HashRemove(t.hash, nullptr)},
        {"walk NULL", HashWalk(nullptr, nullptr, 0)},
        {"walk NULL callback", HashWalk(t.hash, nullptr, 0)},
        {"delete NULL", HashDelete(nullptr)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, IoErrRequiredArgMissing);
    }
    EXPECT_EQ(IoErr(), IoErrRequiredArgMissing);
    // Only a search rejected for a NULL table or NULL key can have written 0 to value.
    EXPECT_EQ(value, 0u);
}

TEST(Hash, FailedAdditionLeavesTheTableUnchanged)
{
    // The entry, then the key copy fails: the addition is whole or leaves the table as
    // it was.
    const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::vector<std::string>> {
            Table t(0);
            EXPECT_EQ(HashAdd(t.hash, "a", 1), 0);
            // Only the addition of "b" runs under arm. When it fails, the chain and
            // hs_LongestChain must still show just "a".
            const int32_t result = arm([&] { return HashAdd(t.hash, "b", 2); });
            if (result != 0) {
                EXPECT_EQ(result, IoErrNoMemory);
                EXPECT_EQ(IoErr(), IoErrNoMemory);
                EXPECT_EQ(t.chain(0), (std::vector<std::string>{"a"}));
                EXPECT_EQ(t.hash->hs_LongestChain, 1);
                return std::nullopt;
            }
            return t.chain(0);
        });
    EXPECT_EQ(counts.allocations, 2u);
    EXPECT_EQ(counts.whole, 0u);
    // With no allocation let through, HashCreate itself fails and returns NULL.
    osmark_testing_fail_allocations(0, 1);
    EXPECT_EQ(HashCreate(10), nullptr);
    osmark_testing_fail_allocations(0, 0);
}

TEST(Hash, DeleteFreesEveryKeyCopy)
{
    uint32_t live_before = 0;
    osmark_testing_allocation_counts(&live_before, nullptr);
    Hash* hash = HashCreate(7);
    char key[] = "key-0";
    for (char c = '0'; c <= '9'; ++c) {
        // One buffer serves all ten keys, key-0 to key-9, so each key stays distinct only if the
        // table copies it.
        key[4] = c;
        EXPECT_EQ(HashAdd(hash, key, 1), 0);
    }
    key[0] = 'x';
    uintptr_t value = 0;
    EXPECT_EQ(HashSearch(hash, "key-9", &value), 1); // the table kept its own copy
    EXPECT_EQ(HashDelete(hash), 0);
    uint32_t live_after = 0;
    osmark_testing_allocation_counts(&live_after, nullptr);
    // Equal live counts before HashCreate and after HashDelete mean that everything the table
    // allocated was freed.
    EXPECT_EQ(live_after, live_before);
}

}

}
