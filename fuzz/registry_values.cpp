// Fuzz target of expanded registry values: any bytes stored as a registry value of the
// expandable or the plain string type, read back by RegFileSearch into buffers of
// several sizes, with environment variables that the value may name; and the same text
// expanded by ExpandEnvironmentStringsA into buffers of every telling size.
//
// Input: a control byte, then the value's bytes; a NUL among them ends the value's text
// and what follows sets two variables ("TARVEK_FUZZ_A" up to the next NUL, and
// "tarvek_fuzz_b", found by a name that differs in case, the rest). Control bit 0
// picks the type (REG_EXPAND_SZ or REG_SZ), bit 1 whether the stored data keep their
// NUL. Buffers are heap blocks of their exact size, so that a byte written past one is
// caught. The registry lives in a private XDG_CONFIG_HOME.

#include "osmark/versions.h"
#include "platform/environment.h"
#include "platform/registry.h"

#include <sys/stat.h>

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

constexpr char kKey[] = "Software\\TarvekFuzz";
constexpr char kValue[] = "path";

void fail(const char* what)
{
    std::fprintf(stderr, "registry_values: %s\n", what);
    std::abort();
}

void use_private_store()
{
    static const bool ready = [] {
        const std::string& folder = FuzzFolder("registry_values");
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        mkdir((folder + "/tarvek").c_str(), 0700);
        mkdir((folder + "/tarvek/registry").c_str(), 0700);
        return true;
    }();
    if (!ready)
        std::abort();
}

// The text expanded with room to spare; empty when it cannot be.
std::string expanded(const std::string& text)
{
    const DWORD needed = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
    if (needed == 0)
        return {};
    const std::unique_ptr<char[]> buffer(new char[needed]);
    if (ExpandEnvironmentStringsA(text.c_str(), buffer.get(), needed) != needed)
        fail("ExpandEnvironmentStringsA needs another size the second time");
    if (std::strlen(buffer.get()) + 1 != needed)
        fail("ExpandEnvironmentStringsA's size is not its text's");
    return buffer.get();
}

// Every buffer too small gets an empty string and the size needed.
void expand_into_small_buffers(const std::string& text, const std::string& whole)
{
    const DWORD needed = static_cast<DWORD>(whole.size() + 1);
    for (const DWORD size : {DWORD{1}, needed / 2, needed - 1}) {
        if (size == 0 || size >= needed)
            continue;
        const std::unique_ptr<char[]> buffer(new char[size]);
        if (ExpandEnvironmentStringsA(text.c_str(), buffer.get(), size) != needed ||
            buffer[0] != '\0')
            fail("a buffer too small is not left empty");
    }
}

// RegFileSearch into a buffer of the size: the value (expanded when it is expandable)
// when it fits with its NUL, else nothing.
void search(const std::string& wanted, uint32_t size)
{
    const std::unique_ptr<char[]> buffer(new char[size]);
    std::memset(buffer.get(), 'x', size);
    char* result =
        RegFileSearch(HKEY_CURRENT_USER, kKey, kValue, buffer.get(), static_cast<int32_t>(size));
    if (result != buffer.get())
        fail("RegFileSearch answers another buffer");
    if (strnlen(buffer.get(), size) == size)
        fail("RegFileSearch leaves no NUL in the buffer");
    const std::string found(buffer.get());
    if (found != (wanted.size() < size ? wanted : std::string()))
        fail("RegFileSearch reads another value");
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    use_private_store();
    const uint8_t control = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t end = bytes.find('\0');
    const std::string text(bytes.substr(0, end));
    std::string first;
    std::string second;
    if (end != std::string_view::npos) {
        const std::string_view rest = bytes.substr(end + 1);
        const size_t split = rest.find('\0');
        first = std::string(rest.substr(0, split));
        if (split != std::string_view::npos)
            second = std::string(rest.substr(split + 1));
    }
    setenv("TARVEK_FUZZ_A", first.c_str(), 1);
    setenv("tarvek_fuzz_b", second.c_str(), 1);

    const bool expandable = (control & 1) == 0;
    const bool with_nul = (control & 2) == 0;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return 0;
    const LSTATUS stored = RegSetValueExA(key, kValue, 0, expandable ? REG_EXPAND_SZ : REG_SZ,
                                          reinterpret_cast<const BYTE*>(text.c_str()),
                                          static_cast<DWORD>(text.size() + (with_nul ? 1 : 0)));
    RegCloseKey(key);
    if (stored != ERROR_SUCCESS)
        return 0;

    const std::string whole = expandable ? expanded(text) : text;
    if (expandable)
        expand_into_small_buffers(text, whole);
    // The value stored without its NUL needs a byte of the buffer for one.
    const uint32_t stored_size = static_cast<uint32_t>(text.size() + 1);
    for (const uint32_t buffer_size :
         {1u, stored_size - 1, stored_size, stored_size + 1, static_cast<uint32_t>(whole.size()),
          static_cast<uint32_t>(whole.size() + 1), 512u}) {
        if (buffer_size == 0)
            continue;
        // An expandable value is expanded only when its text fits the buffer first.
        const bool readable = text.size() < buffer_size;
        search(readable ? whole : std::string(), buffer_size);
    }
    return 0;
}
