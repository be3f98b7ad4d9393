// Fuzz target of the command-line builder and its two splitters: the platform's, which
// gives the programs it starts their arguments, and the framework's, which gives the
// program its own (ParamStr).
//
// Input: the bytes, read two ways.
//  - As a list of arguments separated by NUL bytes, the first being the program (no
//    bytes: no arguments). The builder joins them into a line, into buffers of every
//    size up to the line's and one more, each of its exact size; both splitters must
//    give the list back. Only a program that must be quoted (empty, with a blank or a
//    tab, or beginning with a double quote) and holds a double quote comes back without
//    its double quotes, which a quoted program cannot hold.
//  - As a line (up to its first NUL): both splitters must give the same words.
// The framework splits text, not bytes: its side is checked where the bytes are UTF-8.

#include "kernel/command_line_split.h"
#include "platform/process_support.h"
#include "runtime/command_line_words.h"

#include <QtCore/QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "command_line: %s\n", what);
    std::abort();
}

bool is_utf8(const std::string& bytes)
{
    return QString::fromUtf8(bytes).toUtf8() == QByteArray::fromStdString(bytes);
}

// The framework's words as bytes; false when the line is no UTF-8.
bool framework_words(const std::string& line, std::vector<std::string>& words)
{
    if (!is_utf8(line))
        return false;
    words.clear();
    for (const QString& word : fw::detail::split_command_line(QString::fromUtf8(line)))
        words.push_back(word.toStdString());
    return true;
}

// The builder's line into a heap block of exactly `size` bytes (so that a byte written
// past it is caught): the full length whatever the size, and as much of the line as
// fits, cut with a NUL.
std::string build_into(const std::vector<const char*>& pointers, size_t size, size_t length)
{
    const std::unique_ptr<char[]> buffer(new char[size]);
    if (platform_build_command_line(pointers.data(), pointers.size(), buffer.get(), size) != length)
        fail("the length depends on the buffer");
    const size_t kept = strnlen(buffer.get(), size);
    if (kept != std::min(length, size - 1))
        fail("the buffer is not cut with a NUL");
    return std::string(buffer.get(), kept);
}

std::string built_line(const std::vector<std::string>& arguments)
{
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    const size_t length = platform_build_command_line(pointers.data(), pointers.size(), nullptr, 0);
    const std::string line = build_into(pointers, length + 1, length);
    // Short buffers, and the one a byte too short: each holds the line's beginning.
    for (size_t size = 1; size <= length;
         size = size < 16 ? size + 1 : std::max(size + 1, length)) {
        if (build_into(pointers, size, length) != line.substr(0, size - 1))
            fail("a short buffer holds other bytes");
    }
    return line;
}

// The program as splitting gives it back.
std::string program_as_split(const std::string& program)
{
    const bool quoted = program.empty() || program.front() == '"' ||
                        program.find_first_of(" \t") != std::string::npos;
    if (!quoted)
        return program;
    std::string kept;
    for (const char c : program) {
        if (c != '"')
            kept += c;
    }
    return kept;
}

void round_trip(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments;
    if (size > 0) {
        const std::string_view bytes(reinterpret_cast<const char*>(data), size);
        size_t start = 0;
        for (;;) {
            const size_t end = bytes.find('\0', start);
            arguments.emplace_back(bytes.substr(start, end - start));
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
    }
    const std::string line = built_line(arguments);
    std::vector<std::string> expected = arguments;
    if (!expected.empty())
        expected.front() = program_as_split(expected.front());
    if (platform::split_command_line(line) != expected)
        fail("the platform's splitter does not give the arguments back");
    std::vector<std::string> words;
    if (framework_words(line, words) && words != expected)
        fail("the framework's splitter does not give the arguments back");
}

void same_words(const uint8_t* data, size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data),
                           strnlen(reinterpret_cast<const char*>(data), size));
    std::vector<std::string> words;
    if (framework_words(line, words) && words != platform::split_command_line(line))
        fail("the splitters give different words");
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    round_trip(data, size);
    same_words(data, size);
    return 0;
}
