// DWG_DXF IN OUT, as the viewer runs its converter, for the tests: the "DWG" files of
// the tests hold DXF text, which it copies from IN to OUT after a pause (so that other
// threads of the viewer load files while it runs). When TARVEK_CONVERTER_LOG names a
// file, it appends a line "folder it runs in|IN|OUT" to it. Exit status 0 when copied,
// 1 when IN cannot be read or OUT written, 2 for other arguments.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    if (const char* log = std::getenv("TARVEK_CONVERTER_LOG"); log != nullptr && *log != '\0') {
        char folder[4096];
        std::ofstream(log, std::ios::app)
            << (getcwd(folder, sizeof folder) != nullptr ? folder : "?") << '|' << argv[1] << '|'
            << argv[2] << '\n';
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
        return 1;
    std::ofstream out(argv[2], std::ios::binary);
    if (in.peek() != std::char_traits<char>::eof())
        out << in.rdbuf();
    return out ? 0 : 1;
}
