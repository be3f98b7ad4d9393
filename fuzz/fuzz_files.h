// The file side of the targets whose readers take a path: a private temporary folder
// (under $TMPDIR, else /tmp) made once per program, and the input written into a file.
#ifndef TARVEK_FUZZ_FUZZ_FILES_H
#define TARVEK_FUZZ_FUZZ_FILES_H

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

// The folder "<name>_fuzz.XXXXXX", made on the first call; the program ends when it cannot
// be made, since no input could then be tried.
inline const std::string& FuzzFolder(const char* name)
{
    static const std::string* folder = [name] {
        const char* base = std::getenv("TMPDIR");
        std::string made = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/" +
                           name + "_fuzz.XXXXXX";
        if (mkdtemp(made.data()) == nullptr)
            std::abort();
        return new std::string(made);
    }();
    return *folder;
}

// The path of the program's one input file, "<folder>/<file>", fixed by the first call
// (each target is a program of its own).
inline const std::string& FuzzFilePath(const char* name, const char* file)
{
    static const std::string path = FuzzFolder(name) + "/" + file;
    return path;
}

// Writes the bytes as the whole file; false when it cannot be written.
inline bool WriteFuzzFile(const std::string& path, const void* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    if (size > 0)
        std::fwrite(data, 1, size, file);
    return std::fclose(file) == 0;
}

#endif
