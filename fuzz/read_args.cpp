// Fuzz target of ReadArgs: any template against any text, with or without a token
// buffer of the caller's, every value handed out read back, then FreeArgs.
//
// Input: a control byte, then the template and the text separated by a NUL (the text
// runs to the end). Control bits 0-1 pick the token buffer: ReadArgs's own, or one of
// the caller's of 1, 5 or 64 bytes; bit 2 the result slots' first values (0 or 1, which
// toggles start from). The block never prompts: a "?" reads nothing from the input.
// The result array and the token buffer are heap blocks of their exact size, so that a
// byte written past one is caught.

#include "osmark/args.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "read_args: %s\n", what);
    std::abort();
}

size_t item_count(const std::string& arg_template)
{
    size_t count = 1;
    for (const char c : arg_template)
        count += c == ',' ? 1 : 0;
    return count;
}

// Reads every value that the parse handed out, as its item's kind says it is.
void read_values(const ArgList& parse, const uintptr_t* results)
{
    size_t touched = 0;
    for (uint32_t i = 0; i < parse.al_Count; ++i) {
        const ArgItem& item = parse.al_Items[i];
        if (item.ai_HasValue == 0)
            continue;
        if (results[i] != item.ai_Value)
            fail("a result slot differs from its item's value");
        const uint32_t kind = item.ai_Modifiers;
        if ((kind & (ArgSwitch | ArgToggle)) != 0) {
            if (item.ai_Value > 1)
                fail("a switch or toggle is neither 0 nor 1");
        } else if ((kind & ArgMultiple) != 0) {
            const auto* const* values = reinterpret_cast<const void* const*>(item.ai_Value);
            for (; *values != nullptr; ++values) {
                if (parse.al_MultiMode == ArgMultiStrings)
                    touched += std::strlen(static_cast<const char*>(*values));
                else if (parse.al_MultiMode == ArgMultiNumbers)
                    touched += static_cast<size_t>(*static_cast<const int32_t*>(*values) & 1);
                else
                    touched += *static_cast<const double*>(*values) > 0 ? 1 : 0;
            }
        } else if ((kind & ArgReal) != 0) {
            touched += *reinterpret_cast<const double*>(item.ai_Value) > 0 ? 1 : 0;
        } else if ((kind & ArgNumber) == 0) {
            touched += std::strlen(reinterpret_cast<const char*>(item.ai_Value));
        }
    }
    // Keeps the reads from being optimised away.
    if (touched == SIZE_MAX)
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t end = bytes.find('\0');
    if (end == std::string_view::npos)
        return 0;
    const std::string arg_template(bytes.substr(0, end));
    const std::string text(bytes.substr(end + 1));

    const size_t count = item_count(arg_template);
    const std::unique_ptr<uintptr_t[]> results(new uintptr_t[count]);
    for (size_t i = 0; i < count; ++i)
        results[i] = (control >> 2) & 1;
    static const uint32_t kBufferSizes[] = {0, 1, 5, 64};
    const uint32_t buffer_size = kBufferSizes[control & 3];
    const std::unique_ptr<char[]> buffer(buffer_size > 0 ? new char[buffer_size] : nullptr);

    ArgBlock block{};
    block.ab_Source = text.c_str();
    block.ab_Length = static_cast<uint32_t>(text.size());
    block.ab_Buffer = buffer.get();
    block.ab_BufferSize = buffer_size;
    block.ab_Flags = ArgBlockNeverPrompt;
    ArgBlock* parsed = ReadArgs(arg_template.c_str(), results.get(), &block);
    if (parsed != nullptr) {
        if (parsed != &block || block.ab_Parse == nullptr)
            fail("a parse without its record");
        if (block.ab_Parse->al_Count != count)
            fail("the parse's items are not the template's");
        read_values(*block.ab_Parse, results.get());
    }
    FreeArgs(&block);
    if (block.ab_Parse != nullptr)
        fail("FreeArgs leaves the parse");
    return 0;
}
