// Assign lists and the expansion of assigns in paths.
//
// Every path-taking call expands assigns, on whatever thread it runs (the viewer's
// loaders read drawings on threads of their own), while a program may add or remove a
// user assign at any time: the lists are kept under a readers-writer lock. Expansions
// share it; AssignPath, AddSystemAssign and FreeAssigns take it alone.

#include "osmark/assigns.h"

#include "core/files/assigns_internal.h"
#include "core/runtime/make_error.h"
#include "osmark/errors.h"
#include "osmark/exit_list.h"
#include "osmark/library.h"
#include "osmark/locale.h"
#include "osmark/memory.h"
#include "osmark/strings.h"

#include <pthread.h>

#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace {

// Assigns may stand for paths that begin with other assigns. A chain deeper than this
// is taken for a loop (A: standing for B:x and B: for A:y) and expansion fails.
constexpr int kMaxAssignDepth = 16;

// The two lists and their lock. A POSIX lock, so that the record stays constant-
// initialised and trivially destructible: the library's clean-up (FreeAssigns) runs
// after the static destructors.
struct AssignLists {
    pthread_rwlock_t lock;
    List* user;
    List* system;
};
constinit AssignLists g_assigns = {PTHREAD_RWLOCK_INITIALIZER, nullptr, nullptr};

// Holds the lock shared (reading) or alone (changing) for a scope.
class ReadingAssigns {
public:
    ReadingAssigns() { pthread_rwlock_rdlock(&g_assigns.lock); }
    ~ReadingAssigns() { pthread_rwlock_unlock(&g_assigns.lock); }
    ReadingAssigns(const ReadingAssigns&) = delete;
    ReadingAssigns& operator=(const ReadingAssigns&) = delete;
};

class ChangingAssigns {
public:
    ChangingAssigns() { pthread_rwlock_wrlock(&g_assigns.lock); }
    ~ChangingAssigns() { pthread_rwlock_unlock(&g_assigns.lock); }
    ChangingAssigns(const ChangingAssigns&) = delete;
    ChangingAssigns& operator=(const ChangingAssigns&) = delete;
};

const char* volume_separators()
{
    const char* set = GetSystemLocale()->loc_VolumeSeparators;
    return set != nullptr && set[0] != '\0' ? set : ":";
}

const char* path_separators()
{
    const char* set = GetSystemLocale()->loc_PathSeparators;
    return set != nullptr && set[0] != '\0' ? set : "/";
}

bool is_path_separator(char c)
{
    return c != '\0' && std::strchr(path_separators(), c) != nullptr;
}

List* new_list()
{
    List* list = static_cast<List*>(AllocVec(sizeof(List)));
    if (list != nullptr)
        NewList(list);
    return list;
}

AssignNode* new_node(std::string_view name, const char* path)
{
    const size_t path_length = path != nullptr ? std::strlen(path) : 0;
    const uint64_t size = sizeof(AssignNode) + name.size() + path_length + 2;
    if (size > UINT32_MAX) {
        osmark::set_io_error(IoErrNoMemory);
        return nullptr;
    }
    auto* node = static_cast<AssignNode*>(AllocVec(static_cast<uint32_t>(size)));
    if (node == nullptr)
        return nullptr;
    std::memset(node, 0, sizeof(AssignNode));
    char* name_text = reinterpret_cast<char*>(node + 1);
    std::memcpy(name_text, name.data(), name.size());
    name_text[name.size()] = '\0';
    node->an_Node.ln_Type = AssignNodeType;
    node->an_Node.ln_Name = name_text;
    node->an_Active = 1;
    if (path != nullptr) {
        char* path_text = name_text + name.size() + 1;
        std::memcpy(path_text, path, path_length + 1);
        node->an_Path = path_text;
    }
    return node;
}

