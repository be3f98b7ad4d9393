// Fuzz target of the settings files: any bytes as a settings file, read in each of its
// three modes into buffers of several sizes, then changed once by WriteEnvString and
// read again.
//
// Input: a control byte, then the file's bytes. Control bits 0-1 pick the section
// name asked for, bits 2-3 the key, bits 4-5 the change (set, remove a key, remove a
// section, set a value with escapes). The file lives in a private temporary folder.

#include "osmark/settings.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_files.h"

namespace {

const char* const kSections[] = {"A", "Display", "", "a]"};
const char* const kKeys[] = {"a", "Width", "", "Wide "};

void read_every_mode(const char* path, const char* section, const char* key)
{
    char buffer[300];
    for (const int32_t size : {0, 1, 9, 300}) {
        // The target looks for crashes, hangs and leaks: what the calls answer does not matter.
        (void)ReadEnvString(path, section, key, "default", size > 0 ? buffer : nullptr, size);
        (void)ReadEnvString(path, section, nullptr, nullptr, size > 0 ? buffer : nullptr, size);
        (void)ReadEnvString(path, nullptr, nullptr, "", size > 0 ? buffer : nullptr, size);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    const std::string& path = FuzzFilePath("settings", "fuzz.env");
    if (!WriteFuzzFile(path, data + 1, size - 1))
        return 0;

    const char* section = kSections[control & 3];
    const char* key = kKeys[(control >> 2) & 3];
    read_every_mode(path.c_str(), section, key);
    switch ((control >> 4) & 3) {
    case 0:
        (void)WriteEnvString(path.c_str(), section, key, "value");
        break;
    case 1:
        (void)WriteEnvString(path.c_str(), section, key, nullptr);
        break;
    case 2:
        (void)WriteEnvString(path.c_str(), section, nullptr, nullptr);
        break;
    default:
        (void)WriteEnvString(path.c_str(), section, key, "C:\\x\r\n\t=");
        break;
    }
    read_every_mode(path.c_str(), section, key);
    return 0;
}
