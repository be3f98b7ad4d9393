// Fuzz target of the assigns file: any bytes as an assigns file through AssignLoad,
// then expansion of paths through whatever assigns it made (assigns that stand for
// each other must end in a clean failure), then every user assign removed again.
//
// Input: the file's bytes. The file lives in a private temporary folder.

#include "osmark/assigns.h"
#include "osmark/memory.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_files.h"
#include <vector>

namespace {

std::vector<std::string> user_assign_names()
{
    std::vector<std::string> names;
    if (const List* list = GetAssignList()) {
        for (const Node* n = list->lh_Head; n->ln_Succ != nullptr; n = n->ln_Succ)
            names.push_back(n->ln_Name);
    }
    return names;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = FuzzFilePath("assign", "assigns");
    if (!WriteFuzzFile(path, data, size))
        return 0;

    // The target looks for crashes, hangs and leaks: what the calls answer does not matter.
    (void)AssignLoad(path.c_str());
    for (const std::string& name : user_assign_names()) {
        const std::string text = name + ":x/y";
        FreeExpandedPath(AllocExpandedPath(text.c_str()));
        char small[8];
        (void)AssignExpand(text.c_str(), small, sizeof small);
        (void)AssignExpand(text.c_str(), nullptr, 0);
    }
    for (const std::string& name : user_assign_names())
        (void)AssignPath(name.c_str(), nullptr);
    return 0;
}
