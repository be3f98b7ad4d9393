// Fuzz target of clipboard text and clip blocks as other programs leave them, with the
// text editor's paste. The first byte says where the rest goes (bits 0-1) and where the
// editor's cursor stands (bits 2-3 the line, bits 4-7 the column, past a line's end
// too):
//  0: the desktop's clipboard, as another program's text;
//  1: the desktop's clipboard, as the editor's own format from another of its kind;
//  2: a private clip unit, as the whole of its clip file (format word and data);
//  3: both of 0 and 1: the next byte is the length of the editor's block, the rest text.
// Every text block read must end in a zero inside it; the editor pastes what it finds,
// then undoes and redoes the paste.

#include "gui/classes/editor/editor_internal.h"
#include "osmark/bitmaps.h"
#include "osmark/classes.h"
#include "osmark/clipboard.h"
#include "osmark/files.h"
#include "osmark/gadget_classes.h"
#include "osmark/memory.h"
#include "osmark/tags.h"

#include <QtCore/QByteArray>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

namespace ed = osmark::editor;

constexpr char kUnit[] = "fuzz";
constexpr char kUnitFile[] = "ENV:system\\clips\\fuzz.0";
constexpr char kEditorType[] = "application/x-tarvek-clip;name=tarvek editor text";

constexpr const char* kText[] = {"first line", "  second", "", "last"};

// The desktop's clipboard is the offscreen platform's, in this process: the target
// never touches a real desktop's.
bool start()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ClearClip(nullptr); // brings up the platform's Qt application
    // Made once (with the clip folder) and kept open, as a program that uses it would.
    return OpenClip(kUnit) != 0;
}

// Nothing of this process's stays held: the clipboard shows only what "another
// program" put there.
void put_foreign(const QByteArray* text, const QByteArray* editor_block)
{
    ClearClip(nullptr);
    auto* mime = new QMimeData;
    if (text != nullptr)
        mime->setData(QStringLiteral("text/plain"), *text);
    if (editor_block != nullptr)
        mime->setData(QString::fromLatin1(kEditorType), *editor_block);
    QGuiApplication::clipboard()->setMimeData(mime);
}

void put_clip_file(const uint8_t* data, size_t size)
{
    FileHandle* file = Open(kUnitFile, FileModeWrite);
    if (file == nullptr)
        return;
    if (size > 0)
        // A short unit file is input as good as any other.
        (void)FWrite(file, data, static_cast<uint32_t>(size), 1);
    Close(file);
}

// A text block ends in a zero inside it; the text is read as a string (a read past the
// block is the sanitizer's to report).
void check_text_block(const char* unit)
{
    uint32_t size = 0;
    auto* block = static_cast<char*>(ReadClip(unit, ClipFormatText, &size));
    if (block != nullptr && (size == 0 || block[size - 1] != '\0'))
        __builtin_trap();
    FreeVec(block);
    char* text = ReadTextFromClip(unit);
    if (text != nullptr && std::strlen(text) == SIZE_MAX)
        __builtin_trap();
    FreeVec(text);
}

void read_every_format(const char* unit)
{
    check_text_block(unit);
    const int32_t formats[] = {ClipFormatIFF, ClipFormatBitMap, ed::clip_format()};
    for (const int32_t format : formats) {
        ClipHasFormat(unit, format);
        uint32_t size = 0;
        FreeVec(ReadClip(unit, format, &size));
    }
    FreeBitMap(ReadBitMapFromClip(unit));
}

void paste(uint8_t place)
{
    const TagItem tags[] = {
        {GA_Left, 0}, {GA_Top, 0}, {GA_Width, 300}, {GA_Height, 120}, {TagEnd, 0}};
    Object* editor = NewObjectA(ed::edit_class(), nullptr, tags);
    if (editor == nullptr)
        return;
    ed::EditData& data = *ed::edit_data(editor);
    int32_t index = 0;
    for (const char* text : kText)
        ed::insert_line(editor, data, index++, text);
    ed::load_work_line(editor, data);
    ed::go_to(editor, data, (place >> 2) & 3, place >> 4);
    for (const char* command : {"paste_clip", "undo", "redo"}) {
        data.flags &= ~ed::kError;
        ed::start_undo_group(data);
        ed::run_command(editor, data, command);
    }
    DisposeObject(editor);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = start();
    (void)started;
    if (size == 0 || size > 65536)
        return 0;
    const uint8_t place = data[0];
    const auto* rest = reinterpret_cast<const char*>(data + 1);
    const auto rest_size = static_cast<qsizetype>(size - 1);
    switch (place & 3) {
    case 0: {
        const QByteArray text(rest, rest_size);
        put_foreign(&text, nullptr);
        break;
    }
    case 1: {
        const QByteArray block(rest, rest_size);
        put_foreign(nullptr, &block);
        break;
    }
    case 2:
        put_clip_file(data + 1, size - 1);
        read_every_format(kUnit);
        return 0;
    default: {
        QByteArray block;
        QByteArray text;
        if (rest_size > 0) {
            const qsizetype block_size =
                std::min<qsizetype>(static_cast<uint8_t>(rest[0]), rest_size - 1);
            block = QByteArray(rest + 1, block_size);
            text = QByteArray(rest + 1 + block_size, rest_size - 1 - block_size);
        }
        put_foreign(&text, &block);
        break;
    }
    }
    read_every_format(nullptr);
    paste(place);
    return 0;
}
