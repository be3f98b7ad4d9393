// Drawing one long MTEXT: its cost should follow its length, and the part of it outside
// the view should cost little.
//
// The drawing is a DXF file written the way other programs write one: a HEADER with the
// code page ANSI_1252 and one MTEXT in an ENTITIES section, its text cut into 3 groups
// of 250 bytes and a last 1 group, with no line break. Five texts (the "kind" argument):
//   0 ansi     the bytes 0x80 to 0xFF over and over, which the code page makes into
//              characters of Latin-1, Latin Extended and General Punctuation;
//   1 scripts  the same bytes with a Greek and a Cyrillic letter (written as \U+
//              escapes) after every fourth, so that the script changes every few
//              characters;
//   2 hebrew1  the ansi text with one Hebrew letter (a \U+ escape) among its first
//              characters, which gives the text levels that the bidirectional order
//              resolves;
//   3 hebrew   English words, every other one in Hebrew letters, and digits;
//   4 arabic   Arabic words (their letters join) and digits of both kinds, every third
//              word in Latin letters: the text reads from right to left;
//   5 embedding1  the ansi text with one word among its first characters embedded from
//              right to left (RLE and PDF, as \U+ escapes);
//   6 terminator1 the ansi text with one U+009C (a \U+ escape) among its first
//              characters, which Qt's metrics take for the end of a text;
//   7 brackets English words with Hebrew ones and digits ("The \U+ fox jumps, \U+ 3.5
//              over the dog. " over and over) within one pair of parentheses;
//   8 isolate  the same words within one isolate from right to left (RLI and PDI);
//   9 embedding the same words after an embedding from right to left that nothing
//              closes (RLE);
//  10 rtlfirst English words and digits after a Hebrew first word: the text reads from
//              right to left;
//  11 nel      the words of brackets without the parentheses, with one U+0085 NEXT LINE
//              (a \U+ escape, a paragraph separator to the bidirectional order) after
//              the first of them.
// The MTEXT is 2.5 units tall and its box 200 units wide, so at the viewer's full view
// (the drawing's extents, padded) its first hundred characters show and the rest runs
// beyond the right edge. Benchmarks, for texts of 64, 256, 512 and 1024 KB of the file:
//   LongText/full      DrawDXFDrawing into 1920 by 1080 pixels at the full view;
//   LongText/middle    the same at the same scale, its window moved to about the middle
//                      of the text;
//   LongText/turned    the full view of the text turned by 30 degrees;
//   LongText/pick      PickDXF of a 5 by 5 box at the full view, on the text's start.
// Each iteration draws into a new font size (the window is scaled by a hair), as zooming
// does, so that nothing measured before is found again; "again" benchmarks draw the same
// view over and over.
//
//   long_text_bench [benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "test_support/memory_surface.h"
#include "dxf_generator.h"
#include "halvern/drawing.h"
#include "halvern/dxf_reader.h"
#include "halvern/extents.h"
#include "halvern/pick.h"
#include "halvern/render.h"
#include "platform/gdi.h"
#include "viewer_settings.h"

