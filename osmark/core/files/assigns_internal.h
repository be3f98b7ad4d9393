// What the assigns file and the file systems' volumes read of the user assigns: a copy
// taken under the assigns' lock, so that writing or listing them never walks a list
// that another thread changes.
#ifndef OSMARK_CORE_FILES_ASSIGNS_INTERNAL_H
#define OSMARK_CORE_FILES_ASSIGNS_INTERNAL_H

#include <string>
#include <vector>

namespace osmark {

struct AssignCopy {
    std::string name;
    std::string path;
    bool has_path; // false for an assign without a path
};

// The user assigns in list order; throws std::bad_alloc when memory runs out.
std::vector<AssignCopy> copy_user_assigns();

}

#endif