// Keeps the list in ascending order of name: a new node goes after every node whose
// name compares lower or equal.
void insert_in_order(List* list, AssignNode* node)
{
    Node* predecessor = nullptr;
    for (Node* n = list->lh_Head; n->ln_Succ != nullptr; n = n->ln_Succ) {
        if (StriCmp(n->ln_Name, node->an_Node.ln_Name) > 0)
            break;
        predecessor = n;
    }
    Insert(list, &node->an_Node, predecessor);
}

AssignNode* find_in(List* list, const char* name)
{
    if (list == nullptr)
        return nullptr;
    for (Node* n = list->lh_TailPred; n->ln_Pred != nullptr; n = n->ln_Pred) {
        if (StriCmp(n->ln_Name, name) == 0)
            return reinterpret_cast<AssignNode*>(n);
    }
    return nullptr;
}

AssignNode* lookup(const char* name)
{
    AssignNode* node = find_in(g_assigns.user, name);
    return node != nullptr ? node : find_in(g_assigns.system, name);
}

void free_list(List*& list)
{
    if (list == nullptr)
        return;
    while (Node* node = RemHead(list))
        FreeVec(node);
    FreeVec(list);
    list = nullptr;
}

// Expands text into buffer[0..size); returns the bytes the whole expansion needs
// (terminator included) or 0 when assigns nest too deeply. The caller reads the lists.
[[nodiscard]] int32_t expand(const char* text, char* buffer, int32_t size, int depth)
{
    if (depth > kMaxAssignDepth) {
        osmark::set_io_error(IoErrSystemLimit);
        return 0;
    }
    int32_t room = size - 1;
    int32_t out = 0;
    const char* rest = text;
    const char* colon = std::strchr(text, volume_separators()[0]);
    if (colon != nullptr) {
        const std::string name(text, static_cast<size_t>(colon - text));
        const AssignNode* node = lookup(name.c_str());
        if (node != nullptr && node->an_Active != 0) {
            if (node->an_Path != nullptr) {
                const int32_t needed = expand(
                    node->an_Path, buffer != nullptr ? buffer + out : nullptr, room + 1, depth + 1);
                if (needed == 0)
                    return 0;
                const bool wrote_all = buffer != nullptr && needed - 1 <= room;
                out += wrote_all ? needed - 1 : std::max(room, 0);
                room -= needed - 1;
                if (room > 0 && buffer != nullptr) {
                    if (out > 0 && !is_path_separator(buffer[out - 1])) {
                        buffer[out++] = path_separators()[0];
                        --room;
                    }
                } else {
                    const size_t length = std::strlen(node->an_Path);
                    if (length == 0 || node->an_Path[length - 1] != path_separators()[0])
                        --room;
                }
            }
            rest = colon + 1;
            if (is_path_separator(rest[0]))
                ++rest;
        }
    }
    for (const char* c = rest; *c != '\0'; ++c) {
        if (room > 0 && buffer != nullptr) {
            buffer[out++] = *c;
        }
        --room;
    }
    if (buffer != nullptr && room >= 0)
        buffer[out] = '\0';
    return size - room;
}

[[nodiscard]] int32_t expand_path(const char* path, char* buffer, int32_t size)
{
    try {
        if (buffer == nullptr)
            size = 0;
        return expand(path != nullptr ? path : "", buffer, size, 0);
    } catch (const std::bad_alloc&) {
        osmark::set_io_error(IoErrNoMemory);
        return 0;
    }
}

}

namespace osmark {

std::vector<AssignCopy> copy_user_assigns()
{
    const ReadingAssigns reading;
    std::vector<AssignCopy> copies;
    if (g_assigns.user == nullptr)
        return copies;
    for (const Node* n = g_assigns.user->lh_Head; n->ln_Succ != nullptr; n = n->ln_Succ) {
        const auto* node = reinterpret_cast<const AssignNode*>(n);
        copies.push_back(AssignCopy{node->an_Node.ln_Name != nullptr ? node->an_Node.ln_Name : "",
                                    node->an_Path != nullptr ? node->an_Path : "",
                                    node->an_Path != nullptr});
    }
    return copies;
}

}

