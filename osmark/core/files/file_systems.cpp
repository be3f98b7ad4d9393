// File-system trees: volumes and the folders below them.
//
// Every record and string comes from the one pool made at start-up. A volume's folder
// tree has one root node (named by the drive, the assign's folder or the volume's
// name) and grows by listing a folder at a time: expanding along a path lists the
// folder of each component, refreshing a folder corrects its children in place.

#include "osmark/file_systems.h"

#include "core/files/assigns_internal.h"
#include "core/runtime/make_error.h"
#include "core/runtime/startup_steps.h"
#include "osmark/assigns.h"
#include "osmark/errors.h"
#include "osmark/exit_list.h"
#include "osmark/gui_msgs.h"
#include "osmark/library.h"
#include "osmark/memory.h"
#include "osmark/owners.h"
#include "osmark/paths.h"
#include "osmark/patterns.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/volumes.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

Pool* g_pool = nullptr;

// The high bit of fsn_Flags, set on every child of a folder before refresh_folder lists it again.
// fill_node clears it on each entry the listing finds, so a child still marked afterwards is gone
// from the folder and is freed.
constexpr uint32_t kRefreshMark = 0x80000000u;
constexpr uint32_t kBothKinds = FileSystemNodeHasFiles | FileSystemNodeHasFolders;
// The bit of fib_Attributes and fsn_Attributes that tells a folder from a file, both when listing
// and when classifying.
constexpr uint32_t kFolderAttribute = 0x10;
constexpr uint32_t kVolumeTextSize = 512;
// Bytes handed to WNetEnumResourceA for each batch of resources of one container.
constexpr uint32_t kNetworkBufferSize = 16384;
// Containers inside containers deeper than this are not listed: a network that
// answers with itself cannot make the listing endless.
constexpr int kNetworkDepthLimit = 16;
// PathFromFileSystem gathers a node's names on the stack; a node deeper than this many levels
// answers 0.
constexpr size_t kPathLevelLimit = 512;

// Registered as an exit procedure. Clearing g_pool makes later pool_block calls fail with
// IoErrNoMemory instead of using the deleted pool, and makes pool_free do nothing.
void delete_pool()
{
    DeletePool(g_pool);
    g_pool = nullptr;
}

// ---- Pool blocks and strings -----------------------------------------------------

void* pool_block(size_t size)
{
    // AllocVecPooled takes a 32-bit size. A missing pool and a size that does not fit both set
    // IoErrNoMemory, as a failed allocation does.
    if (g_pool == nullptr || size > UINT32_MAX) {
        osmark::set_io_error(IoErrNoMemory);
        return nullptr;
    }
    void* block = AllocVecPooled(g_pool, static_cast<uint32_t>(size));
    if (block == nullptr) {
        osmark::set_io_error(IoErrNoMemory);
        return nullptr;
    }
    // Records start zeroed: links, names and flags are NULL or 0. This lets set_string free an
    // unset field and lets fill_volume_info OR bits into a fresh fsv_Kind or fsv_State.
    std::memset(block, 0, size);
    return block;
}

// NULL blocks are ignored, so callers can free fields and half-made records without testing them
// first.
void pool_free(void* block)
{
    if (block != nullptr && g_pool != nullptr)
        FreeVecPooled(g_pool, block);
}

