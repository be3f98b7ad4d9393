#include "listview/model/sorting.h"

#include "listview/common/text_routines.h"
#include "listview/model/columns.h"
#include "listview/model/data_interfaces.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"

#include <algorithm>
#include <utility>

using namespace fw;

namespace vistrel::listview {

// One object of the range being sorted: its place before the sort, which indexes what
// was looked up for it once (the object, its compare interface, its caption), and, for
// the default comparison, a key of the caption's first characters. The key travels with
// the place so that most comparisons end in the slots themselves, which the sorters walk
// in order; at 16 bytes a slot leaves each merge pass half the bytes to move that slots
// carrying the object as well would.
struct TLqSortSlot {
    uint64_t key;
    int origin;
    // The key holds the whole caption: a tie needs no look at the text.
    bool whole;
};

struct TLqSortScratch {
    std::vector<TLqSortSlot> keyed_slots;
    std::vector<TLqCollectionItem*> objects;
    std::vector<fw::TInterfacePtr<ILqDataCompare>> interfaces;
    std::vector<QString> captions;
    // The merge sorter's buffer.
    std::vector<TLqSortSlot> buffer;
};

TLqSorter::TLqSorter(TLqSortManager* owner) : m_owner(owner)
{
}

TLqSorter::~TLqSorter() = default;

TLqSorter::ScratchLease::ScratchLease(TLqSorter& sorter) : m_sorter(sorter)
{
    if (m_sorter.m_scratch_in_use) {
        m_own = std::make_unique<TLqSortScratch>();
        m_scratch = m_own.get();
        return;
    }
    if (m_sorter.m_scratch == nullptr)
        m_sorter.m_scratch = std::make_unique<TLqSortScratch>();
    m_sorter.m_scratch_in_use = true;
    m_scratch = m_sorter.m_scratch.get();
}

TLqSorter::ScratchLease::~ScratchLease()
{
    // Nothing the sort referred to is held past it; the storage itself stays.
    m_scratch->keyed_slots.clear();
    m_scratch->objects.clear();
    m_scratch->interfaces.clear();
    m_scratch->captions.clear();
    m_scratch->buffer.clear();
    if (m_own == nullptr)
        m_sorter.m_scratch_in_use = false;
}

namespace {

using Slot = TLqSortSlot;

char32_t fold(char32_t code_point)
{
    if (code_point < 0x80)
        return code_point >= 'A' && code_point <= 'Z' ? code_point + ('a' - 'A') : code_point;
    return QChar::toCaseFolded(code_point);
}

// A key of the first code points of a text as CompareTextNoCase compares them (simple
// case folding, a surrogate pair as one code point): 64 / bits fields of the given
// width, each the folded code point plus 1, the end of the text 0, the first field
// highest. Two keys of one width compare as their texts' first code points do. False
// when a code point of the key does not fit the width; whole tells whether the text
// ends within the key.
bool folded_key(const QString& text, int bits, uint64_t& key, bool& whole)
{
    const uint64_t limit = uint64_t{1} << bits;
    qsizetype index = 0;
    key = 0;
    for (int field = 0; field < 64 / bits; ++field) {
        uint64_t value = 0;
        if (index < text.size()) {
            char32_t code_point = text[index++].unicode();
            if (QChar::isHighSurrogate(code_point) && index < text.size() &&
                text[index].isLowSurrogate())
                code_point = QChar::surrogateToUcs4(static_cast<char16_t>(code_point),
                                                    text[index++].unicode());
            value = static_cast<uint64_t>(fold(code_point)) + 1;
            if (value >= limit)
                return false;
        }
        key = (key << bits) | value;
    }
    whole = index >= text.size();
    return true;
}

// The folded text an 8-bit key holds whole. It compares with any text as the text it was
// made from does, folding being the same on folded code points.
QString text_of_8bit_key(uint64_t key)
{
    QString text;
    for (int shift = 56; shift >= 0; shift -= 8) {
        const auto value = static_cast<char16_t>((key >> shift) & 0xFF);
        if (value == 0)
            break;
        text += QChar(static_cast<char16_t>(value - 1));
    }
    return text;
}

// The range min .. max of a collection copied out for sorting; Commit writes the new
// order back into the same slots.
class SortRange {
public:
    SortRange(TLqSortScratch& scratch, TLqCollection* collection, int min, int max,
              bool use_interfaces)
        : m_collection(collection), m_slots(scratch.keyed_slots), m_objects(scratch.objects),
          m_interfaces(scratch.interfaces), m_captions(scratch.captions)
    {
        m_slots.clear();
        m_objects.clear();
        m_interfaces.clear();
        m_captions.clear();
        if (collection == nullptr)
            return;
        m_min = std::max(min, 0);
        m_max = std::min(max, collection->Count() - 1);
        if (m_min >= m_max)
            return;
        m_slots.reserve(static_cast<size_t>(m_max - m_min + 1));
        m_objects.reserve(static_cast<size_t>(m_max - m_min + 1));
        for (int i = m_min; i <= m_max; ++i) {
            m_slots.push_back(Slot{0, i - m_min, false});
            m_objects.push_back(collection->Items(i));
        }
        m_uses_interfaces = use_interfaces && resolve_interfaces();
    }

