// Class modules: finding a class by name, and loading the module that supplies it
// from the class path when no public class has the name, or once for each name that
// one has, in case a module brings a newer version.
//
// A module publishes its class itself while it loads (MakeClass and AddClass from its
// start-up code); the class found afterwards keeps the module loaded until it is freed.

#include "gui/classes/classes_internal.h"
#include "osmark/files.h"
#include "osmark/gui_msgs.h"
#include "osmark/gui_services.h"
#include "osmark/paths.h"
#include "gui/gui_thread.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kDefaultClassPath[] = "CLASSES:";
// The folder that class modules are looked for in, NUL-terminated. GUI thread only
// (gui/gui_thread.h), as are the lookups that read it.
struct ClassPath {
    char path[CLASS_PATH_SIZE];
};

ClassPath& class_path()
{
    constinit static ClassPath path{"CLASSES:"};
    return path;
}

// Where a module of a class may lie, in the order tried: a folder below the class
// path (NULL: the class path itself) and an extension (NULL: none).
struct Candidate {
    const char* folder;
    const char* extension;
};
constexpr Candidate kCandidates[] = {
    {nullptr, nullptr},  {nullptr, "class"},  {"Gadgets", "gadget"}, {"Gadgets", nullptr},
    {"Images", "image"}, {"Images", nullptr}, {"Streams", "stream"}, {"Streams", nullptr},
};

bool exists(const char* path)
{
    return path[0] != '\0' && Access(path, 0) == 0;
}

// The folder of a candidate: the class path with the sub-folder joined to it.
bool candidate_folder(const Candidate& candidate, char (&folder)[CLASS_PATH_SIZE])
{
    std::memcpy(folder, class_path().path, sizeof folder);
    return candidate.folder == nullptr || AddPart(folder, candidate.folder, sizeof folder) != 0;
}

}

namespace osmark {

void reset_class_path() noexcept
{
    std::memcpy(class_path().path, kDefaultClassPath, sizeof kDefaultClassPath);
}

void show_missing_class_requester(const char* name) noexcept
{
    char where[CLASS_PATH_SIZE];
    std::memcpy(where, class_path().path, sizeof where);
    // A name that does not fit leaves the message naming the class path alone.
    (void)AddPart(where, name, sizeof where);
    char button[64];
    std::snprintf(button, sizeof button, "_%s", GUIMsg(-402));
    EasyRequest(nullptr, GUIMsg(-400), "%s\n%s", button, GUIMsg(-1000), where);
}

}

extern "C" {

OSMARK_API void SetClassPath(const char* path) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (path == nullptr)
        return;
    // Cut to the buffer: a longer path would overrun it.
    const size_t length = strnlen(path, sizeof class_path().path - 1);
    std::memmove(class_path().path, path, length);
    class_path().path[length] = '\0';
}

OSMARK_API const char* GetClassPath(void) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    return class_path().path;
}

OSMARK_API char* FindClass(const char* name, char* buffer, uint32_t size) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (name == nullptr || name[0] == '\0' || buffer == nullptr || size == 0)
        return nullptr;
    const int32_t room = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
    // First the name itself, then below the class path.
    if (MakePath(buffer, room, nullptr, nullptr, name, nullptr) <= room && exists(buffer))
        return buffer;
    for (const Candidate& candidate : kCandidates) {
        char folder[CLASS_PATH_SIZE];
        if (!candidate_folder(candidate, folder))
            continue;
        if (MakePath(buffer, room, nullptr, folder, name, candidate.extension) <= room &&
            exists(buffer))
            return buffer;
    }
    buffer[0] = '\0';
    return nullptr;
}

OSMARK_API Class* ObtainClass(const char* name) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (name == nullptr)
        return nullptr;
    Class* found = osmark::find_public_class(name);
    if (found != nullptr) {
        if ((found->cl_Flags & CLF_SEARCHED) != 0)
            return found;
        found->cl_Flags |= CLF_SEARCHED;
        if ((found->cl_Flags & CLF_MODULE) != 0)
            return found;
    }
    char path[CLASS_PATH_SIZE];
    if (FindClass(name, path, sizeof path) == nullptr)
        return found;
    Module* module = OpenModuleA(path, nullptr);
    if (module == nullptr)
        return found;
    Class* loaded = osmark::find_public_class(name);
    if (loaded == nullptr || loaded == found) {
        CloseModuleA(module);
        return found;
    }
    loaded->cl_Flags |= CLF_MODULE;
    loaded->cl_Module = module;
    return loaded;
}
}
