// Walks over object lists that the visited code may change; see the header.

#include "gui/classes/member_walk.h"

namespace osmark {

thread_local MemberWalk* MemberWalk::t_innermost = nullptr;

namespace {

// The end sentinel is the one node of a list without a successor.
bool is_end(const Node* node)
{
    return node->ln_Succ == nullptr;
}

}

MemberWalk::MemberWalk(List& list) noexcept
    : m_next(is_end(list.lh_Head) ? nullptr : list.lh_Head),
      m_last(m_next != nullptr ? list.lh_TailPred : nullptr), m_outer(t_innermost)
{
    t_innermost = this;
}

MemberWalk::~MemberWalk()
{
    t_innermost = m_outer;
}

Object* MemberWalk::next() noexcept
{
    Node* node = m_next;
    if (node == nullptr)
        return nullptr;
    // The members between the next and the last stay linked in list order: removals move
    // both off the member removed, and additions land behind the last.
    m_next = node == m_last || is_end(node->ln_Succ) ? nullptr : node->ln_Succ;
    return ObjectOfHeader(reinterpret_cast<ObjectHeader*>(node));
}

void MemberWalk::note_removal(Node* node) noexcept
{
    for (MemberWalk* walk = t_innermost; walk != nullptr; walk = walk->m_outer) {
        if (node == walk->m_next) {
            // The last one going: nothing of the walk is left.
            walk->m_next = node == walk->m_last ? nullptr : node->ln_Succ;
            if (walk->m_next == nullptr)
                walk->m_last = nullptr;
        } else if (walk->m_next != nullptr && node == walk->m_last) {
            // The next one lies before the last, so the last's predecessor is a member
            // still to visit or the next itself.
            walk->m_last = node->ln_Pred;
        }
    }
}

}