    bool Empty() const { return m_slots.size() < 2; }
    bool UsesInterfaces() const { return m_uses_interfaces; }
    Slot* Data() { return m_slots.data(); }
    int Size() const { return static_cast<int>(m_slots.size()); }
    TLqCollectionItem* Object(const Slot& slot) const
    {
        return m_objects[static_cast<size_t>(slot.origin)];
    }
    ILqDataCompare* Interface(const Slot& slot) const
    {
        return m_interfaces[static_cast<size_t>(slot.origin)].get();
    }
    const QString& Caption(const Slot& slot) const
    {
        return m_captions[static_cast<size_t>(slot.origin)];
    }

    // Asks every object once for its caption of the column's line and keys the slots.
    // Almost every sort that does not go by the data objects' interfaces meets the
    // default comparison (the compare events fall back to it), which would otherwise
    // ask for two captions per comparison.
    //
    // The keys take the narrowest fields that hold every caption's first folded code
    // points (eight of 8 bits, four of 16 or three of 21), one width for the whole sort,
    // so that more comparisons end at the keys. A caption its key holds whole is not
    // kept: it would be released only at the end of the sort, when over a large list it
    // has long left the cache.
    void FetchCaptions(TLqColumn* column)
    {
        const int line = column != nullptr ? column->Index() : 0;
        m_captions.reserve(m_objects.size());
        // The objects a sort finds scattered through memory are asked for ahead.
        constexpr size_t ahead = 8;
        size_t narrow = m_objects.size();
        for (size_t i = 0; i < m_objects.size(); ++i) {
            if (i + ahead < m_objects.size())
                __builtin_prefetch(m_objects[i + ahead]);
            QString caption = m_objects[i]->GetCaptions(line);
            Slot& slot = m_slots[i];
            if (narrow == m_objects.size() && !folded_key(caption, 8, slot.key, slot.whole))
                narrow = i;
            m_captions.push_back(i < narrow && slot.whole ? QString() : std::move(caption));
        }
        if (narrow == m_objects.size())
            return;
        // Wider fields: every caption is kept, those dropped made again from their keys.
        for (size_t i = 0; i < narrow; ++i)
            if (m_slots[i].whole)
                m_captions[i] = text_of_8bit_key(m_slots[i].key);
        for (int bits : {16, 21}) {
            bool fits = true;
            for (size_t i = 0; i < m_slots.size() && fits; ++i)
                fits = folded_key(m_captions[i], bits, m_slots[i].key, m_slots[i].whole);
            if (fits)
                return;
        }
    }

