/*
 * Runs type-ahead search over the control's items. A key-down picks where the search starts and
 * marks it running. Each later character grows the search buffer and selects, focuses and scrolls
 * to the first item in order that the control's DoIncrementalSearch handler reports as matching. A
 * windowless timer, restarted by each character, calls ResetSearch to end it. first_item and
 * next_item give the walking order from ItemType and Direction, while m_search_item and
 * m_next_search_item carry the last hit and the item after it from one character to the next.
 */
#include "listview/input/incremental_search.h"

#include "framework/sysutils.h"
#include "listview/common/object_helpers.h"
#include "listview/input/input_host.h"
#include "listview/input/selection.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/model/model_host.h"
#include "platform/closure_timer.h"
#include "platform/user_input.h"

#include <algorithm>

using namespace fw;

namespace vistrel::listview {

TLqIncrementalSearchManager::TLqIncrementalSearchManager(TCustomLqListview* owner)
    : TLqOwnedPersistent(owner)
{
}

TLqIncrementalSearchManager::~TLqIncrementalSearchManager()
{
    // Only a running timer is killed, so a manager that never searched makes no platform call.
    if (m_state.Contains(eissTimerRunning)) {
        platform::KillClosureTimer(m_timer);
        m_timer = 0;
    }
}

TLqItem* TLqIncrementalSearchManager::first_item() const
{
    if (OwnerListview() == nullptr)
        return nullptr;
    TLqGroups* groups = ModelHost()->Groups();
    bool forward = m_direction == eisdForward;
    // A backward search starts from the last item of the chosen kind; eisiVisible, and any value
    // outside the switch, falls through to the visible items.
    switch (m_item_type) {
    case eisiAll:
        return forward ? groups->FirstItem() : groups->LastItem();
    case eisiInitializedOnly:
        return forward ? groups->FirstInitializedItem() : groups->LastInitializedItem();
    case eisiVisible:
        break;
    }
    return forward ? groups->FirstVisibleItem() : groups->LastVisibleItem();
}

TLqItem* TLqIncrementalSearchManager::next_item(TLqItem* item) const
{
    if (OwnerListview() == nullptr || item == nullptr)
        return nullptr;
    TLqGroups* groups = ModelHost()->Groups();
    bool forward = m_direction == eisdForward;
    switch (m_item_type) {
    case eisiAll:
        return forward ? groups->NextItem(item) : groups->PrevItem(item);
    case eisiInitializedOnly:
        return forward ? groups->NextInitializedItem(item) : groups->PrevInitializedItem(item);
    case eisiVisible:
        break;
    }
    return forward ? groups->NextVisibleItem(item) : groups->PrevVisibleItem(item);
}

void TLqIncrementalSearchManager::compute_next_search_item()
{
    // Without a search item there is no next one. Otherwise the order wraps, the first item
    // following the last, so repeated hits cycle through the whole order.
    if (m_search_item == nullptr) {
        m_next_search_item = nullptr;
        return;
    }
    m_next_search_item = next_item(m_search_item);
    if (m_next_search_item == nullptr)
        m_next_search_item = first_item();
}

bool TLqIncrementalSearchManager::matches(TLqItem* item)
{
    // The handler fills compare_result, and only zero counts as a match.
    int compare_result = 0;
    LqInputHost(OwnerListview())->DoIncrementalSearch(item, m_search_buffer, compare_result);
    return compare_result == 0;
}

void TLqIncrementalSearchManager::start_timer()
{
    // The stub that calls ResetSearch is made on first use and kept for later starts.
    if (!m_timer_stub)
        m_timer_stub = CreateCallbackStub(this, &TLqIncrementalSearchManager::ResetSearch);
    // A negative ResetTime is clamped to 0. A running timer's id is passed again so that the same
    // timer restarts; if that fails a new timer is asked for, and if both fail the state is left
    // as it was.
    UINT elapse = static_cast<UINT>(std::max(m_reset_time, 0));
    UINT_PTR id = m_state.Contains(eissTimerRunning) ? m_timer : 0;
    UINT_PTR started = platform::SetClosureTimer(id, elapse, m_timer_stub);
    if (started == 0 && id != 0)
        started = platform::SetClosureTimer(0, elapse, m_timer_stub);
    if (started == 0)
        return;
    m_timer = started;
    m_state.Include(eissTimerRunning);
}

void TLqIncrementalSearchManager::stop_timer()
{
    if (!m_state.Contains(eissTimerRunning))
        return;
    // A failure to kill the timer throws before anything is changed, so eissTimerRunning stays
    // set.
    if (!platform::KillClosureTimer(m_timer))
        throw Exception(QStringLiteral("Can not Destroy Incremental Search Timer"));
    m_timer = 0;
    m_state.Exclude(eissTimerRunning);
    FreeCallbackStub(m_timer_stub);
}

void TLqIncrementalSearchManager::ClearSearch()
{
    m_search_item = nullptr;
    m_next_search_item = nullptr;
}

void TLqIncrementalSearchManager::ResetSearch()
{
    m_search_buffer.clear();
    // With eissLastHit the last hit outlives the reset, so the next search carries on after it.
    if (m_start != eissLastHit)
        ClearSearch();
    m_state.Exclude(eissSearching);
    stop_timer();
}

void TLqIncrementalSearchManager::HandleWMKeyDown(TMessage&)
{
    // Only the first key-down of a search acts: while eissSearching is set, later key-downs are
    // ignored until ResetSearch clears it. eissStartOver begins at the first item; the others
    // begin at the last hit or the focused item (the first item without one) and prepare the item
    // after it.
    if (!m_enabled || OwnerListview() == nullptr || m_state.Contains(eissSearching))
        return;
    switch (m_start) {
    case eissStartOver:
        m_search_item = first_item();
        break;
    case eissLastHit:
        if (m_search_item == nullptr)
            m_search_item = first_item();
        compute_next_search_item();
        break;
    case eissFocusedNode:
        m_search_item = LqInputHost(OwnerListview())->Selection()->FocusedItem();
        if (m_search_item == nullptr)
            m_search_item = first_item();
        compute_next_search_item();
        break;
    }
    start_timer();
    m_state.Include(eissSearching);
}

void TLqIncrementalSearchManager::HandleWMChar(TMessage& message)
{
    if (!m_enabled || OwnerListview() == nullptr || !m_state.Contains(eissSearching))
        return;
    start_timer();
    // WM_CHAR carries a UTF-16 unit already: no code-page step is needed.
    const QChar typed(static_cast<char16_t>(LoWord(message.WParam)));
    // Alt or Ctrl held, or a control character below 32, forgets the search items but keeps the
    // buffer. With no search item, later characters find nothing until the timer resets the
    // search.
    if (GetKeyState(VK_MENU) < 0 || GetKeyState(VK_CONTROL) < 0 || typed.unicode() < 32) {
        ClearSearch();
        return;
    }
    m_search_buffer.append(typed);
    if (m_next_search_item == nullptr)
        compute_next_search_item();
    // On the first character, and whenever the first two characters are equal, the search moves to
    // the item after the last hit (not with eissStartOver). Typing b then b cuts the buffer back
    // to b and jumps to the next item matching b, so repeating a letter steps through the items
    // that start with it.
    if (m_search_buffer.size() == 1) {
        if (m_start != eissStartOver)
            m_search_item = m_next_search_item;
    } else if (m_search_buffer[0] == m_search_buffer[1]) {
        m_search_buffer.truncate(1);
        if (m_start != eissStartOver)
            m_search_item = m_next_search_item;
    }
    if (m_search_item == nullptr)
        return;
    // The search item itself is tried first, then the items after it to the end of the order, then
    // the items from the first one round.
    TLqItem* found = nullptr;
    if (matches(m_search_item)) {
        found = m_search_item;
    } else {
        TLqItem* start = m_search_item;
        for (TLqItem* item = next_item(start); item != nullptr && found == nullptr;
             item = next_item(item)) {
            if (matches(item))
                found = item;
        }
        // From the first item round to the start; the start may not be in the order at
        // all (a hidden item in a search of visible items), so the round ends at the end
        // of the order too.
        for (TLqItem* item = first_item(); item != nullptr && item != start && found == nullptr;
             item = next_item(item)) {
            if (matches(item))
                found = item;
        }
    }
    start_timer();
    m_search_item = found;
    // A miss leaves m_search_item null and the selection untouched.
    if (found == nullptr)
        return;
    // A hit becomes the only selected item and the focused one and is scrolled into view; for the
    // kinds that continue, the next search item is prepared from it.
    TLqSelectionManager* selection = LqInputHost(OwnerListview())->Selection();
    selection->ClearAll();
    selection->SetFocusedItem(found);
    found->SetSelected(true);
    found->MakeVisible(emvAuto);
    if (m_start != eissStartOver)
        compute_next_search_item();
}

}
