// A program that tries the screen-file module before and after a double of it lands
// in the program's own folder, in one run.
//
//   trennic_screen_probe DOUBLE SCREEN
// loads SCREEN and sets the locale, copies DOUBLE into the program's folder as
// libQZB.so, and does both again. It prints
//   before LOAD LOCALE
//   after LOAD LOCALE loaded|unloaded
//   exit list: loaded|unloaded
// with the results of QX_LoadScreen and QX_SetLocale, whether the copied module is
// still loaded after the calls, and whether it is after the screen is freed and
// Trennic's exit list (which the library's unload runs) has run.

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>

#include "library/library_state.h"
#include "osmark/exit_list.h"
#include "trennic/screens.h"

namespace {

std::string own_folder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    std::string folder(path, static_cast<size_t>(length));
    return folder.substr(0, folder.rfind('/') + 1);
}

bool copy_file(const char* from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return in.good() && out.good();
}

const char* state_of(const std::string& module)
{
    void* loaded = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (loaded == nullptr)
        return "unloaded";
    dlclose(loaded);
    return "loaded";
}

void try_module(const char* when, const char* screen_file, QXScreenRec& screen)
{
    const int32_t load = QX_LoadScreen(screen_file, &screen);
    const int32_t locale = QX_SetLocale(nullptr, 1, 2, 3, 4, 5);
    std::printf("%s %d %d", when, static_cast<int>(load), static_cast<int>(locale));
}

}

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    QXScreenRec screen;
    QX_NewScreen(&screen);
    try_module("before", argv[2], screen);
    std::printf("\n");
    const std::string copy = own_folder() + "libQZB.so";
    if (!copy_file(argv[1], copy))
        return 3;
    try_module("after", argv[2], screen);
    std::printf(" %s\n", state_of(copy));
    QX_FreeScreen(&screen);
    CallAllExitProcs(&trennic::library_exit_list());
    std::printf("exit list: %s\n", state_of(copy));
    return 0;
}
