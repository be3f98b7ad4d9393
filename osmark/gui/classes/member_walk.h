// A walk over a list of objects that calls code which may change the list: take members
// out (OM_REMOVE), dispose of them once out, add new ones (OM_ADDTAIL).
//
// The walk visits the members that stood in the list when it began, in list order, each
// at most once, and ends. A member taken out before the walk reaches it is skipped; one
// added meanwhile, or taken out and added again at the end, is not visited again. The
// walk never reads a member it has not yet reached except through the list, so a member
// taken out and then disposed of is never touched.
//
// rootclass tells every walk of the calling thread when it takes a member out of a list
// (MemberWalk::note_removal), before it unlinks it; the walk then moves its next and last
// node off that member. A walk is kept on the stack of the thread that walks; a list is
// changed only by that thread while it is walked (objects belong to the GUI thread).
#ifndef OSMARK_GUI_CLASSES_MEMBER_WALK_H
#define OSMARK_GUI_CLASSES_MEMBER_WALK_H

#include "osmark/classes.h"
#include "osmark/lists.h"

namespace osmark {

class MemberWalk {
public:
    explicit MemberWalk(List& list) noexcept;
    ~MemberWalk();
    MemberWalk(const MemberWalk&) = delete;
    MemberWalk& operator=(const MemberWalk&) = delete;

    // The next member, or NULL once the walk is over.
    Object* next() noexcept;

    // Called before node is unlinked from whatever list holds it.
    static void note_removal(Node* node) noexcept;

private:
    Node* m_next; // the member to visit next; NULL when the walk is over
    Node* m_last; // the last member to visit
    MemberWalk* m_outer;
    static thread_local MemberWalk* t_innermost;
};

}

#endif