    void Commit()
    {
        // A handler that deleted objects of the collection while it was being sorted
        // leaves it as it now stands.
        if (m_collection->Count() <= m_max)
            return;
        for (int i = 0; i < Size(); ++i)
            m_collection->SetItems(m_min + i, Object(m_slots[static_cast<size_t>(i)]));
    }

private:
    // Whether every object's data answers ILqDataCompare; the answers are held for the
    // sort.
    bool resolve_interfaces()
    {
        m_interfaces.reserve(m_slots.size());
        for (TLqCollectionItem* object : m_objects) {
            TInterfacePtr<ILqDataCompare> compare =
                Supports<ILqDataCompare>(object->DataInf().get());
            if (!compare)
                return false;
            m_interfaces.push_back(std::move(compare));
        }
        return true;
    }

    TLqCollection* m_collection;
    int m_min = 0;
    int m_max = -1;
    bool m_uses_interfaces = false;
    std::vector<Slot>& m_slots;
    std::vector<TLqCollectionItem*>& m_objects;
    std::vector<TInterfacePtr<ILqDataCompare>>& m_interfaces;
    std::vector<QString>& m_captions;
};

// ---- The comparisons: cmp(X, Y) < 0 when X comes before Y -------------------------------------

// The captions of two slots compared without regard to case: -1, 0 or 1.
int compare_captions(const SortRange& range, const Slot& x, const Slot& y)
{
    // The quick sort meets its pivot in every partition.
    if (x.origin == y.origin)
        return 0;
    if (x.key != y.key)
        return x.key < y.key ? -1 : 1;
    // Equal keys: a caption the key holds whole ends there; the other one, if it goes
    // on, comes after it.
    if (x.whole || y.whole)
        return static_cast<int>(!x.whole) - static_cast<int>(!y.whole);
    const int result = CompareTextNoCase(range.Caption(x), range.Caption(y));
    return (result > 0) - (result < 0);
}

bool is_descending(TLqColumn* column)
{
    return column != nullptr && column->SortDirection() == esdDescending;
}

// The pair a sorter is comparing at this moment. The default comparison, reached through
// the control's compare events, compares exactly this pair under this column by the
// captions fetched for the sort; any other call reads the objects. Comparing straight
// from the objects would walk, twice per comparison, through the object, its data and
// the text's shared header: over a large list those cache misses cost far more than the
// comparison itself.
struct ComparedPair {
    const SortRange* range;
    TLqColumn* column;
    const Slot* x;
    const Slot* y;
};
thread_local const ComparedPair* t_compared_pair = nullptr;

// Publishes the pair for one comparison; a sort started inside a handler publishes its
// own pairs and hands this one back when its comparison ends.
class ComparingPair {
public:
    ComparingPair(const SortRange& range, TLqColumn* column, const Slot& x, const Slot& y)
        : m_pair{&range, column, &x, &y}, m_outer(std::exchange(t_compared_pair, &m_pair))
    {
    }
    ~ComparingPair() { t_compared_pair = m_outer; }
    ComparingPair(const ComparingPair&) = delete;
    ComparingPair& operator=(const ComparingPair&) = delete;

private:
    ComparedPair m_pair;
    const ComparedPair* m_outer;
};

struct InterfaceCompare {
    const SortRange& range;
    TLqColumn* column;
    int operator()(const Slot& x, const Slot& y) const
    {
        return range.Interface(y)->Compare(range.Object(x)->DataInf().get(), column);
    }
};

struct GroupMethodCompare {
    const SortRange& range;
    const TLqDoGroupCompare& method;
    TLqColumn* column;
    int operator()(const Slot& x, const Slot& y) const
    {
        const ComparingPair pair(range, column, x, y);
        return method(column, static_cast<TLqGroup*>(range.Object(x)),
                      static_cast<TLqGroup*>(range.Object(y)));
    }
};

struct ItemMethodCompare {
    const SortRange& range;
    const TLqDoItemCompare& method;
    TLqColumn* column;
    TLqGroup* group;
    int operator()(const Slot& x, const Slot& y) const
    {
        const ComparingPair pair(range, column, x, y);
        return method(column, group, static_cast<TLqItem*>(range.Object(x)),
                      static_cast<TLqItem*>(range.Object(y)));
    }
};

// LqDefaultCompare on the fetched captions, without a call per comparison.
struct DefaultCompare {
    const SortRange& range;
    bool descending;
    int operator()(const Slot& x, const Slot& y) const
    {
        const int result = compare_captions(range, x, y);
        return descending ? -result : result;
    }
};

// Calls sort with the comparison chosen once for the whole range. A method is taken only
// for the objects it is typed for: the group method for the groups, the item method for
// the items of a group.
template <typename Sort>
void with_comparison(SortRange& range, TLqColumn* column, TLqCollection* collection,
                     const TLqDoGroupCompare& group_compare, const TLqDoItemCompare& item_compare,
                     Sort&& sort)
{
    if (range.UsesInterfaces()) {
        sort(InterfaceCompare{range, column});
        return;
    }
    range.FetchCaptions(column);
    if (group_compare && dynamic_cast<TLqGroups*>(collection) != nullptr) {
        sort(GroupMethodCompare{range, group_compare, column});
        return;
    }
    if (item_compare) {
        if (auto* items = dynamic_cast<TLqItems*>(collection)) {
            sort(ItemMethodCompare{range, item_compare, column, items->OwnerGroup()});
            return;
        }
    }
    sort(DefaultCompare{range, is_descending(column)});
}

TLqGroup* owner_group_of(TLqCollection* collection)
{
    auto* items = dynamic_cast<TLqItems*>(collection);
    return items != nullptr ? items->OwnerGroup() : nullptr;
}

// ---- Quick sort -------------------------------------------------------------------------------

// Partitions around the middle object P: the left scan stops at max and the right one at
// min whatever the comparison answers, so a comparison that is not a consistent order
// (one answering -1 to every pair, P against itself included) can neither run a scan
// off the range nor stop the range from shrinking: after a partition j < max and
// i > min. For a consistent order the bounds never cut a scan short (P itself stops
// it), so the result is the usual one.
template <typename Compare>
void quick_sort(Slot* a, int min, int max, const Compare& cmp)
{
    while (min < max) {
        const Slot pivot = a[min + (max - min) / 2];
        int i = min;
        int j = max;
        do {
            while (i < max && cmp(a[i], pivot) < 0)
                ++i;
            while (j > min && cmp(a[j], pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(a[i], a[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // The parts are disjoint, so their order of sorting does not change the result;
        // the smaller one recurses and the larger one iterates.
        if (j - min < max - i) {
            if (min < j)
                quick_sort(a, min, j, cmp);
            min = i;
        } else {
            if (i < max)
                quick_sort(a, i, max, cmp);
            max = j;
        }
    }
}

// ---- Bubble sort ------------------------------------------------------------------------------

// Alternating passes that carry an object past every neighbour that strictly belongs on
// its other side (an insertion move), so equal objects never pass each other. Each
// forward pass leaves everything from its last move on in its final place, each
// backward pass everything up to its last move; a pass without a move ends the sort.
template <typename Compare>
void bubble_sort(Slot* a, int min, int max, const Compare& cmp)
{
    while (min < max) {
        int last_swap = min - 1;
        int k = min + 1;
        while (k <= max) {
            if (cmp(a[k - 1], a[k]) <= 0) {
                ++k;
                continue;
            }
            const Slot carried = a[k - 1];
            int j = k;
            while (j <= max && cmp(a[j], carried) < 0) {
                a[j - 1] = a[j];
                ++j;
            }
            a[j - 1] = carried;
            last_swap = j - 1;
            k = j + 1;
        }
        if (last_swap < min)
            return;
        max = last_swap - 1;

        last_swap = max + 1;
        k = max - 1;
        while (k >= min) {
            if (cmp(a[k + 1], a[k]) >= 0) {
                --k;
                continue;
            }
            const Slot carried = a[k + 1];
            int j = k;
            while (j >= min && cmp(a[j], carried) > 0) {
                a[j + 1] = a[j];
                --j;
            }
            a[j + 1] = carried;
            last_swap = j + 1;
            k = j - 1;
        }
        if (last_swap > max)
            return;
        min = last_swap + 1;
    }
}

// ---- Merge sort -------------------------------------------------------------------------------

// Top-down merge sort of a (the range) with b, half the range's size, as buffer. Ranges
// are lo .. hi - 1. Ties take the left (earlier) run first, so equal objects keep their
// order.
template <typename Compare>
class MergeSorter {
public:
    MergeSorter(Slot* a, int count, std::vector<Slot>& buffer, const Compare& cmp)
        : m_a(a), m_b(buffer), m_cmp(cmp)
    {
        m_b.resize(static_cast<size_t>((count + 1) / 2));
    }

    void Run(int count) { sort_in_place(0, count, 0); }

private:
    bool le(const Slot& x, const Slot& y) const { return m_cmp(x, y) <= 0; }

    // Sorts a[lo .. hi) in place, using b from t: the upper half in place, the lower
    // half into b, then both merged back into a from lo.
    void sort_in_place(int lo, int hi, int t)
    {
        const int n = hi - lo;
        if (n >= 3) {
            const int h = n / 2;
            sort_in_place(hi - h, hi, t);
            sort_into_buffer(lo, hi - h, t);
            merge(m_b.data(), t, t + (n - h), m_a, hi - h, hi, lo);
        } else if (n == 2 && !le(m_a[lo], m_a[lo + 1])) {
            std::swap(m_a[lo], m_a[lo + 1]);
        }
    }

    // Sorts a[lo .. hi) into b from t: the upper part into b from t + h, the lower h
    // objects in place with b from t as scratch, then both merged into b from t.
    void sort_into_buffer(int lo, int hi, int t)
    {
        Slot* const b = m_b.data();
        const int n = hi - lo;
        if (n >= 3) {
            const int h = n / 2;
            const int m = lo + h;
            sort_into_buffer(m, hi, t + h);
            sort_in_place(lo, m, t);
            merge(m_a, lo, m, b, t + h, t + n, t);
        } else if (n == 2) {
            const bool in_order = le(m_a[lo], m_a[lo + 1]);
            b[t] = m_a[in_order ? lo : lo + 1];
            b[t + 1] = m_a[in_order ? lo + 1 : lo];
        } else if (n == 1) {
            b[t] = m_a[lo];
        }
    }

    // Merges left[l .. l_end) with dest[r .. r_end) into dest from d, where the free
    // slots d .. r - 1 are exactly as many as the left run, so writing never overtakes
    // the right run's reading. Once the left run is used up the rest of the right run
    // already stands in place.
    void merge(const Slot* left, int l, int l_end, Slot* dest, int r, int r_end, int d)
    {
        // Which run gives the next object is chosen without a branch: over keys in random
        // order a branch would be mispredicted on every other comparison.
        while (l < l_end && r < r_end) {
            const Slot* const heads[2] = {&dest[r], &left[l]};
            const int take_left = static_cast<int>(le(*heads[1], *heads[0]));
            dest[d++] = *heads[take_left];
            l += take_left;
            r += 1 - take_left;
        }
        while (l < l_end)
            dest[d++] = left[l++];
    }

    Slot* m_a;
    std::vector<Slot>& m_b;
    const Compare& m_cmp;
};

// ---- The control ------------------------------------------------------------------------------

// Whether every object of the collection has a data object that orders itself.
bool all_compare_themselves(TLqCollection* collection)
{
    for (int i = 0; i < collection->Count(); ++i)
        if (!Supports<ILqDataCompare>(collection->Items(i)->DataInf().get()))
            return false;
    return true;
}

// The group caption of a key: its character, a to z made capitals.
QString caption_of_key(uint32_t key)
{
    if (key >= 'a' && key <= 'z')
        key -= 'a' - 'A';
    const char32_t code_point = key;
    if (key > 0x10FFFF || QChar::isSurrogate(code_point))
        return QString();
    return QString::fromUcs4(&code_point, 1);
}

// The code point of the caption's first character, lower-cased; 0 for an empty one.
uint32_t first_character_key(const QString& caption)
{
    if (caption.isEmpty())
        return 0;
    const qsizetype length =
        caption.size() > 1 && caption[0].isHighSurrogate() && caption[1].isLowSurrogate() ? 2 : 1;
    const QString lower = LowerCaseWide(caption.left(length));
    if (lower.size() == 2 && lower[0].isHighSurrogate() && lower[1].isLowSurrogate())
        return QChar::surrogateToUcs4(lower[0], lower[1]);
    return lower[0].unicode();
}

}

// ---- TLqSortManager ---------------------------------------------------------------------------

TLqSortManager::TLqSortManager(ILqModelHost* host)
    : TLqOwnedPersistent(host != nullptr ? host->HostListview() : nullptr),
      m_sorter(std::make_unique<TLqMergeSort>(this)), m_host(host)
{
}

TLqSortManager::~TLqSortManager() = default;

void TLqSortManager::SetAlgorithm(TLqSortAlgorithm value)
{
    if (value == m_algorithm)
        return;
    // The new sorter is made before the old one goes: a value that names no algorithm
    // is refused and leaves the manager sorting as before, instead of without a sorter.
    std::unique_ptr<TLqSorter> sorter;
    switch (value) {
    case esaQuickSort:
        sorter = std::make_unique<TLqQuickSort>(this);
        break;
    case esaBubbleSort:
        sorter = std::make_unique<TLqBubbleSort>(this);
        break;
    case esaMergeSort:
        sorter = std::make_unique<TLqMergeSort>(this);
        break;
    }
    if (sorter == nullptr)
        return;
    m_sorter = std::move(sorter);
    m_algorithm = value;
}

void TLqSortManager::SetAutoSort(bool value)
{
    if (value == m_auto_sort)
        return;
    m_auto_sort = value;
    // Reading the focused column focuses the header's first one when none is.
    if (m_host != nullptr)
        m_host->HostFocusedColumn();
    if (value)
        SortAll(false);
}

void TLqSortManager::SetAutoRegroup(bool value)
{
    if (value == m_auto_regroup)
        return;
    ILqModelHost* host = m_host;
    if (host == nullptr) {
        m_auto_regroup = value;
        return;
    }
    HostUpdateLock lock(host);
    host->SetShowGroupMargins(value);
    m_auto_regroup = value;
    ReGroup(host->HostFocusedColumn());
}

void TLqSortManager::BeginUpdate()
{
    m_update_count.fetch_add(1);
}

void TLqSortManager::EndUpdate()
{
    if (m_update_count.fetch_sub(1) - 1 <= 0 && m_auto_sort) {
        m_update_count.store(0);
        SortAll(false);
    }
}

void TLqSortManager::SortAll(bool force)
{
    ILqModelHost* host = m_host;
    if (m_sorter == nullptr || host == nullptr)
        return;
    if ((m_update_count.load() != 0 || m_lockout_sort) && !force)
        return;
    host->DoSortBegin();
    try {
        TLqGroups* groups = host->Groups();
        // Where the host does not ask to compare, its dispatchers would answer with the
        // default comparison: the sorters then compare by it directly instead of calling
        // through them for every pair.
        TLqDoGroupCompare group_compare;
        if (host->AsksGroupCompare())
            group_compare = [host](TLqColumn* column, TLqGroup* group1, TLqGroup* group2) {
                return host->DoGroupCompare(column, group1, group2);
            };
        TLqDoItemCompare item_compare;
        if (host->AsksItemCompare())
            item_compare = [host](TLqColumn* column, TLqGroup* group, TLqItem* item1,
                                  TLqItem* item2) {
                return host->DoItemCompare(column, group, item1, item2);
            };
        m_sorter->Sort(nullptr, groups, 0, groups->Count() - 1, group_compare, nullptr,
                       all_compare_themselves(groups));
        groups->ReIndexItems(false);
        TLqColumn* column = host->HostFocusedColumn();
        for (int i = 0; i < groups->Count(); ++i) {
            TLqItems* items = groups->Groups(i)->Items();
            m_sorter->Sort(column, items, 0, items->Count() - 1, nullptr, item_compare,
                           all_compare_themselves(items));
        }
        if (!groups->Rebuilding())
            groups->Rebuild(true);
        // The layout numbers the items; where it did not run (no window, a rebuild under
        // way) they are numbered here, so that every Index is its place at once.
        if (!groups->LayoutCurrent())
            for (int i = 0; i < groups->Count(); ++i)
                groups->Groups(i)->Items()->ReIndexItems(false);
    } catch (...) {
        host->DoSortEnd();
        throw;
    }
    host->DoSortEnd();
}

void TLqSortManager::ReGroup(TLqColumn* column)
{
    ILqModelHost* host = m_host;
    if (host == nullptr)
        return;
    HostUpdateLock lock(host);
    try {
        regroup(column);
    } catch (...) {
        place_unplaced_items();
        m_sort_list.clear();
        throw;
    }
    m_sort_list.clear();
}

void TLqSortManager::regroup(TLqColumn* column)
{
    ILqModelHost* host = m_host;
    TLqGroups* groups = host->Groups();
    const int column_index = column != nullptr ? column->Index() : 0;

    // Every key is asked before any item leaves its group, so that a handler that raises
    // leaves the items where they were. (Handlers must not add or delete items here.)
    TGroupSortInfoArray entries;
    entries.reserve(static_cast<size_t>(groups->ItemCount()));
    for (int g = 0; g < groups->Count(); ++g) {
        TLqGroup* group = groups->Groups(g);
        for (int i = 0; i < group->ItemCount(); ++i) {
            TLqItem* item = group->Item(i);
            uint32_t key = 0;
            if (m_auto_regroup) {
                key = 0xFFFF;
                host->DoAutoGroupGetKey(item, column_index, groups, key);
                if (key == 0xFFFF)
                    key = first_character_key(item->Caption());
                else
                    item->SetGroupKey(column_index, key);
            }
            entries.push_back(TGroupSortInfoRec{item, key});
        }
    }

    // From here on the work array's items from m_placed on belong to no group. They
    // say so (no collection) until placed: the groups they leave are freed below, and a
    // handler asked for a new group reads the item.
    m_sort_list = std::move(entries);
    m_placed = 0;
    for (int g = 0; g < groups->Count(); ++g) {
        TLqGroup* group = groups->Groups(g);
        group->Items()->EditList().Clear();
        group->Items()->VisibleList().Clear();
        group->VisibleItems().Clear();
    }
    for (const TGroupSortInfoRec& entry : m_sort_list)
        entry.Item->SetCollection(nullptr);
    while (groups->Count() > 0)
        groups->Delete(groups->Count() - 1);

    for (const TGroupSortInfoRec& entry : m_sort_list) {
        TLqGroup* group = nullptr;
        for (int g = 0; g < groups->Count() && group == nullptr; ++g)
            if (groups->Groups(g)->Key() == entry.Key)
                group = groups->Groups(g);
        if (group == nullptr) {
            bool do_default = true;
            host->DoAutoSortGroupCreate(entry.Item, column_index, groups, group, do_default);
            if (group == nullptr)
                group = groups->Add(nullptr);
            if (do_default && entry.Key != 0)
                group->SetCaption(caption_of_key(entry.Key));
            group->SetKey(entry.Key);
        }
        group->Items()->EditList().Add(entry.Item);
        entry.Item->SetCollection(group->Items());
        ++m_placed;
    }
    SortAll(false);
}

void TLqSortManager::place_unplaced_items()
{
    TLqGroups* groups = m_host->Groups();
    for (; m_placed < m_sort_list.size(); ++m_placed) {
        TLqGroup* group =
            groups->Count() > 0 ? groups->Groups(groups->Count() - 1) : groups->Add(nullptr);
        TLqItem* item = m_sort_list[m_placed].Item;
        group->Items()->EditList().Add(item);
        item->SetCollection(group->Items());
    }
}

// ---- The sorters ------------------------------------------------------------------------------

void TLqQuickSort::Sort(TLqColumn* column, TLqCollection* collection, int min, int max,
                        const TLqDoGroupCompare& group_compare,
                        const TLqDoItemCompare& item_compare, bool use_interfaces)
{
    const ScratchLease scratch(*this);
    SortRange range(*scratch, collection, min, max, use_interfaces);
    if (range.Empty())
        return;
    with_comparison(range, column, collection, group_compare, item_compare,
                    [&](const auto& cmp) { quick_sort(range.Data(), 0, range.Size() - 1, cmp); });
    range.Commit();
}

void TLqBubbleSort::Sort(TLqColumn* column, TLqCollection* collection, int min, int max,
                         const TLqDoGroupCompare& group_compare,
                         const TLqDoItemCompare& item_compare, bool use_interfaces)
{
    const ScratchLease scratch(*this);
    SortRange range(*scratch, collection, min, max, use_interfaces);
    if (range.Empty())
        return;
    with_comparison(range, column, collection, group_compare, item_compare,
                    [&](const auto& cmp) { bubble_sort(range.Data(), 0, range.Size() - 1, cmp); });
    range.Commit();
}

void TLqMergeSort::Sort(TLqColumn* column, TLqCollection* collection, int min, int max,
                        const TLqDoGroupCompare& group_compare,
                        const TLqDoItemCompare& item_compare, bool use_interfaces)
{
    const ScratchLease scratch(*this);
    SortRange range(*scratch, collection, min, max, use_interfaces);
    if (range.Empty())
        return;
    m_column = column;
    m_group_compare_func = &group_compare;
    m_item_compare_func = &item_compare;
    m_owner_group = owner_group_of(collection);
    struct Clear {
        TLqMergeSort* self;
        ~Clear()
        {
            self->m_column = nullptr;
            self->m_group_compare_func = nullptr;
            self->m_item_compare_func = nullptr;
            self->m_owner_group = nullptr;
        }
    } clear{this};
    with_comparison(range, column, collection, group_compare, item_compare, [&](const auto& cmp) {
        MergeSorter sorter(range.Data(), range.Size(), (*scratch).buffer, cmp);
        sorter.Run(range.Size());
    });
    range.Commit();
}

// ---- The default comparison -------------------------------------------------------------------

int LqDefaultCompare(TLqColumn* column, TLqCollectionItem* x, TLqCollectionItem* y)
{
    int result = 0;
    const ComparedPair* pair = t_compared_pair;
    if (pair != nullptr && pair->range->Object(*pair->x) == x &&
        pair->range->Object(*pair->y) == y && pair->column == column) {
        result = compare_captions(*pair->range, *pair->x, *pair->y);
    } else {
        const int line = column != nullptr ? column->Index() : 0;
        result = CompareTextNoCase(x->GetCaptions(line), y->GetCaptions(line));
        result = (result > 0) - (result < 0);
    }
    return is_descending(column) ? -result : result;
}

}