// NULL text answers NULL without setting an error. Otherwise the copy includes the terminator, or
// is NULL with IoErrNoMemory already set by pool_block.
char* pool_string(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(pool_block(length + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}

// Replaces *field by a pool copy of text; false when the copy cannot be made.
bool set_string(char*& field, const char* text)
{
    // The old string goes first. On a failed copy the field is NULL, not the old value, and NULL
    // text just clears the field.
    pool_free(field);
    field = nullptr;
    if (text == nullptr)
        return true;
    field = pool_string(text);
    return field != nullptr;
}

// ---- Names and paths ---------------------------------------------------------------

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

// Drops at most one separator and never empties a one-character text: "C:/" becomes "C:", "/"
// stays "/", "//" becomes "/".
std::string without_trailing_separator(std::string text)
{
    if (text.size() > 1 && is_separator(text.back()))
        text.pop_back();
    return text;
}

// Names compare without regard to case (unless the volume says otherwise), and the
// two path separators are one.
bool names_equal(const char* a, const char* b, bool case_sensitive)
{
    // A NULL name equals nothing, not even another NULL.
    if (a == nullptr || b == nullptr)
        return false;
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (is_separator(*a) && is_separator(*b))
            continue;
        const int x = case_sensitive ? static_cast<unsigned char>(*a)
                                     : std::tolower(static_cast<unsigned char>(*a));
        const int y = case_sensitive ? static_cast<unsigned char>(*b)
                                     : std::tolower(static_cast<unsigned char>(*b));
        if (x != y)
            return false;
    }
    // The loop stops at the end of the shorter name. Only names that end together are equal, so
    // "ab" does not match "abc", while "a/b" matches "A\b" when case is ignored.
    return *a == *b;
}

// No separator is doubled: join_path("C:/", "x") and join_path("C:", "x") both give "C:/x", and an
// empty folder gives the name alone.
std::string join_path(const std::string& folder, const char* name)
{
    if (folder.empty())
        return name;
    if (is_separator(folder.back()))
        return folder + name;
    return folder + '/' + name;
}

// A failed copy and a NULL answer from NormalisePath are both thrown as std::bad_alloc. The
// exported functions catch it and set IoErrNoMemory. StringOwner frees the copy on every path.
std::string normalised(const char* text)
{
    osmark::StringOwner copy(AllocStr(0, text));
    if (copy == nullptr)
        throw std::bad_alloc();
    if (NormalisePath(copy.get()) == nullptr)
        throw std::bad_alloc();
    return copy.get();
}

// The drive of a full path and what follows it. A rooted path without a drive is on
// "C:", whose root is "/". False when the path names no drive.
bool split_drive(const char* full, std::string& drive, std::string& rest)
{
    // A NULL answer counts as a memory failure. rest is what follows the drive's characters; for
    // the rooted case "/tmp" the drive is "C:" and rest is "/tmp".
    osmark::StringOwner found(ExtractFileDrive(full));
    if (found == nullptr)
        throw std::bad_alloc();
    if (found.get()[0] != '\0') {
        drive = found.get();
        rest = full + std::strlen(found.get());
        return true;
    }
    if (!is_separator(full[0]))
        return false;
    drive = "C:";
    rest = full;
    return true;
}

// Leading separators are skipped, then every separator ends a component. A trailing separator
// gives an empty last component: "/a/b/" gives ["a", "b", ""], "a//b" gives ["a", "", "b"], and an
// empty rest gives [""]. So the result always holds at least one component.
std::vector<std::string> components_of(const std::string& rest)
{
    std::vector<std::string> components;
    size_t start = 0;
    while (start < rest.size() && is_separator(rest[start]))
        ++start;
    while (start <= rest.size()) {
        size_t end = start;
        while (end < rest.size() && !is_separator(rest[end]))
            ++end;
        components.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

// ---- Nodes -------------------------------------------------------------------------

FileSystemNode* node_of(TreeNode* node)
{
    // Turns a tree link back into its record. A NULL link stays NULL, which ends every walk over
    // siblings or children.
    return reinterpret_cast<FileSystemNode*>(node);
}

// A NULL parent means the volume's top level, where its root nodes are.
FileSystemNode* first_child(FileSystemVolume* volume, FileSystemNode* parent)
{
    return node_of(parent != nullptr ? parent->fsn_Node.tn_FirstChild
                                     : volume->fsv_Folders.tr_First);
}

FileSystemNode* next_sibling(FileSystemNode* node)
{
    return node_of(node->fsn_Node.tn_NextSibling);
}

FileSystemNode* find_child(FileSystemVolume* volume, FileSystemNode* parent, const char* name)
{
    const bool case_sensitive = (volume->fsv_State & FileSystemVolumeCaseSensitive) != 0;
    for (FileSystemNode* child = first_child(volume, parent); child != nullptr;
         child = next_sibling(child)) {
        if (names_equal(child->fsn_Name, name, case_sensitive))
            return child;
    }
    return nullptr;
}

// Frees the whole subtree depth-first, the recursion going as deep as the tree. It does not unlink
// the node from its parent, so the caller must remove it (RemoveTreeNode) or be freeing the
// parent's whole child chain.
void free_node(FileSystemNode* node)
{
    FileSystemNode* child = node_of(node->fsn_Node.tn_FirstChild);
    while (child != nullptr) {
        FileSystemNode* next = next_sibling(child);
        free_node(child);
        child = next;
    }
    pool_free(node->fsn_Name);
    pool_free(node);
}

// The node keeps its own record but its child link is cleared first, so it never points at freed
// children. With no children it looks unlisted to refresh_folder and expand_along.
void free_children(FileSystemNode* node)
{
    FileSystemNode* child = node_of(node->fsn_Node.tn_FirstChild);
    node->fsn_Node.tn_FirstChild = nullptr;
    while (child != nullptr) {
        FileSystemNode* next = next_sibling(child);
        free_node(child);
        child = next;
    }
}

// The full path of a node: its root's name, then every name below it.
std::string path_of(FileSystemNode* node)
{
    // Collects names from the node up to its root, then joins them from the root down. Names [x,
    // games, C:] give "C:" → "C:/games" → "C:/games/x".
    std::vector<const char*> names;
    for (TreeNode* at = &node->fsn_Node; at != nullptr; at = at->tn_Parent)
        names.push_back(node_of(at)->fsn_Name);
    std::string path = names.back();
    for (size_t i = names.size() - 1; i-- > 0;)
        path = join_path(path, names[i]);
    return path;
}

// Calls visit(info) for each entry of the folder that the pattern finds, but "." and
// ".."; stops when visit answers false. The scan's result (0, or MatchFirst's).
template <typename Visit>
int32_t scan_folder(const std::string& folder, const char* pattern, Visit visit)
{
    const std::string search = join_path(folder, pattern);
    MatchAnchor anchor{};
    int32_t result = MatchFirst(search.c_str(), 0, &anchor);
    if (result != 0)
        return result;
    do {
        const char* name = anchor.ma_Info.fib_Name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (!visit(anchor.ma_Info))
            break;
    } while (MatchNext(&anchor) == 0);
    MatchEnd(&anchor);
    return 0;
}

// Whether the folder holds files and subfolders.
uint32_t classify(const std::string& folder)
{
    // The scan stops as soon as both bits are set. So a folder needs reading only up to its first
    // file and first subfolder.
    uint32_t flags = 0;
    const int32_t result = scan_folder(folder, "*", [&](const FileInfoBlock& info) {
        flags |= (info.fib_Attributes & kFolderAttribute) ? FileSystemNodeHasFolders
                                                          : FileSystemNodeHasFiles;
        return flags != kBothKinds;
    });
    // Out of memory the folder is taken to hold both kinds rather than nothing. Any other failure
    // of the scan gives 0.
    if (result == IoErrNoMemory)
        return kBothKinds;
    return result == 0 ? flags : 0;
}

void fill_node(FileSystemNode* node, const FileInfoBlock& info, const std::string& path)
{
    node->fsn_Size = info.fib_Size;
    node->fsn_Attributes = info.fib_Attributes;
    node->fsn_Created = info.fib_Created;
    node->fsn_Accessed = info.fib_Accessed;
    node->fsn_Written = info.fib_Written;
    // Clears the kinds and the refresh mark on every entry. The kinds come back only for folders,
    // so an entry that is now a file loses them.
    node->fsn_Flags &= ~(kBothKinds | kRefreshMark);
    if (info.fib_Attributes & kFolderAttribute)
        node->fsn_Flags |= classify(path);
}

// Where the first new child goes when the scan has handled no child before it; later new children
// follow the one handled before them.
enum class FirstNew {
    AtFront,
    AtEnd
};
enum class Entries {
    All,
    FoldersOnly
};

// Lists the folder of parent into its children: known ones are updated (their mark
// cleared), new ones go after the child handled before them. False when memory ran
// out (the children made so far stay).
bool list_children(FileSystemVolume* volume, FileSystemNode* parent, const char* pattern,
                   FirstNew first_new, Entries entries)
{
    // previous is the last child handled, found or new. New entries therefore land after it,
    // keeping the scan's order among the known ones. A failure of the scan itself is not reported:
    // complete stays true.
    const std::string folder = path_of(parent);
    FileSystemNode* previous = nullptr;
    bool complete = true;
    scan_folder(folder, pattern, [&](const FileInfoBlock& info) {
        if (entries == Entries::FoldersOnly && !(info.fib_Attributes & kFolderAttribute))
            return true;
        const std::string path = join_path(folder, info.fib_Name);
        FileSystemNode* child = find_child(volume, parent, info.fib_Name);
        if (child == nullptr) {
            child = static_cast<FileSystemNode*>(pool_block(sizeof(FileSystemNode)));
            if (child != nullptr)
                child->fsn_Name = pool_string(info.fib_Name);
            // A record made without its name is freed here (pool_free ignores NULL). Answering
            // false stops scan_folder, which still ends the match.
            if (child == nullptr || child->fsn_Name == nullptr) {
                pool_free(child);
                complete = false;
                return false;
            }
            // InsertTreeNode takes either the sibling to follow or one of TreeNodeFirst and
            // TreeNodeLast. The pointer is carried in the same integer.
            uintptr_t where = reinterpret_cast<uintptr_t>(previous);
            if (previous == nullptr)
                where = first_new == FirstNew::AtFront ? TreeNodeFirst : TreeNodeLast;
            InsertTreeNode(&volume->fsv_Folders, &parent->fsn_Node, &child->fsn_Node, where);
        }
        // Found and new children alike are filled. This clears their refresh mark and classifies
        // each subfolder by a scan of its own.
        fill_node(child, info, path);
        previous = child;
        return true;
    });
    return complete;
}

// ---- Volumes -----------------------------------------------------------------------

struct VolumeInfo {
    // read is true only when GetVolumeInformationA succeeded; the label, file system, serial and
    // longest name are meaningful only then. longest is the longest component the volume allows.
    UINT drive_type = DRIVE_UNKNOWN;
    bool read = false;
    char label[kVolumeTextSize] = "";
    char file_system[kVolumeTextSize] = "";
    DWORD serial = 0;
    DWORD longest = 0;
};

// The drive type and, unless the drive is removable, the volume information of a
// root, with the system's critical-error boxes off meanwhile.
void read_volume_info(const char* root, VolumeInfo& info)
{
    // Critical-error boxes are off only while the drive is asked; the previous mode is put back.
    // Removable drives skip the volume query, so read stays false and their root nodes are not
    // classified.
    const UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS);
    info.drive_type = GetDriveTypeA(root);
    if (info.drive_type != DRIVE_REMOVABLE) {
        DWORD flags = 0;
        info.read =
            GetVolumeInformationA(root, info.label, kVolumeTextSize, &info.serial, &info.longest,
                                  &flags, info.file_system, kVolumeTextSize) != FALSE;
    }
    SetErrorMode(mode);
}

// Fixed, remote and unknown drive types add no kind bit.
uint32_t kind_of_drive_type(UINT drive_type)
{
    switch (drive_type) {
    case DRIVE_REMOVABLE:
        return FileSystemVolumeRemovable;
    case DRIVE_CDROM:
        return FileSystemVolumeCDROM;
    case DRIVE_RAMDISK:
        return FileSystemVolumeRAMDisk;
    default:
        return 0;
    }
}

// Every string field is freed and nulled so that volume_to_fill can refill the record. The folder
// tree and child volumes stay.
void free_volume_strings(FileSystemVolume* volume)
{
    for (char** field :
         {&volume->fsv_Node.ln_Name, &volume->fsv_FileSystemName, &volume->fsv_VolumeLabel,
          &volume->fsv_Path, &volume->fsv_RemotePath, &volume->fsv_Comment}) {
        pool_free(*field);
        *field = nullptr;
    }
}

// Frees child volumes, then every root node with its subtree, then the strings and the record. It
// does not take the volume off any list: callers remove it first (RemHead, Remove) or never added
// it.
void free_volume(FileSystemVolume* volume)
{
    while (!IsListEmpty(&volume->fsv_Children))
        free_volume(reinterpret_cast<FileSystemVolume*>(RemHead(&volume->fsv_Children)));
    FileSystemNode* node = node_of(volume->fsv_Folders.tr_First);
    while (node != nullptr) {
        FileSystemNode* next = next_sibling(node);
        free_node(node);
        node = next;
    }
    free_volume_strings(volume);
    pool_free(volume);
}

void free_volume_list(List* list)
{
    while (!IsListEmpty(list))
        free_volume(reinterpret_cast<FileSystemVolume*>(RemHead(list)));
}

// A server's name is a display text, so servers match by their remote path. With recursive, each
// volume's children are searched before its next sibling.
FileSystemVolume* find_in_list(List* list, const char* name, bool recursive)
{
    for (Node* n = list->lh_Head; n->ln_Succ != nullptr; n = n->ln_Succ) {
        auto* volume = reinterpret_cast<FileSystemVolume*>(n);
        const bool case_sensitive = (volume->fsv_State & FileSystemVolumeCaseSensitive) != 0;
        const char* key =
            (volume->fsv_Kind & FileSystemVolumeServer) ? volume->fsv_RemotePath : n->ln_Name;
        if (names_equal(key, name, case_sensitive))
            return volume;
        if (recursive) {
            if (FileSystemVolume* child = find_in_list(&volume->fsv_Children, name, true))
                return child;
        }
    }
    return nullptr;
}

// Drives come first, then the whole network tree, then assigns. The trailing separator is dropped
// so "C:/" finds the volume "C:".
FileSystemVolume* find_volume(FileSystem* file_system, const std::string& name)
{
    const std::string key = without_trailing_separator(name);
    if (FileSystemVolume* volume = find_in_list(&file_system->fs_Drives, key.c_str(), false))
        return volume;
    if (FileSystemVolume* volume = find_in_list(&file_system->fs_Network, key.c_str(), true))
        return volume;
    return find_in_list(&file_system->fs_Assigns, key.c_str(), false);
}

// The volume of that name in the list, taken off it and stripped of its strings so
// that it can be filled again; or a new one. NULL when memory fails.
FileSystemVolume* volume_to_fill(List* list, const char* name)
{
    // Matches ignore case whatever the volume says. A refilled record is taken off the list and
    // keeps its folder tree, child volumes, serial and state; finish_volume puts it back at the
    // tail.
    for (Node* n = list->lh_Head; n->ln_Succ != nullptr; n = n->ln_Succ) {
        if (names_equal(n->ln_Name, name, false)) {
            auto* volume = reinterpret_cast<FileSystemVolume*>(n);
            Remove(n);
            free_volume_strings(volume);
            return volume;
        }
    }
    // A new record needs its tree and child list set up before free_volume can walk them.
    auto* volume = static_cast<FileSystemVolume*>(pool_block(sizeof(FileSystemVolume)));
    if (volume == nullptr)
        return nullptr;
    volume->fsv_Node.ln_Type = FileSystemVolumeNodeType;
    NewTree(&volume->fsv_Folders);
    NewList(&volume->fsv_Children);
    return volume;
}

// The drive-type kind is added even when the volume information was not read. Both length limits
// take the one longest-component value.
[[nodiscard]] bool fill_volume_info(FileSystemVolume* volume, const VolumeInfo& info)
{
    volume->fsv_Kind |= kind_of_drive_type(info.drive_type);
    if (!info.read)
        return true;
    volume->fsv_SerialNumber = info.serial;
    volume->fsv_MaxComponentLength = info.longest;
    volume->fsv_MaxNameLength = info.longest;
    volume->fsv_State |= FileSystemVolumeInfoRead;
    return set_string(volume->fsv_FileSystemName, info.file_system) &&
           set_string(volume->fsv_VolumeLabel, info.label);
}

// The volume's root node, made unless one of that name exists: classified from the
// folder when the volume information was read, else holding both kinds.
bool give_root_node(FileSystemVolume* volume, const char* name, const std::string& folder,
                    const VolumeInfo& info)
{
    // An existing root of that name keeps its subtree, so refilling a volume does not lose what
    // was expanded below it.
    if (find_child(volume, nullptr, name) != nullptr)
        return true;
    auto* root = static_cast<FileSystemNode*>(pool_block(sizeof(FileSystemNode)));
    if (root == nullptr)
        return false;
    root->fsn_Name = pool_string(name);
    if (root->fsn_Name == nullptr) {
        pool_free(root);
        return false;
    }
    root->fsn_Attributes = kFolderAttribute;
    // Without volume information the device is not touched, and the root is marked as holding both
    // kinds so it can still be expanded.
    root->fsn_Flags = info.read ? classify(folder) : kBothKinds;
    InsertTreeNode(&volume->fsv_Folders, nullptr, &root->fsn_Node, TreeNodeLast);
    return true;
}

// Appends the volume to the list; when it could not be filled it is freed instead.
bool finish_volume(List* list, FileSystemVolume* volume, bool filled)
{
    // Answers false after a memory failure, freeing the record together with any reused tree.
    if (!filled) {
        free_volume(volume);
        return false;
    }
    AddTail(list, &volume->fsv_Node);
    return true;
}

[[nodiscard]] bool add_drive_volume(FileSystem* file_system, const char* drive_root)
{
    // The root gets a trailing separator for the drive queries; the volume's name drops it. For
    // example root "C:/" gives name "C:". The && chain stops at the first failure.
    std::string root = normalised(drive_root);
    if (root.empty() || !is_separator(root.back()))
        root += '/';
    VolumeInfo info;
    read_volume_info(root.c_str(), info);
    const std::string name = without_trailing_separator(root);
    FileSystemVolume* volume = volume_to_fill(&file_system->fs_Drives, name.c_str());
    if (volume == nullptr)
        return false;
    volume->fsv_Kind = FileSystemVolumeDrive;
    const bool filled = set_string(volume->fsv_Node.ln_Name, name.c_str()) &&
                        fill_volume_info(volume, info) &&
                        set_string(volume->fsv_Path, normalised(name.c_str()).c_str()) &&
                        give_root_node(volume, name.c_str(), root, info);
    return finish_volume(&file_system->fs_Drives, volume, filled);
}

bool list_drives(FileSystem* file_system)
{
    // The first call asks only for the size. The extra zero guarantees the empty string that ends
    // the loop over the NUL-separated roots.
    const DWORD size = GetLogicalDriveStringsA(0, nullptr);
    std::vector<char> roots(size + 1, '\0');
    if (size == 0 || GetLogicalDriveStringsA(size, roots.data()) == 0) {
        osmark::set_io_error_from_win32(GetLastError());
        return false;
    }
    for (const char* root = roots.data(); *root != '\0'; root += std::strlen(root) + 1) {
        // One failed drive stops the listing before fs_Listed is set, so a later refresh lists the
        // drives again.
        if (!add_drive_volume(file_system, root))
            return false;
    }
    file_system->fs_Listed |= FileSystemDrives;
    return true;
}

[[nodiscard]] bool add_assign_volume(FileSystem* file_system, const char* name, const char* path)
{
    // Null or empty names and paths are skipped without failing the listing; list_assigns passes
    // NULL for an assign that has no path.
    if (name == nullptr || path == nullptr || name[0] == '\0' || path[0] == '\0')
        return true;
    // The drive of the folder gives the drive type and volume information; a folder
    // without a drive gives its own.
    osmark::StringOwner drive(ExtractFileDrive(path));
    if (drive == nullptr)
        return false;
    // The drive with a separator, for example "D:" as "D:/", or the whole path when no drive can
    // be taken from it.
    const std::string root =
        drive.get()[0] != '\0' ? std::string(drive.get()) + '/' : std::string(path);
    VolumeInfo info;
    read_volume_info(root.c_str(), info);
    FileSystemVolume* volume = volume_to_fill(&file_system->fs_Assigns, name);
    if (volume == nullptr)
        return false;
    volume->fsv_Kind = FileSystemVolumeAssign;
    const std::string folder = normalised(path);
    // The root node is named by the normalised folder, not by the assign's name. A path under that
    // folder therefore finds this root.
    const bool filled = set_string(volume->fsv_Node.ln_Name, name) &&
                        fill_volume_info(volume, info) &&
                        set_string(volume->fsv_Path, folder.c_str()) &&
                        give_root_node(volume, folder.c_str(), folder, info);
    return finish_volume(&file_system->fs_Assigns, volume, filled);
}

bool list_assigns(FileSystem* file_system)
{
    for (const osmark::AssignCopy& assign : osmark::copy_user_assigns()) {
        if (!add_assign_volume(file_system, assign.name.c_str(),
                               assign.has_path ? assign.path.c_str() : nullptr))
            return false;
    }
    file_system->fs_Listed |= FileSystemAssigns;
    return true;
}

// Declared ahead because listing a container and adding its resources call each other.
int32_t list_network(FileSystem* file_system, NETRESOURCEA* container, List* target, int depth);

// Adds one resource of the network to the list; 0, or the listing's failure.
[[nodiscard]] int32_t add_network_volume(FileSystem* file_system, List* target,
                                         NETRESOURCEA& resource, int depth)
{
    // A resource without a remote name cannot be tested or found again and is skipped.
    if (resource.lpRemoteName == nullptr)
        return 0;
    const bool is_container = (resource.dwUsage & RESOURCEUSAGE_CONTAINER) != 0;
    std::string tested = resource.lpRemoteName;
    // A non-container gets a trailing separator so the volume query sees a root; containers keep
    // their name as it is.
    if (!is_container && (tested.empty() || !is_separator(tested.back())))
        tested += '\\';
    tested = normalised(tested.c_str());
    VolumeInfo info;
    read_volume_info(tested.c_str(), info);

    std::string name = without_trailing_separator(resource.lpRemoteName);
    FileSystemVolume* volume = volume_to_fill(target, name.c_str());
    if (volume == nullptr)
        return -1;
    volume->fsv_Kind = FileSystemVolumeNetwork;
    if (is_container) {
        volume->fsv_Kind |= FileSystemVolumeContainer;
        if (resource.dwDisplayType == RESOURCEDISPLAYTYPE_DOMAIN) {
            volume->fsv_Kind |= FileSystemVolumeDomain;
            // Domains, servers and networks are named by a text from GUIMsg. That is why
            // find_in_list matches servers by fsv_RemotePath instead of the name.
            name = GUIMsg(-701);
        } else if (resource.dwDisplayType == RESOURCEDISPLAYTYPE_SERVER) {
            volume->fsv_Kind |= FileSystemVolumeServer;
            name = GUIMsg(-702);
        } else if (resource.dwDisplayType == RESOURCEDISPLAYTYPE_NETWORK) {
            name = GUIMsg(-700);
        }
    }
    const std::string local = resource.lpLocalName != nullptr
                                  ? without_trailing_separator(normalised(resource.lpLocalName))
                                  : "";
    bool filled =
        set_string(volume->fsv_Node.ln_Name, name.c_str()) && fill_volume_info(volume, info) &&
        set_string(volume->fsv_Path, resource.lpLocalName != nullptr ? local.c_str() : nullptr) &&
        set_string(volume->fsv_RemotePath, normalised(resource.lpRemoteName).c_str()) &&
        set_string(volume->fsv_Comment, resource.lpComment);
    // Only a filled container is listed, its resources going into fsv_Children one level deeper.
    // At the depth limit listed is 0 and the container stays, with no children.
    if (filled && is_container) {
        const int32_t listed =
            depth < kNetworkDepthLimit
                ? list_network(file_system, &resource, &volume->fsv_Children, depth + 1)
                : 0;
        // Refused access keeps the container and marks it denied. Any other failure frees it, sets
        // IoErrObjectNotFound over whatever error was set before, and answers -1.
        if (listed == static_cast<int32_t>(ERROR_ACCESS_DENIED) ||
            listed == static_cast<int32_t>(ERROR_NOT_AUTHENTICATED)) {
            volume->fsv_State |= FileSystemVolumeDenied;
        } else if (listed != 0) {
            free_volume(volume);
            osmark::set_io_error(IoErrObjectNotFound);
            return -1;
        }
    }
    // Containers get a root node too, named as the volume and classified from the tested path.
    filled = filled && give_root_node(volume, name.c_str(), tested, info);
    return finish_volume(target, volume, filled) ? 0 : -1;
}

// Lists the resources of the container (NULL: the whole network) into the list: 0,
// the system's error number when the network cannot be listed, or -1 (the code left).
int32_t list_network(FileSystem* file_system, NETRESOURCEA* container, List* target, int depth)
{
    // A failure to open answers the system's error number, which is positive. After opening the
    // answer is only 0 or -1, since add_network_volume answers nothing else, so callers can tell
    // the two apart.
    HANDLE enumeration = nullptr;
    const DWORD opened =
        WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, container, &enumeration);
    if (opened != ERROR_SUCCESS)
        return static_cast<int32_t>(opened);
    osmark::BlockOwner<void> buffer(AllocVec(kNetworkBufferSize));
    int32_t result = buffer == nullptr ? -1 : 0;
    while (result == 0) {
        // A count of all ones asks for as many resources as fit in the buffer. Any result other
        // than success, the end of the list included, ends the loop.
        DWORD count = 0xFFFFFFFFu;
        DWORD size = kNetworkBufferSize;
        if (WNetEnumResourceA(enumeration, &count, buffer.get(), &size) != ERROR_SUCCESS)
            break;
        auto* resources = static_cast<NETRESOURCEA*>(buffer.get());
        // The first resource that fails stops both loops, and the enumeration is still closed.
        for (DWORD i = 0; i < count && result == 0; ++i)
            result = add_network_volume(file_system, target, resources[i], depth);
    }
    if (WNetCloseEnum(enumeration) != ERROR_SUCCESS && result == 0) {
        osmark::set_io_error(IoErrObjectNotFound);
        return -1;
    }
    return result;
}

// ---- Paths in the tree ---------------------------------------------------------

struct PathInTree {
    FileSystemVolume* volume = nullptr;
    std::vector<std::string> components;
};

// The volume of a path's drive and the components after it; false when the path has
// no drive or the tree no such volume.
enum class LastSeparator {
    Keep,
    Drop
};

// With Drop, "C:/games/" gives ["games"]; with Keep it gives ["games", ""]. Only a list longer
// than one is shortened, so "C:/" keeps [""] and names the root. A failed AllocExpandedPath
// answers false without setting an error here.
bool locate(FileSystem* file_system, const char* path, PathInTree& located,
            LastSeparator last_separator)
{
    // A rooted path without a drive is already full: only its assign is expanded.
    osmark::ExpandedPathOwner expanded(AllocExpandedPath(path));
    if (expanded == nullptr)
        return false;
    osmark::StringOwner full(is_separator(expanded.get()[0]) ? AllocStr(0, expanded.get())
                                                             : ExpandUNCFileName(path));
    if (full == nullptr) {
        osmark::set_io_error(IoErrNoMemory);
        return false;
    }
    std::string drive;
    std::string rest;
    if (!split_drive(full.get(), drive, rest)) {
        osmark::set_io_error(IoErrObjectNotFound);
        return false;
    }
    located.volume = find_volume(file_system, drive);
    located.components = components_of(rest);
    // One separator at the end names the folder itself.
    if (last_separator == LastSeparator::Drop && located.components.size() > 1 &&
        located.components.back().empty())
        located.components.pop_back();
    return located.volume != nullptr;
}

// Starts at the volume's first root node. A lone empty component is that root, and any other empty
// component leads nowhere. For "C:/games/x" the components ["games", "x"] are found under the root
// in turn.
FileSystemNode* node_at(const PathInTree& located)
{
    FileSystemNode* node = node_of(located.volume->fsv_Folders.tr_First);
    for (const std::string& component : located.components) {
        if (node == nullptr)
            return nullptr;
        if (component.empty() && &component == &located.components.front() &&
            located.components.size() == 1)
            return node; // the root itself
        if (component.empty())
            return nullptr;
        node = find_child(located.volume, node, component.c_str());
    }
    return node;
}

// A folder is listed only when the next name is not already among its children, and new entries go
// in front. With Keep, "C:/games/" ends with an empty component, so games itself is listed too. A
// name the listing does not find stops quietly. False means memory ran out.
[[nodiscard]] bool expand_along(FileSystem* file_system, const char* path, Entries entries)
{
    PathInTree located;
    if (!locate(file_system, path, located, LastSeparator::Keep))
        return true;
    FileSystemNode* node = node_of(located.volume->fsv_Folders.tr_First);
    if (node == nullptr)
        return true;
    for (const std::string& component : located.components) {
        FileSystemNode* child =
            component.empty() ? nullptr : find_child(located.volume, node, component.c_str());
        if (child == nullptr) {
            if (!list_children(located.volume, node, "*.*", FirstNew::AtFront, entries))
                return false;
            child =
                component.empty() ? nullptr : find_child(located.volume, node, component.c_str());
        }
        if (child == nullptr)
            return true;
        node = child;
    }
    return true;
}

// The first lookup finds the node and the second gets its volume. A node without children is taken
// as never listed and left alone.
bool refresh_folder(FileSystem* file_system, const char* path)
{
    FileSystemNode* node = FileSystemFromPath(file_system, path, nullptr);
    if (node == nullptr) {
        osmark::set_io_error(IoErrObjectNotFound);
        return false;
    }
    if (node->fsn_Node.tn_FirstChild == nullptr)
        return true; // never listed
    FileSystemVolume* volume = nullptr;
    FileSystemFromPath(file_system, path, &volume);
    for (FileSystemNode* child = first_child(volume, node); child != nullptr;
         child = next_sibling(child))
        child->fsn_Flags |= kRefreshMark;
    // New entries go after the known ones. Afterwards each child still marked was not found again
    // and is unlinked before it is freed.
    const bool complete = list_children(volume, node, "*", FirstNew::AtEnd, Entries::All);
    FileSystemNode* child = first_child(volume, node);
    while (child != nullptr) {
        FileSystemNode* next = next_sibling(child);
        if (child->fsn_Flags & kRefreshMark) {
            RemoveTreeNode(&volume->fsv_Folders, &child->fsn_Node);
            free_node(child);
        }
        child = next;
    }
    return complete;
}

// fs_Listed starts at 0 from the zeroed block, so the first refresh lists every kind asked for.
FileSystem* new_file_system()
{
    auto* file_system = static_cast<FileSystem*>(pool_block(sizeof(FileSystem)));
    if (file_system == nullptr)
        return nullptr;
    NewList(&file_system->fs_Drives);
    NewList(&file_system->fs_Network);
    NewList(&file_system->fs_Assigns);
    return file_system;
}

// Only kinds not listed yet are listed, so each kind is read once per tree. The network counts as
// listed even when listing it failed. A positive answer is a system error, while a negative one
// has its error set already. The first failing step answers 0.
int32_t refresh(FileSystem* file_system, const char* path, uint32_t what)
{
    const uint32_t wanted = what & ~file_system->fs_Listed;
    if ((wanted & FileSystemDrives) && !list_drives(file_system))
        return 0;
    if (wanted & FileSystemNetwork) {
        const int32_t listed = list_network(file_system, nullptr, &file_system->fs_Network, 0);
        file_system->fs_Listed |= FileSystemNetwork;
        if (listed > 0) {
            osmark::set_io_error_from_win32(static_cast<uint32_t>(listed));
            return 0;
        }
        if (listed < 0)
            return 0;
    }
    if ((wanted & FileSystemAssigns) && !list_assigns(file_system))
        return 0;
    if (path != nullptr && !refresh_folder(file_system, path))
        return 0;
    return 1;
}

}

