// Fuzz target of the text editor's command language: an editor over a small text runs
// the input's command lines, and the input's file through `source`. The input up to its
// first NUL byte is command lines (one a line); the bytes after it are the file, whose
// path the editor variable "f" holds ("source $f"). Loops, macros and files stop after
// 1,000 turns of the break test.

#include "fuzz_files.h"
#include "gui/classes/editor/editor_internal.h"
#include "gui/classes/editor/editor_language.h"
#include "osmark/classes.h"
#include "osmark/gadget_classes.h"
#include "osmark/tags.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

namespace ed = osmark::editor;

constexpr int kTurns = 1000;
int g_turns = 0;

bool stop_after_turns(Object*, ed::EditData&)
{
    return ++g_turns > kTurns;
}

constexpr const char* kText[] = {
    "first line (with) words",
    "  second 42 line",
    "",
    "\tlast 0x1F_tail  ",
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    const auto* split = static_cast<const char*>(std::memchr(bytes, '\0', size));
    const size_t lines_size = split != nullptr ? static_cast<size_t>(split - bytes) : size;
    const std::string script = FuzzFolder("editor_commands") + "/script";
    if (split != nullptr) {
        if (!WriteFuzzFile(script, split + 1, size - lines_size - 1))
            return 0;
    } else {
        WriteFuzzFile(script, nullptr, 0);
    }

    const TagItem tags[] = {
        {GA_Left, 0}, {GA_Top, 0}, {GA_Width, 300}, {GA_Height, 120}, {TagEnd, 0}};
    Object* editor = NewObjectA(ed::edit_class(), nullptr, tags);
    if (editor == nullptr)
        return 0;
    ed::EditData& editor_data = *ed::edit_data(editor);
    int32_t index = 0;
    for (const char* text : kText)
        ed::insert_line(editor, editor_data, index++, text);
    ed::load_work_line(editor, editor_data);
    // Without the variable (no memory) the script still runs; it reads f as empty.
    (void)ed::store_variable(editor_data, editor_data.variables, "f", script.c_str());
    ed::set_break_test(stop_after_turns);

    size_t start = 0;
    while (start < lines_size) {
        const char* end =
            static_cast<const char*>(std::memchr(bytes + start, '\n', lines_size - start));
        const size_t length =
            end != nullptr ? static_cast<size_t>(end - bytes) - start : lines_size - start;
        const std::string line(bytes + start, length);
        start += length + 1;
        // As input starts a line: the error flag cleared.
        editor_data.flags &= ~ed::kError;
        g_turns = 0;
        ed::run_copy(editor, editor_data, line.c_str());
    }
    DisposeObject(editor);
    return 0;
}
