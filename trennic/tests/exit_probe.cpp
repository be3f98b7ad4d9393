// A program that checks Trennic's exit list as the library's unload runs it.
//
// Without arguments it registers two clean-up procedures and ends normally: unloading
// Trennic runs them, last registered first, after main returns.
//
// With "tags" it runs the exit list itself while the tag-name table built at load is
// there, then builds the table as the load does and runs the list again, and says
// whether every block of Osmark's heap came back.

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "library/library_state.h"
#include "osmark/exit_list.h"
#include "osmark/testing.h"
#include "tags/tag_table.h"
#include "trennic/tag_names.h"

namespace {

void say(const char* text)
{
    // Standard output may already be closed for stdio: write to the descriptor.
    ssize_t written = write(STDOUT_FILENO, text, __builtin_strlen(text));
    (void)written;
}

void first_registered()
{
    say("first\n");
}

void second_registered()
{
    say("second\n");
}

uint32_t live_blocks()
{
    uint32_t live = 0;
    uint32_t total = 0;
    osmark_testing_allocation_counts(&live, &total);
    return live;
}

int check_tag_table()
{
    ExitList& list = trennic::library_exit_list();
    const uint32_t loaded = live_blocks();
    say(QX_IDFromTagName("WA_Left") == 0x80000064 ? "table\n" : "no table\n");
    CallAllExitProcs(&list);
    const uint32_t freed = live_blocks();
    say(QX_IDFromTagName("WA_Left") == 0 ? "freed\n" : "still there\n");
    trennic::attach_tag_names();
    const uint32_t built = live_blocks();
    CallAllExitProcs(&list);
    const bool all_back =
        live_blocks() == freed && built - freed == loaded - freed && built - freed > 183;
    say(all_back ? "every block back\n" : "blocks left\n");
    return 0;
}
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "tags") == 0)
        return check_tag_table();
    ExitList& list = trennic::library_exit_list();
    AddExitProc(&list, first_registered);
    AddExitProc(&list, second_registered);
    say(trennic::module_handle() != nullptr ? "main\n" : "no module\n");
    return 0;
}
