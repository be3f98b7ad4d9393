// Runs a fuzz target over saved inputs: every file named on the command line, and
// every file in every folder named. Exits non-zero when a folder or file cannot be
// read; a crash or sanitizer report in the target fails the run as it would fail
// the fuzzer.
//
// Each input is handed over as libFuzzer hands it: in a heap block of its own exact
// size (so that a read past its end is caught), never a NULL pointer, not even for an
// empty input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void replay(const uint8_t* data, size_t size)
{
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
    std::copy_n(data, size, copy.get());
    LLVMFuzzerTestOneInput(copy.get(), size);
}

bool replay_file(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    replay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return true;
}

}

int main(int argc, char** argv)
{
    size_t replayed = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            for (const auto& entry : std::filesystem::directory_iterator(path)) {
                if (entry.is_regular_file()) {
                    ok = replay_file(entry.path()) && ok;
                    ++replayed;
                }
            }
        } else {
            ok = replay_file(path) && ok;
            ++replayed;
        }
    }
    // An empty input is always worth one run.
    replay(nullptr, 0);
    std::printf("replayed %zu inputs\n", replayed);
    return ok ? 0 : 1;
}