namespace osmark {

// The pool is deleted at library exit. If it cannot be made, every later record or string fails
// with IoErrNoMemory.
void InitialiseFileSystems()
{
    g_pool = CreatePool(16384, 2048);
    if (g_pool != nullptr)
        AddExitProc(&LibraryExitList, delete_pool);
}

}

extern "C" {

// A NULL tree asks for a new one. The refresh's result is not checked, so a failed listing still
// answers the tree. FileSystemFoldersOnly is not a kind to list; it only narrows the expansion
// along path. On a memory failure the answer is the tree passed in, NULL when a new one was asked
// for.
OSMARK_API FileSystem* CreateFileSystem(FileSystem* file_system, const char* path,
                                        uint32_t what) noexcept
{
    try {
        FileSystem* tree = file_system != nullptr ? file_system : new_file_system();
        if (tree == nullptr)
            return nullptr;
        if ((what & ~FileSystemFoldersOnly) != 0)
            refresh(tree, nullptr, what & ~FileSystemFoldersOnly);
        // A path that leads nowhere in the tree leaves it as it is; the tree is answered.
        if (path != nullptr)
            (void)expand_along(
                tree, path, (what & FileSystemFoldersOnly) ? Entries::FoldersOnly : Entries::All);
        return tree;
    } catch (const std::bad_alloc&) {
        osmark::set_io_error(IoErrNoMemory);
        return file_system;
    }
}

// Answers 1 when every asked kind and the folder at path were handled, else 0 with the error set.
OSMARK_API int32_t RefreshFileSystem(FileSystem* file_system, const char* path,
                                     uint32_t what) noexcept
{
    if (file_system == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    try {
        return refresh(file_system, path, what);
    } catch (const std::bad_alloc&) {
        osmark::set_io_error(IoErrNoMemory);
        return 0;
    }
}

// The trailing separator is dropped, so "C:/games/" and "C:/games" find the same node. *volume is
// written only when a node is found.
OSMARK_API FileSystemNode* FileSystemFromPath(FileSystem* file_system, const char* path,
                                              FileSystemVolume** volume) noexcept
{
    if (file_system == nullptr || path == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return nullptr;
    }
    try {
        PathInTree located;
        if (!locate(file_system, path, located, LastSeparator::Drop))
            return nullptr;
        FileSystemNode* node = node_at(located);
        if (node != nullptr && volume != nullptr)
            *volume = located.volume;
        return node;
    } catch (const std::bad_alloc&) {
        osmark::set_io_error(IoErrNoMemory);
        return nullptr;
    }
}

// Each name counts once with one more byte, for a separator or the terminator: "C:", "games", "x"
// need 3 + 6 + 2 = 11, the length of "C:/games/x" plus its NUL. A NULL or too small buffer gets
// only that size, so callers can ask twice. Missing arguments, a path deeper than kPathLevelLimit
// or a size beyond 32 bits answer 0.
OSMARK_API uint32_t PathFromFileSystem(FileSystem* file_system, FileSystemNode* node, char* buffer,
                                       uint32_t size) noexcept
{
    if (file_system == nullptr || node == nullptr)
        return 0;
    const char* names[kPathLevelLimit];
    size_t levels = 0;
    uint64_t needed = 0;
    for (TreeNode* at = &node->fsn_Node; at != nullptr; at = at->tn_Parent) {
        if (levels == kPathLevelLimit)
            return 0;
        names[levels++] = node_of(at)->fsn_Name;
        needed += std::strlen(node_of(at)->fsn_Name) + 1;
    }
    if (needed > UINT32_MAX)
        return 0;
    if (buffer == nullptr || needed > size)
        return static_cast<uint32_t>(needed);
    // The root's name is written first, then each level below it in turn, from the root down to
    // the node.
    std::strcpy(buffer, names[levels - 1]);
    for (size_t i = levels - 1; i-- > 0;)
        (void)AddPart(buffer, names[i], size); // the room of every level is counted above
    return static_cast<uint32_t>(needed);
}

// With a path only that node's children are freed: the node stays, looks unlisted and is listed
// again by a later expansion. Without one, every volume list and the tree record are freed, and
// the tree must not be used again.
OSMARK_API int32_t DeleteFileSystem(FileSystem* file_system, const char* path) noexcept
{
    if (file_system == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    if (path != nullptr) {
        FileSystemNode* node = FileSystemFromPath(file_system, path, nullptr);
        if (node == nullptr) {
            osmark::set_io_error(IoErrObjectNotFound);
            return 0;
        }
        free_children(node);
        return 1;
    }
    free_volume_list(&file_system->fs_Drives);
    free_volume_list(&file_system->fs_Network);
    free_volume_list(&file_system->fs_Assigns);
    pool_free(file_system);
    return 1;
}
}