extern "C" {

OSMARK_API List* GetAssignList(void) noexcept
{
    return g_assigns.user;
}

OSMARK_API int32_t AssignPath(const char* name, const char* path) noexcept
{
    if (name == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    char* copy = AllocStr(0, name);
    if (copy == nullptr)
        return 0;
    StrStrip(copy, 'B');
    copy[std::strcspn(copy, volume_separators())] = '\0';
    if (copy[0] == '\0') {
        FreeStr(copy);
        osmark::set_io_error(IoErrObjectInvalid);
        return 0;
    }
    // The new node is made before the lock is taken, and the old ones freed after. A node
    // that cannot be made still removes the old assign, and the call answers 0.
    AssignNode* node = path != nullptr ? new_node(copy, path) : nullptr;
    List removed;
    NewList(&removed);
    {
        const ChangingAssigns changing;
        if (g_assigns.user == nullptr && (g_assigns.user = new_list()) == nullptr) {
            FreeVec(node);
            FreeStr(copy);
            return 0;
        }
        while (AssignNode* old = find_in(g_assigns.user, copy)) {
            Remove(&old->an_Node);
            AddTail(&removed, &old->an_Node);
        }
        if (node != nullptr)
            insert_in_order(g_assigns.user, node);
    }
    while (Node* old = RemHead(&removed))
        FreeVec(old);
    FreeStr(copy);
    return path == nullptr || node != nullptr ? 1 : 0;
}

OSMARK_API int32_t AssignFind(const char* name, const char** path, uint32_t* active) noexcept
{
    if (name == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    try {
        const std::string key(name, std::strcspn(name, ":"));
        const ReadingAssigns reading;
        const AssignNode* node = lookup(key.c_str());
        if (node == nullptr) {
            osmark::set_io_error(IoErrObjectNotFound);
            return 0;
        }
        if (path != nullptr)
            *path = node->an_Path;
        if (active != nullptr)
            *active = node->an_Active;
        return 1;
    } catch (const std::bad_alloc&) {
        osmark::set_io_error(IoErrNoMemory);
        return 0;
    }
}

OSMARK_API int32_t AssignExpand(const char* path, char* buffer, int32_t size) noexcept
{
    const ReadingAssigns reading;
    return expand_path(path, buffer, size);
}

OSMARK_API char* AllocExpandedPath(const char* path) noexcept
{
    if (path == nullptr)
        return AllocStr(0, "");
    // One reading for both passes: an assign changed between them could make the second
    // longer than the room the first measured.
    const ReadingAssigns reading;
    const int32_t needed = expand_path(path, nullptr, 0);
    if (needed <= 0)
        return nullptr;
    const uint32_t size = static_cast<uint32_t>(needed) + 10;
    char* expanded = AllocStr(size, nullptr);
    if (expanded == nullptr)
        return nullptr;
    if (expand_path(path, expanded, static_cast<int32_t>(size)) == 0) {
        FreeStr(expanded);
        return nullptr;
    }
    return expanded;
}

OSMARK_API void FreeExpandedPath(char* path) noexcept
{
    FreeStr(path);
}

OSMARK_API void AddSystemAssign(const char* name, const char* path) noexcept
{
    if (name == nullptr)
        return;
    AssignNode* node = new_node(name, path);
    if (node == nullptr)
        return;
    const ChangingAssigns changing;
    if (g_assigns.system == nullptr && (g_assigns.system = new_list()) == nullptr) {
        FreeVec(node);
        return;
    }
    insert_in_order(g_assigns.system, node);
}

OSMARK_API void FreeAssigns(void) noexcept
{
    const ChangingAssigns changing;
    free_list(g_assigns.user);
    free_list(g_assigns.system);
}
}
