// Fuzz target of path names: Osmark's path arithmetic (FilePart, PathPart, AddPart and the
// functions that split and build paths) and the platform's translation of Win32 path
// names into Linux paths (in text, GetFullPathNameA, and against the file system,
// GetFileAttributesA).
//
// Input: a control byte, then a path and a component separated by a NUL (the component
// ends at the next NUL or the end). Control bits 0-2 pick AddPart's buffer size from
// the lengths: just the path, one byte short of the joined path, exactly it, or a few
// bytes more. Buffers are heap blocks of their exact size, so that a byte written past
// one is caught. Relative paths are looked up in the file system from a private folder
// that holds a few entries differing in case from names the inputs may use.

#include "osmark/memory.h"
#include "osmark/paths.h"
#include "platform/files.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_files.h"

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "path_names: %s\n", what);
    std::abort();
}

// A NUL-terminated copy in a heap block of `size` bytes (at least the text's).
std::unique_ptr<char[]> block_of(const std::string& text, size_t size)
{
    std::unique_ptr<char[]> block(new char[size]);
    std::memcpy(block.get(), text.c_str(), text.size() + 1);
    return block;
}

// Takes a new string of Osmark's and frees it; empty for NULL.
std::string taken(char* text)
{
    if (text == nullptr)
        return {};
    std::string copy(text);
    FreeStr(text);
    return copy;
}

// The private folder, its entries made on the first call.
const std::string& folder()
{
    const std::string& path = FuzzFolder("path_names");
    static const bool made = [&path] {
        for (const char* name : {"/Dir", "/Dir/Sub", "/dir", "/a b", "/A.B"})
            (void)CreateDirectoryA((path + name).c_str(), nullptr); // may be there already
        for (const char* name : {"/Dir/Sub/File.TXT", "/Dir/sub", "/a b/c.d", "/x"})
            WriteFuzzFile(path + name, "x", 1);
        return true;
    }();
    static_cast<void>(made);
    return path;
}

// A relative path (no separator or drive at its start) under the private folder; any
// other as it is.
std::string in_folder(const std::string& path)
{
    const bool relative = path.empty() || (path[0] != '/' && path[0] != '\\' &&
                                           !(path.size() >= 2 && path[1] == ':'));
    return relative ? folder() + "/" + path : path;
}

void pointers_into(const std::string& path)
{
    const std::unique_ptr<char[]> text = block_of(path, path.size() + 1);
    const char* file = FilePart(text.get());
    const char* folder = PathPart(text.get());
    if (file < text.get() || file > text.get() + path.size())
        fail("FilePart points out of the path");
    if (folder != file && folder != file - 1)
        fail("PathPart is neither FilePart nor the separator before it");
    if (taken(ExtractFilePath(text.get())) + taken(ExtractFileName(text.get())) != path)
        fail("the path's folder and name do not make the path");
    taken(ExtractFileDir(text.get()));
    taken(ExtractFileExt(text.get()));
    taken(ExtractFileDrive(text.get()));
    taken(ChangeFileExt(text.get(), "bak"));
    taken(ChangeFileExt(text.get(), nullptr));
}

void add_part(const std::string& path, const std::string& component, uint8_t control)
{
    const size_t joined = path.size() + component.size() + 2;
    size_t size = 0;
    switch (control & 7) {
    case 0:
        size = path.size() + 1;
        break;
    case 1:
        size = std::max(joined - 1, path.size() + 1);
        break;
    case 2:
        size = joined;
        break;
    default:
        size = joined + (control & 7);
        break;
    }
    const std::unique_ptr<char[]> buffer = block_of(path, size);
    const int32_t added = AddPart(buffer.get(), component.c_str(), static_cast<uint32_t>(size));
    if (strnlen(buffer.get(), size) == size)
        fail("AddPart leaves no NUL within the buffer");
    if (added != 0 && !component.empty()) {
        const std::string result(buffer.get());
        if (result.size() + 1 > size)
            fail("AddPart reports a join that does not fit");
    }
}

void split_and_build(const std::string& path, const std::string& component)
{
    const size_t size = path.size() + 1;
    const std::unique_ptr<char[]> drive(new char[size]);
    const std::unique_ptr<char[]> dir(new char[size]);
    const std::unique_ptr<char[]> name(new char[size]);
    const std::unique_ptr<char[]> ext(new char[size]);
    SplitPath(path.c_str(), drive.get(), dir.get(), name.get(), ext.get());
    const std::unique_ptr<char[]> normal = block_of(path, size);
    // The target looks for crashes, hangs and leaks: what the calls answer does not matter.
    (void)NormalisePath(normal.get());
    for (const int32_t made : {1, 8, static_cast<int32_t>(size + component.size() + 4)}) {
        const std::unique_ptr<char[]> built(new char[static_cast<size_t>(made)]);
        (void)MakePath(built.get(), made, drive.get(), dir.get(), component.c_str(), ext.get());
    }
    FileNameCmp(path.c_str(), component.c_str());
    char component_name[64];
    SplitName(path.c_str(), '/', component_name, 0, sizeof component_name);
}

// GetFullPathNameA gives an absolute Linux path without "." or ".." components, empty
// ones or backslashes.
void full_path(const std::string& path)
{
    const DWORD needed = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return;
    const std::unique_ptr<char[]> buffer(new char[needed]);
    char* file_part = nullptr;
    const DWORD length = GetFullPathNameA(path.c_str(), needed, buffer.get(), &file_part);
    if (length + 1 != needed || std::strlen(buffer.get()) != length)
        fail("GetFullPathNameA's length is not its path's");
    const std::string_view full(buffer.get(), length);
    if (full.front() != '/' || full.find('\\') != std::string_view::npos ||
        full.find("//") != std::string_view::npos)
        fail("the full path is not an absolute Linux path");
    const std::string inner = std::string(full) + (full.back() == '/' ? "" : "/");
    if (inner.find("/./") != std::string::npos || inner.find("/../") != std::string::npos)
        fail("the full path keeps a relative component");
    if (file_part != nullptr && (file_part < buffer.get() || file_part > buffer.get() + length))
        fail("the file part lies outside the path");
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t end = bytes.find('\0');
    const std::string path(bytes.substr(0, end));
    std::string component;
    if (end != std::string_view::npos) {
        const std::string_view rest = bytes.substr(end + 1);
        component = std::string(rest.substr(0, rest.find('\0')));
    }

    pointers_into(path);
    add_part(path, component, data[0]);
    split_and_build(path, component);
    full_path(path);
    GetFileAttributesA(in_folder(path).c_str());
    return 0;
}