namespace {

constexpr int kKilobyte = 1024;
constexpr double kTextHeight = 2.5;

enum class Kind {
    Ansi,
    Scripts,
    OneHebrewLetter,
    HebrewWords,
    ArabicWords,
    OneEmbedding,
    OneStringTerminator,
    InBrackets,
    InIsolate,
    AfterLoneEmbedding,
    AfterHebrewWord,
    NextLine
};

// English words with Hebrew ones and digits.
constexpr const char* kHebrewAmongEnglish = "The \\U+05E9\\U+05DC\\U+05D5\\U+05DD fox jumps, "
                                            "\\U+05D2\\U+05D3 3.5 over the dog. ";

// The MTEXT's text: `bytes` bytes of the file.
std::string long_text(int bytes, Kind kind)
{
    std::string text;
    text.reserve(static_cast<size_t>(bytes) + 64);
    switch (kind) {
    case Kind::Ansi:
    case Kind::Scripts:
    case Kind::OneHebrewLetter:
    case Kind::OneEmbedding:
    case Kind::OneStringTerminator:
        for (int i = 0; static_cast<int>(text.size()) < bytes; ++i) {
            if (kind == Kind::OneHebrewLetter && i == 8)
                text += "\\U+05D0";
            if (kind == Kind::OneEmbedding && i == 8)
                text += "\\U+202Bword\\U+202C";
            if (kind == Kind::OneStringTerminator && i == 8)
                text += "\\U+009C";
            text += static_cast<char>(0x80 + i % 0x80);
            if (kind == Kind::Scripts && i % 4 == 3)
                text += i % 8 == 3 ? "\\U+03B1" : "\\U+0436";
        }
        break;
    case Kind::HebrewWords:
        for (int i = 0; static_cast<int>(text.size()) < bytes; ++i)
            text += i % 2 == 0 ? "word \\U+05E9\\U+05DC\\U+05D5\\U+05DD " : "42 ";
        break;
    case Kind::ArabicWords:
        for (int i = 0; static_cast<int>(text.size()) < bytes; ++i)
            text += i % 3 == 2 ? "word " : "\\U+0633\\U+0644\\U+0627\\U+0645 12 \\U+0663 ";
        break;
    case Kind::InBrackets:
    case Kind::InIsolate:
    case Kind::AfterLoneEmbedding:
    case Kind::AfterHebrewWord: {
        const std::string opening[] = {"(", "\\U+2067", "\\U+202B",
                                       "\\U+05E9\\U+05DC\\U+05D5\\U+05DD "};
        const std::string closing[] = {")", "\\U+2069", "", ""};
        const auto structure = static_cast<size_t>(kind) - static_cast<size_t>(Kind::InBrackets);
        text = opening[structure];
        const size_t body = static_cast<size_t>(bytes) - closing[structure].size();
        while (text.size() < body)
            text += kind == Kind::AfterHebrewWord ? "The quick fox jumps, 3.5 over the dog. "
                                                  : kHebrewAmongEnglish;
        // Whole words, so that no escape is cut.
        text.resize(text.rfind(' ', body) + 1);
        text += closing[structure];
        break;
    }
    case Kind::NextLine:
        text = kHebrewAmongEnglish;
        text += "\\U+0085";
        while (static_cast<int>(text.size()) < bytes)
            text += kHebrewAmongEnglish;
        // Whole words, so that no escape is cut.
        text.resize(text.rfind(' ', static_cast<size_t>(bytes)) + 1);
        break;
    }
    if (text.size() > static_cast<size_t>(bytes))
        text.resize(static_cast<size_t>(bytes));
    // A cut escape at the end is shown as written.
    return text;
}

// The group pairs of a DXF file with one MTEXT at the origin.
std::string long_mtext_dxf(const std::string& text, int degrees)
{
    std::string dxf = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\n"
                      "ANSI_1252\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nMTEXT\n5\n2A\n8\n0\n"
                      "10\n0.0\n20\n0.0\n30\n0.0\n40\n2.5\n41\n200.0\n50\n" +
                      std::to_string(degrees) + "\n71\n1\n72\n1\n";
    constexpr size_t kChunk = 250;
    size_t at = 0;
    for (; text.size() - at > kChunk; at += kChunk)
        dxf += "3\n" + text.substr(at, kChunk) + "\n";
    dxf += "1\n" + text.substr(at) + "\n0\nENDSEC\n0\nEOF\n";
    return dxf;
}

// The drawing read from such a file, at the viewer's full view; not ok() when it could
// not be written or read.
class LongTextDrawing {
public:
    LongTextDrawing(int bytes, Kind kind, int degrees)
    {
        NewDXFDrawing(&m_drawing);
        const std::string folder = dxf_bench::make_temp_folder("tarvek-long-text-bench");
        if (folder.empty())
            return;
        const std::string path = folder + "/long_text.dxf";
        const std::string contents = long_mtext_dxf(long_text(bytes, kind), degrees);
        if (FILE* file = std::fopen(path.c_str(), "wb")) {
            const bool written =
                std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
            m_ok = std::fclose(file) == 0 && written && ReadDXF(path.c_str(), &m_drawing) == 0 &&
                   m_drawing.dxf_ItemBuffer.ib_N == 1;
        }
        std::remove(path.c_str());
        rmdir(folder.c_str());
        if (!m_ok)
            return;
        m_full = viewer_settings::pad_extents(m_drawing);
    }
    ~LongTextDrawing() { FreeDXFDrawing(&m_drawing); }
    LongTextDrawing(const LongTextDrawing&) = delete;
    LongTextDrawing& operator=(const LongTextDrawing&) = delete;
    bool ok() const { return m_ok; }
    DXFDrawingRec& get() { return m_drawing; }
    const Rectangle2DRec& full() const { return m_full; }

private:
    DXFDrawingRec m_drawing{};
    Rectangle2DRec m_full{};
    bool m_ok = false;
};

enum class Task {
    First,  // the full view, in a new size every time
    Middle, // the middle of the text, in a new size every time
    Turned, // the full view turned by 30 degrees, in a new size every time
    Again,  // the full view, drawn over and over
    Pick    // a pick on the full view, over and over
};

// A new text size for every draw of the "first" benchmarks: the window narrowed by a
// step of 3 percent (its left edge kept), which grows the text's em by about a pixel.
// The steps run through more sizes than the font cache keeps, so that no size is found
// again in one run.
int g_size_step = 0;
constexpr int kSizeSteps = 300;

Rectangle2DRec narrowed(const Rectangle2DRec& window)
{
    const double factor = 1.0 / (1.0 + 0.03 * (g_size_step++ % kSizeSteps));
    Rectangle2DRec result = window;
    const double middle_y = (window.min.y + window.max.y) / 2.0;
    result.max.x = window.min.x + (window.max.x - window.min.x) * factor;
    result.min.y = middle_y - (middle_y - window.min.y) * factor;
    result.max.y = middle_y + (window.max.y - middle_y) * factor;
    return result;
}

void BM_LongText(benchmark::State& state, Task task)
{
    const int bytes = static_cast<int>(state.range(0)) * kKilobyte;
    const auto kind = static_cast<Kind>(state.range(1));
    LongTextDrawing loaded(bytes, kind, task == Task::Turned ? 30 : 0);
    if (!loaded.ok()) {
        state.SkipWithError("the drawing could not be written or read");
        return;
    }
    DXFDrawingRec& drawing = loaded.get();
    gdi_test::MemorySurface surface(1920, 1080);
    RectangleRec view{0, 0, surface.width() - 1, surface.height() - 1};
    Rectangle2DRec window = loaded.full();
    if (task == Task::Middle) {
        // Moved along the text to about its middle: its characters are about three
        // quarters as wide as it is tall.
        const double shift = bytes / 2 * kTextHeight * 0.75;
        window.min.x += shift;
        window.max.x += shift;
    }
    drawing.dxf_DrwgSize = window;
    if (task == Task::Again || task == Task::Pick) {
        // The pick maps the point through the view the last draw left.
        DrawDXFDrawing(surface.dc(), &drawing, &view, nullptr, nullptr, 0.0);
    }
    int64_t marked = 0;
    for (auto _ : state) {
        switch (task) {
        case Task::Pick:
            PickDXF(surface.dc(), &drawing, 40, 540, 5, 5);
            marked += ClearDXFPick(&drawing);
            break;
        case Task::Again:
            drawing.dxf_DrwgSize = window;
            DrawDXFDrawing(surface.dc(), &drawing, &view, nullptr, nullptr, 0.0);
            break;
        default:
            drawing.dxf_DrwgSize = narrowed(window);
            DrawDXFDrawing(surface.dc(), &drawing, &view, nullptr, nullptr, 0.0);
            break;
        }
        benchmark::ClobberMemory();
    }
    state.counters["kb"] = static_cast<double>(state.range(0));
    if (task == Task::Pick)
        state.counters["picks_with_marks"] = static_cast<double>(marked);
}

// Every size and kind; a draw in a new size of the longest texts took seconds, so
// those take a few iterations.
void sizes_and_kinds(benchmark::internal::Benchmark* benchmark, bool few)
{
    benchmark->ArgNames({"kb", "kind"})->Unit(benchmark::kMillisecond);
    for (const int64_t kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
        for (const int64_t kb : {64, 256, 512, 1024})
            benchmark->Args({kb, kind});
    }
    if (few)
        benchmark->Iterations(5);
}
void in_new_sizes(benchmark::internal::Benchmark* benchmark)
{
    sizes_and_kinds(benchmark, true);
}
void over_and_over(benchmark::internal::Benchmark* benchmark)
{
    sizes_and_kinds(benchmark, false);
}

}

BENCHMARK_CAPTURE(BM_LongText, first, Task::First)->Apply(in_new_sizes);
BENCHMARK_CAPTURE(BM_LongText, middle, Task::Middle)->Apply(in_new_sizes);
BENCHMARK_CAPTURE(BM_LongText, turned, Task::Turned)->Apply(in_new_sizes);
BENCHMARK_CAPTURE(BM_LongText, again, Task::Again)->Apply(over_and_over);
BENCHMARK_CAPTURE(BM_LongText, pick, Task::Pick)->Apply(over_and_over);

BENCHMARK_MAIN();
