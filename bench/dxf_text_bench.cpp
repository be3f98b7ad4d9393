// Reading an MTEXT of 256 KB whose bytes its file's code page leaves undefined, against one
// of the same length whose bytes it defines: each byte must cost about the same (the read
// of the undefined bytes within four times that of the defined ones), however many of
// them the converter refuses.
//   ansi1253_defined     0xC1 (a Greek capital), over and over
//   ansi1253_undefined   0xAA, which ANSI_1253 leaves out
//   ansi936_defined      0xB0 0xA1, a character of two bytes
//   ansi936_bad_second   0xB1 followed by a blank: a lead byte whose second byte is none
//   ansi1258_defined     0xC1, a letter that the converter holds back for an accent
//   ansi1258_undefined   0x81, which ANSI_1258 leaves out
//   ansi1258_letter_undefined  a letter and 0x81 in turn: the converter stops at each 0x81
//   ansi949_defined      0xB0 0xA1, a character of two bytes
//   ansi949_taken_pair   0xA2 0xE8, a pair that the converter takes whole as it refuses it
//   ansi1361_defined     0xC9 0xA1, a character of two bytes
//   ansi1361_pair_backslash    0xC9 0xA1 and an escaped backslash, whose 0x5C JOHAB's
//                        converter reads as the won sign: a backslash for the decoder
//   ansi1361_refused_backslash  0x80, which JOHAB leaves out, and an escaped backslash
//   ansi037_letters      EBCDIC letters and a blank (0x40), which its converter reads
//   ansi930_pairs        a double-byte part of two pairs between shift-out and shift-in,
//                        and a letter
//   ansi930_refused_pair the same with a pair that the converter refuses: the reading
//                        goes on behind it in the double-byte state
//   ansi930_refused_shift_in  a letter, a shift-out, a pair and a pair that the converter
//                        refuses with the shift-in as its second byte, and a letter: the
//                        converter stops every 7 bytes, in the double-byte state; at 256 KB
//                        and at 1 MB, each byte of which must cost what one of 256 KB does
//   ansi930_open_part    a letter, a shift-out that nothing closes and two pairs: the
//                        converter refuses a letter and the shift-out as a pair every 6
//                        bytes; at 256 KB and at 1 MB
//   ansi1258_letter_undefined_1mb  ansi1258_letter_undefined at 1 MB
//   ansi1251_ascii       ASCII, which a code page whose letters are ASCII keeps as it is
//   ansi1251_ascii_short the same in a text of 64 bytes: what a file pays once to learn
//                        that its code page keeps ASCII
//   ansi037_below_0x80   EBCDIC signs and blanks below 0x80, which its converter reads
// The drawing is an R2000 file in memory, as its writers lay an MTEXT out: the text in
// 3 groups of 250 bytes and the last part in the 1 group. Each iteration reads it into a
// new drawing and frees it. Counters: bytes_per_second of the text.
//
//   dxf_text_bench [benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "halvern/drawing.h"
#include "halvern/dxf_reader.h"
#include "test_support/dxf_text.h"

namespace {

constexpr size_t kTextBytes = 256 * 1024;
// The length of the 3 groups that carry a long MTEXT's text.
constexpr size_t kChunk = 250;

using dxf_text::put;

// A drawing of the code page holding one MTEXT of text_bytes: unit over and over.
std::string mtext_drawing(const char* code_page, std::string_view unit, size_t text_bytes)
{
    std::string text;
    text.reserve(text_bytes);
    while (text.size() + unit.size() <= text_bytes)
        text += unit;
    std::string file;
    file.reserve(text_bytes + text_bytes / kChunk * 8 + 512);
    put(file, 0, "SECTION");
    put(file, 2, "HEADER");
    put(file, 9, "$ACADVER");
    put(file, 1, "AC1015");
    put(file, 9, "$DWGCODEPAGE");
    put(file, 3, code_page);
    put(file, 0, "ENDSEC");
    put(file, 0, "SECTION");
    put(file, 2, "ENTITIES");
    put(file, 0, "MTEXT");
    put(file, 8, "0");
    put(file, 10, "0.0");
    put(file, 20, "0.0");
    put(file, 30, "0.0");
    put(file, 40, "2.5");
    put(file, 41, "100.0");
    put(file, 71, "1");
    size_t at = 0;
    for (; text.size() - at > kChunk; at += kChunk)
        put(file, 3, std::string_view(text).substr(at, kChunk));
    put(file, 1, std::string_view(text).substr(at));
    put(file, 0, "ENDSEC");
    put(file, 0, "EOF");
    return file;
}

void read_mtext(benchmark::State& state, const char* code_page, const char* unit,
                size_t text_bytes = kTextBytes)
{
    const std::string image = mtext_drawing(code_page, unit, text_bytes);
    for (auto _ : state) {
        DXFDrawingRec drawing{};
        NewDXFDrawing(&drawing);
        const int32_t result =
            ReadADXFFileMem(image.data(), static_cast<uint32_t>(image.size()), "", &drawing, 1);
        const int32_t items = drawing.dxf_ItemBuffer.ib_N;
        FreeDXFDrawing(&drawing);
        if (result != 0 || items != 1) {
            state.SkipWithError("the MTEXT was not read");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text_bytes));
}

BENCHMARK_CAPTURE(read_mtext, ansi1253_defined, "ANSI_1253", "\xC1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi1253_undefined, "ANSI_1253", "\xAA")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi936_defined, "ANSI_936", "\xB0\xA1")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi936_bad_second, "ANSI_936", "\xB1 ")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi1258_defined, "ANSI_1258", "\xC1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi1258_undefined, "ANSI_1258", "\x81")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi1258_letter_undefined, "ANSI_1258", "a\x81")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi949_defined, "ANSI_949", "\xB0\xA1")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi949_taken_pair, "ANSI_949", "\xA2\xE8")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi1361_defined, "ANSI_1361", "\xC9\xA1")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi1361_pair_backslash, "ANSI_1361", "\xC9\xA1\\\\")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi1361_refused_backslash, "ANSI_1361", "\x80\\\\")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi037_letters, "ANSI_037", "\xC8\xC5\xD3\xD3\xD6\x40")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi930_pairs, "ANSI_930", "\x0E\x45\x41\x41\x41\x0F\xC1")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi930_refused_pair, "ANSI_930", "\x0E\x41\x40\x45\x41\x0F\xC1")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi930_refused_shift_in, "ANSI_930", "\xC1\x0E\x45\x41\x45\x0F\xC2")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi930_refused_shift_in_1mb, "ANSI_930",
                  "\xC1\x0E\x45\x41\x45\x0F\xC2", 4 * kTextBytes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi930_open_part, "ANSI_930", "\xC1\x0E\x45\x41\x45\x42")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi930_open_part_1mb, "ANSI_930", "\xC1\x0E\x45\x41\x45\x42",
                  4 * kTextBytes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi1258_letter_undefined_1mb, "ANSI_1258", "a\x81", 4 * kTextBytes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi1251_ascii, "ANSI_1251", "Hello, world. ")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mtext, ansi1251_ascii_short, "ANSI_1251", "Hello, world. ", 64)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(read_mtext, ansi037_below_0x80, "ANSI_037", "\x4E\x60\x5C\x61\x7E\x40")
    ->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
