// Long texts are laid out in pieces, and only the pieces that can reach the surface are
// shaped: the pixels must be those of the text laid out whole, and the text handed to Qt
// must follow what shows, not the text's length.

#include "gdi/gdi_text_levels.h"
#include "gdi/gdi_text_pieces.h"
#include "platform/internal/text_pieces.h"
#include "test_support/memory_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace gdi_text_pieces_tests {

namespace {

using gdi_test::kWhitePixel;
using gdi_test::MemorySurface;

constexpr int kWidth = 240;
constexpr int kHeight = 120;

// The sample repeated to at least `bytes` bytes.
std::string repeated(const std::string& sample, size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += sample;
    return text;
}

// The bytes 0x80 to 0xFF read as ANSI_1252 (a no-break space among them, and the five
// bytes the code page leaves undefined as the control characters of their numbers).
std::string windows_1252_high_half()
{
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string text;
    for (char32_t byte = 0x80; byte <= 0xFF; ++byte) {
        const char32_t c = byte < 0xA0 ? kHigh[byte - 0x80] : byte;
        if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
        } else {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
}

struct Sample {
    const char* name;
    std::string text;
};

constexpr const char* kEnglishWords = "The quick brown fox jumps over the lazy dog. ";
// Hebrew words, a Hebrew word in brackets and digits among English words: the text reads
// from left to right, and its Hebrew runs from right to left.
constexpr const char* kHebrewAmongEnglish =
    "The \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D fox [\xD7\x90\xD7\x91 12] jumps, "
    "\xD7\x92\xD7\x93 3.5 over the dog. ";
// Arabic words, digits of both kinds, a Latin word and brackets: the text reads from right
// to left, its letters join, and its digits and Latin run from left to right.
constexpr const char* kArabicWithDigits =
    "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 12 (\xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8 CAD) "
    "\xD9\xA3\xD9\xA4 \xD8\xB4\xD9\x83\xD9\x84 ";

// The explicit controls of the bidirectional order, in UTF-8.
#define LRE "\xE2\x80\xAA"
#define RLE "\xE2\x80\xAB"
#define PDF "\xE2\x80\xAC"
#define LRO "\xE2\x80\xAD"
#define RLO "\xE2\x80\xAE"
#define LRI "\xE2\x81\xA6"
#define RLI "\xE2\x81\xA7"
#define FSI "\xE2\x81\xA8"
#define PDI "\xE2\x81\xA9"
#define LRM "\xE2\x80\x8E"
// U+0085 NEXT LINE, a paragraph separator to the bidirectional order.
#define NEL "\xC2\x85"

// English words with a word embedded from right to left, one overridden and one isolated
// at the start, and a PDF and a PDI that close nothing: the text is cut between them.
constexpr const char* kEnglishWithControls =
    "The " RLE "quick" PDF " brown " RLO "fox" PDF " jumps " PDF "over" PDI " the " LRI "lazy" PDI
    " dog. ";
// Hebrew and Latin words within embeddings, overrides and isolates of both directions,
// digits and brackets around an isolate, in a text that reads from left to right.
constexpr const char* kHebrewInControls =
    "Ab " RLE "\xD7\x90\xD7\x91 cd 12" PDF " ef (" RLI "\xD7\x92 gh" PDI ") " LRO "\xD7\x93 ij" PDF
    " " FSI "\xD7\x94 3" PDI " kl " LRE "\xD7\x95" PDF ". ";

// The words repeated to at least `bytes` bytes between `opening` and `closing`: a
// structure of the order that reaches across all of them.
std::string within(const char* opening, const char* words, size_t bytes, const char* closing)
{
    return opening + repeated(words, bytes) + closing;
}

// Hebrew among English words to at least `bytes` bytes within `depth` explicit controls
// of every kind, nested one in another, each opened after a word of its own and closed
// before one.
std::string nested_controls(size_t depth, size_t bytes)
{
    static constexpr const char* kOpening[] = {RLE, LRI, LRO, RLI, LRE, RLO, FSI};
    std::string text = "Ab ";
    std::string closing = " end";
    for (size_t i = 0; i < depth; ++i) {
        const std::string opening = kOpening[i % std::size(kOpening)];
        text += opening + (i % 2 == 0 ? "\xD7\x90 " : "cd ");
        const bool isolate = opening == LRI || opening == RLI || opening == FSI;
        closing = (isolate ? PDI : PDF) + std::string(i % 3 == 0 ? "e " : "") + closing;
    }
    return text + repeated(kHebrewAmongEnglish, bytes) + closing;
}

// English words to at least `bytes` bytes, with one Hebrew letter about a third in.
std::string one_hebrew_letter(size_t bytes)
{
    std::string text = repeated(kEnglishWords, bytes);
    text.insert(text.size() / 3 / 45 * 45 + 4, "\xD7\x90 ");
    return text;
}

// Words and signs of both directions picked by a fixed sequence, to at least `bytes`
// bytes, the first of them `first`: Latin, Hebrew (with a point) and Arabic (with a vowel)
// letters, digits of both kinds, brackets, signs, soft hyphens, a C1 control and spaces,
// so that every kind of character meets every other where the text may be cut.
std::string mixed(const char* first, unsigned seed, size_t bytes)
{
    // The parts, between bars.
    static const std::vector<std::string> parts = [] {
        const std::string all = "ab|Cde|\xD7\x90\xD7\x91|\xD7\x92\xD6\xBC|\xD8\xA8\xD9\x84|"
                                "\xD9\x85\xD9\x8E|\xD8\xA7|12|\xD9\xA3\xD9\xA4|(|)|[|]|.|,|-|$|%|!|"
                                "\xC2\xAD|\xC2\x81|\xC2\xA0| | | ";
        std::vector<std::string> split;
        for (size_t at = 0, bar = 0; bar != std::string::npos; at = bar + 1) {
            bar = all.find('|', at);
            split.push_back(all.substr(at, bar == std::string::npos ? bar : bar - at));
        }
        return split;
    }();
    std::minstd_rand next(seed);
    std::string text = first;
    while (text.size() < bytes)
        text += parts[next() % parts.size()];
    return text;
}

// A Hebrew word, "ab " 762 times (from left to right), Greek, Cyrillic and a digit, then
// `mark` before an acute accent, a brace with a Hebrew point, an Arabic digit and letter:
// the text reads from right to left, and the marks take the Cyrillic script before them.
std::string marks_after(const char* mark)
{
    return "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D " + repeated("ab ", 3 * 762) +
           "\xCE\x94\xD0\x96"
           "7, " +
           mark +
           "\xCC\x81}\xD6\xB4\xDB\xB1\xD8\xA8"
           "7[\xD7\x91 $Z ";
}

// Texts of several scripts, with and without spaces between words, in both directions.
const std::vector<Sample>& samples()
{
    static const std::vector<Sample> all = {
        {"ANSI_1252's upper half", windows_1252_high_half()},
        {"Greek and Cyrillic without spaces", "\xCE\xB1\xCE\xB2\xCE\xB3\xD0\xB6\xD0\xB8"},
        {"English words", kEnglishWords},
        {"accents as marks", "e\xCC\x81"
                             "a\xCC\x88o\xCC\x82n\xCC\x83"},
        {"Greek and Cyrillic words", "\xCE\xB1\xCE\xB2 \xD0\xB6\xD0\xB8\xD0\xB7 "},
        {"letters only", "Wavy0123456789xyz"},
        // A control character that another face draws after a soft hyphen: Qt moved
        // what followed by the hyphen's width, which it measures as nothing.
        {"soft hyphens, C1 controls and no-break spaces",
         "Silben\xC2\xADtren\xC2\xADnung\xC2\x81und\xC2\xA0Wort\xC2\xAD\xC2\x8D"
         "ende "},
        {"Hebrew among English words", kHebrewAmongEnglish},
        {"Arabic words with digits", kArabicWithDigits},
        {"one Hebrew letter in English words", one_hebrew_letter(6000)},
        {"a mix that reads from left to right", mixed("Start ", 7, 6000)},
        {"a mix that reads from right to left", mixed("\xD7\x90 ", 11, 6000)},
        // Qt's metrics take U+009C for the end of a text's first variant.
        {"English words with explicit controls", kEnglishWithControls},
        {"Hebrew within explicit controls", kHebrewInControls},
        // The text reads from right to left; an isolate's Latin word before its first
        // Hebrew letter does not count.
        {"explicit controls in a text that reads from right to left",
         LRI "Ab" PDI " \xD7\x90\xD7\x91 " LRE "cd \xD7\x92" PDF " \xD7\x93 [" RLI "ef" PDI "] " RLO
             "gh 4" PDF " "},
        {"string terminators among words", "The quick\xC2\x9C brown fox \xC2\x9C\xC2\x9C"
                                           "jumps. "},
        // A mark after a left-to-right mark, which has no script of its own: laid out with
        // the Cyrillic before it in the whole text, with the Arabic after it in a piece
        // that began with it.
        // Structures of the order that reach across more than 8 KB: laid out whole before,
        // each piece is laid out with the levels they give it.
        {"Hebrew among English words in one pair of brackets",
         within("(", kHebrewAmongEnglish, 9000, ") end")},
        {"Hebrew among English words in an isolate from right to left",
         within("Ab " RLI, kHebrewAmongEnglish, 9000, PDI " cd")},
        {"Arabic words in an isolate of their own direction",
         within("Ab " FSI, kArabicWithDigits, 9000, PDI " cd")},
        {"Hebrew among English words in an embedding from right to left",
         within("Ab " RLE, kHebrewAmongEnglish, 9000, PDF " cd")},
        {"Hebrew among English words overridden from right to left",
         within("Ab " RLO, kHebrewAmongEnglish, 9000, PDF " cd")},
        {"Arabic words in an embedding from left to right",
         within("\xD8\xB3 " LRE, kArabicWithDigits, 9000, PDF " \xD8\xB3")},
        {"Hebrew among English words in 100 nested controls", nested_controls(100, 9000)},
        // Past 125 levels the controls open nothing.
        {"Hebrew among English words in 130 nested controls", nested_controls(130, 9000)},
        {"Hebrew among English words after an embedding that nothing closes",
         within("Ab " RLE, kHebrewAmongEnglish, 9000, "")},
        {"Hebrew among English words after an isolate that nothing closes",
         within("Ab " RLI, kHebrewAmongEnglish, 9000, "")},
        {"English words after a Hebrew first word",
         within("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ", kEnglishWords, 9000, "")},
        // Qt lays a paragraph separator out as the line's end within the line: it and the
        // spaces before it take the paragraph's level, and the embeddings, overrides and
        // isolates around it go on after it.
        {"a next line among Hebrew and English words",
         kHebrewAmongEnglish + std::string(NEL) + repeated(kHebrewAmongEnglish, 6000)},
        {"next lines within explicit controls",
         "Ab " RLE "\xD7\x90 cd" NEL "ef \xD7\x91 gh" PDF " ij " RLI "\xD7\x92 kl" NEL "mn" PDI
         " op " LRO "\xD7\x93 qr" NEL "\xD7\x94 st" PDF " uv "},
        {"next lines after spaces in a text that reads from right to left",
         "\xD7\x90\xD7\x91 cd   " NEL "ef \xD7\x92 12  " NEL " (gh) "},
        {"next lines between Hebrew words and brackets", "ab " NEL "\xD7\xA9\xD7\x9C cd (x) "},
        {"next lines after spaces between Hebrew words", "x \xD7\x90\xD7\x91   " NEL "\xD7\x92 y "},
        // A next line drops to the paragraph's level after characters at 124 and 125; at
        // 122 and 123 it does not reach as deep.
        {"next lines within 62 isolates",
         repeated(LRI, 62 * 3) + repeated("ab \xD7\xA9" NEL "cd ", 9000)},
        {"next lines within 61 isolates",
         repeated(LRI, 61 * 3) + repeated("ab \xD7\xA9" NEL "cd ", 9000)},
        {"next lines within 62 embeddings",
         repeated(LRE, 62 * 3) + repeated("ab \xD7\xA9" NEL "cd ", 9000)},
        // So do the letters after embeddings that close, in a piece begun deep within.
        {"letters after 62 embeddings that close", repeated(RLE "a ", 62 * 5) + "b \xD7\xA9 cd" +
                                                       repeated(PDF, 62 * 3) + "ef " +
                                                       repeated("ab \xD7\xA9 cd ", 9000)},
        // A mark after a next line and a space: laid out with the Hebrew before them in
        // the whole text, with the Latin after them in a piece that began after the next
        // line.
        {"a mark after a next line and a space", repeated("ab \xD7\xA9" NEL " \xCC\x81x ", 9000)},
        {"a mark after a next line and an em dash",
         repeated("ab \xD7\xA9" NEL "\xE2\x80\x94\xCC\x81x ", 9000)},
        {"a mark after a next line and a space among Hebrew",
         repeated("ab \xD7\xA9" NEL " \xCC\x81\xD7\x90 ", 9000)},
        // The same after a character of no script of its own that reads from right to
        // left, which ends the run from left to right before it.
        {"marks after a right-to-left mark", marks_after("\xE2\x80\x8F")},
        {"marks after a tatweel", marks_after("\xD9\x80")},
        {"marks after an Arabic question mark", marks_after("\xD8\x9F")},
        {"marks after an end of ayah", marks_after("\xDB\x9D")},
        {"marks after an embedding from right to left", marks_after(RLE)},
        {"marks after an override from right to left", marks_after(RLO)},
        {"marks after an isolate from right to left", marks_after(RLI)},
        {"marks after an isolate from left to right", marks_after(LRI)},
        // Overridden from left to right in a text that reads from right to left: Qt shapes
        // the letters backwards, each word's SHADDA on its first letter (digits show in
        // fonts without Arabic).
        {"Arabic words overridden from left to right",
         LRO +
             repeated("\xD9\x91\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"
                      "7 ",
                      3000) +
             PDF},
        {"a mark after a left-to-right mark", repeated("ab ", 3 * 762) +
                                                  "\xCE\x94\xD0\x96"
                                                  "7, " LRM "\xCC\x81}\xD6\xB4\xDB\xB1\xD8\xA8"
                                                  "7[\xD7\x91 $Z "},
    };
    return all;
}

struct Look {
    const char* name;
    LONG height;
    LONG escapement; // tenths of a degree
    BYTE quality;
    BYTE underline;
    BYTE italic;
    UINT align;
    int x; // where the text's reference point lies
    int y;
    int background;
};

// Each look puts a middle part of a long text on the surface: a left end far to the
// left, a right end far to the right, a centre on the surface; and its left end.
constexpr Look kLooks[] = {
    {"drawing text", -33, 0, DRAFT_QUALITY, 0, 0, TA_BASELINE | TA_LEFT, -3001, 60, TRANSPARENT},
    {"turned a twelfth", -33, 300, DRAFT_QUALITY, 0, 0, TA_BASELINE | TA_LEFT, -2201, 1400,
     TRANSPARENT},
    {"upright", -20, 900, DRAFT_QUALITY, 0, 0, TA_BASELINE | TA_LEFT, 100, 2500, TRANSPARENT},
    {"smooth, right aligned", -13, 0, ANTIALIASED_QUALITY, 0, 0, TA_TOP | TA_RIGHT, 3200, 30,
     TRANSPARENT},
    {"underlined, centred, opaque", -20, 0, DRAFT_QUALITY, 1, 0, TA_BOTTOM | TA_CENTER, 117, 70,
     OPAQUE},
    {"italic", -26, 0, DRAFT_QUALITY, 0, 1, TA_BASELINE | TA_LEFT, -1203, 90, TRANSPARENT},
    {"its end, right aligned", -20, 0, DRAFT_QUALITY, 0, 0, TA_BASELINE | TA_RIGHT, 230, 60,
     TRANSPARENT},
    {"its start, left aligned", -13, 0, DRAFT_QUALITY, 0, 0, TA_BASELINE | TA_LEFT, 0, 60,
     TRANSPARENT},
};

// Runs `draw` with the look's font, alignment and background selected into the DC.
void with_look(HDC dc, const Look& look, const std::function<void()>& draw)
{
    LOGFONTA record{};
    record.lfHeight = look.height;
    record.lfEscapement = look.escapement;
    record.lfOrientation = look.escapement;
    record.lfWeight = FW_NORMAL;
    record.lfQuality = look.quality;
    record.lfUnderline = look.underline;
    record.lfItalic = look.italic;
    record.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    std::strncpy(record.lfFaceName, "Arial", LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectA(&record);
    ASSERT_NE(font, nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextAlign(dc, look.align);
    SetBkMode(dc, look.background);
    SetBkColor(dc, RGB(230, 230, 160));
    SetTextColor(dc, RGB(20, 40, 200));
    draw();
    SelectObject(dc, old);
    DeleteObject(font);
}

void clip_to(HDC dc, const RECT& clip)
{
    HRGN region = CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);
    SelectClipRgn(dc, region);
    DeleteObject(region);
}

// The text drawn in the look, within the clip when it is not empty.
std::vector<uint32_t> drawn(const std::string& text, const Look& look, bool in_pieces,
                            const RECT& clip = {})
{
    platform::test::LayOutLongTextsInPieces(in_pieces);
    MemorySurface surface(kWidth, kHeight);
    surface.fill(kWhitePixel);
    if (clip.right > clip.left)
        clip_to(surface.dc(), clip);
    with_look(surface.dc(), look, [&] {
        EXPECT_TRUE(
            TextOutA(surface.dc(), look.x, look.y, text.c_str(), static_cast<int>(text.size())));
    });
    platform::test::LayOutLongTextsInPieces(true);
    return surface.snapshot();
}

int advance(const std::string& text, const Look& look, bool in_pieces)
{
    platform::test::LayOutLongTextsInPieces(in_pieces);
    MemorySurface surface(1, 1);
    SIZE size{};
    with_look(surface.dc(), look, [&] {
        EXPECT_TRUE(GetTextExtentPoint32A(surface.dc(), text.c_str(), static_cast<int>(text.size()),
                                          &size));
    });
    platform::test::LayOutLongTextsInPieces(true);
    return size.cx;
}

size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    size_t count = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        count += a[i] != b[i] ? 1 : 0;
    return count;
}

}

// Each sample, long enough to be laid out in pieces, in each look, with and without a
// clip: the same pixels and the same advance as the text laid out whole.
TEST(LongTexts, DrawAndMeasureAsTheWholeText)
{
    for (const Sample& sample : samples()) {
        // A sample long enough to be laid out in pieces is drawn as it is.
        const std::string text = sample.text.size() >= platform::gdi::kLongTextBytes
                                     ? sample.text
                                     : repeated(sample.text, 6000);
        for (const Look& look : kLooks) {
            SCOPED_TRACE(std::string(sample.name) + ", " + look.name);
            const std::vector<uint32_t> whole = drawn(text, look, false);
            ASSERT_GT(std::count_if(whole.begin(), whole.end(),
                                    [](uint32_t pixel) { return pixel != kWhitePixel; }),
                      100)
                << "the text shows";
            EXPECT_EQ(differing(drawn(text, look, true), whole), 0u);
            EXPECT_EQ(differing(drawn(text, look, true), whole), 0u) << "drawn again";
            EXPECT_EQ(advance(text, look, true), advance(text, look, false));
            const RECT clip{40, 10, 150, 100};
            EXPECT_EQ(differing(drawn(text, look, true, clip), drawn(text, look, false, clip)), 0u)
                << "clipped";
        }
        // Its end where it is measured to end: drawn by its right end, whole and in pieces.
        const Look right{"",         -20, 0,          DRAFT_QUALITY, 0, 0, TA_BASELINE | TA_RIGHT,
                         kWidth / 2, 60,  TRANSPARENT};
        for (const bool in_pieces : {false, true}) {
            SCOPED_TRACE(std::string(sample.name) + (in_pieces ? ", in pieces" : ", whole"));
            MemorySurface surface(kWidth, kHeight);
            surface.fill(kWhitePixel);
            with_look(surface.dc(), right, [&] {
                platform::test::LayOutLongTextsInPieces(in_pieces);
                EXPECT_TRUE(TextOutA(surface.dc(), right.x, right.y, text.c_str(),
                                     static_cast<int>(text.size())));
                platform::test::LayOutLongTextsInPieces(true);
            });
            const RECT ink = surface.ink(kWhitePixel);
            EXPECT_LT(ink.left, 10) << "the text shows up to the surface's left edge";
            EXPECT_LE(ink.right, right.x + 2);
        }
    }
}

// A text of 200 KB of which a few words show: what is handed to Qt is a few of its
// pieces, whichever way it is placed and whichever way it reads, once what it needs has
// been measured.
TEST(LongTexts, OnlyWhatCanShowIsLaidOut)
{
    const std::string scripts = repeated("\xCE\xB1\xCE\xB2\xCE\xB3\xD0\xB6\xD0\xB8", 200 * 1024);
    const std::string hebrew = one_hebrew_letter(200 * 1024);
    const std::string hebrew_words = repeated(kHebrewAmongEnglish, 200 * 1024);
    const std::string arabic = repeated(kArabicWithDigits, 200 * 1024);
    const std::string controls = repeated(kEnglishWithControls, 200 * 1024);
    const std::string hebrew_in_controls = repeated(kHebrewInControls, 200 * 1024);
    const std::string stray_pdf = "ab" PDF + repeated(kEnglishWords, 200 * 1024);
    // Structures of the order that reach across the whole text.
    const std::string in_brackets = within("(", kHebrewAmongEnglish, 200 * 1024, ") end");
    const std::string in_isolate = within("Ab " RLI, kHebrewAmongEnglish, 200 * 1024, PDI " cd");
    const std::string in_embedding = within("Ab " RLE, kHebrewAmongEnglish, 200 * 1024, PDF " cd");
    const std::string in_nested_controls = nested_controls(100, 200 * 1024);
    const std::string after_lone_opening = within("Ab " RLE, kHebrewAmongEnglish, 200 * 1024, "");
    const std::string after_hebrew_word =
        within("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ", kEnglishWords, 200 * 1024, "");
    const std::string next_line =
        std::string(kHebrewAmongEnglish) + NEL + repeated(kHebrewAmongEnglish, 200 * 1024);
    // A few pieces of 256 characters of two bytes each.
    constexpr uint64_t kFewPieces = 4 * 2 * platform::gdi::kPieceCharacters;
    struct Row {
        const char* name;
        const std::string& text;
        Look look;
        RECT clip; // empty for none
    };
    // Each in a size of its own: a font keeps what it measured.
    const Row rows[] = {
        {"starting on the surface",
         scripts,
         {"", -33, 0, DRAFT_QUALITY, 0, 0, TA_BASELINE, 10, 60, TRANSPARENT},
         {}},
        {"turned, starting on the surface",
         scripts,
         {"", -31, 450, DRAFT_QUALITY, 0, 0, TA_BASELINE, 10, 100, TRANSPARENT},
         {}},
        {"starting left of a clip",
         scripts,
         {"", -20, 0, DRAFT_QUALITY, 0, 0, TA_BASELINE, -20, 60, TRANSPARENT},
         {30, 40, 90, 80}},
        {"right aligned, ending on the surface",
         scripts,
         {"", -35, 0, DRAFT_QUALITY, 0, 0, TA_BASELINE | TA_RIGHT, 200, 60, TRANSPARENT},
         {}},
        {"underlined, centred, opaque",
         scripts,
         {"", -22, 0, DRAFT_QUALITY, 1, 0, TA_TOP | TA_CENTER, 100, 20, OPAQUE},
         {}},
        {"one Hebrew letter, starting on the surface",
         hebrew,
         {"", -34, 0, DRAFT_QUALITY, 0, 0, TA_BASELINE, 10, 60, TRANSPARENT},
         {}},
        {"Hebrew among English words, right aligned",
         hebrew_words,
         {"", -36, 0, DRAFT_QUALITY, 0, 0, TA_BASELINE | TA_RIGHT, 200, 60, TRANSPARENT},
         {}},
        {"Arabic words with digits, underlined",
         arabic,
         {"", -37, 0, DRAFT_QUALITY, 1, 0, TA_BASELINE, 10, 60, TRANSPARENT},
         {}},
        {"Arabic words with digits, turned",
         arabic,
         {"", -38, 300, DRAFT_QUALITY, 0, 0, TA_BASELINE, 10, 100, TRANSPARENT},
         {}},
        {"explicit controls, starting on the surface",
         controls,
         {"", -39, 0, DRAFT_QUALITY, 0, 0, TA_BASELINE, 10, 60, TRANSPARENT},
         {}},
        {"explicit controls, right aligned",
         controls,
         {"", -40, 0, DRAFT_QUALITY, 0, 0, TA_BASELINE | TA_RIGHT, 200, 60, TRANSPARENT},
         {}},
        {"Hebrew within explicit controls, turned",
         hebrew_in_controls,
         {"", -41, 300, DRAFT_QUALITY, 0, 0, TA_BASELINE, 10, 100, TRANSPARENT},
         {}},
        {"a PDF that closes nothing",
         stray_pdf,
         {"", -42, 0, DRAFT_QUALITY, 0, 0, TA_BASELINE, 10, 60, TRANSPARENT},
         {}},
        {"in one pair of brackets",
         in_brackets,
         {"", -43, 0, DRAFT_QUALITY, 0, 0, TA_BASELINE, 10, 60, TRANSPARENT},
         {}},
        {"in an isolate",
         in_isolate,
         {"", -45, 0, DRAFT_QUALITY, 0, 0, TA_BASELINE, 10, 60, TRANSPARENT},
         {}},
        {"in an embedding, turned",
         in_embedding,
         {"", -46, 300, DRAFT_QUALITY, 0, 0, TA_BASELINE, 10, 100, TRANSPARENT},
         {}},
        {"in 100 nested controls",
         in_nested_controls,
         {"", -47, 0, DRAFT_QUALITY, 0, 0, TA_BASELINE, 10, 60, TRANSPARENT},
         {}},
        {"after an embedding that nothing closes",
         after_lone_opening,
         {"", -48, 0, DRAFT_QUALITY, 0, 0, TA_BASELINE, 10, 60, TRANSPARENT},
         {}},
        {"after a Hebrew first word",
         after_hebrew_word,
         {"", -49, 0, DRAFT_QUALITY, 0, 0, TA_BASELINE, 10, 60, TRANSPARENT},
         {}},
        {"a next line, starting on the surface",
         next_line,
         {"", -50, 0, DRAFT_QUALITY, 0, 0, TA_BASELINE, 10, 60, TRANSPARENT},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto length = static_cast<int>(row.text.size());
        MemorySurface surface(kWidth, kHeight);
        surface.fill(kWhitePixel);
        if (row.clip.right > row.clip.left)
            clip_to(surface.dc(), row.clip);
        with_look(surface.dc(), row.look, [&] {
            // A text placed by its right end or centre is measured whole the first time.
            const bool measures_all = (row.look.align & TA_CENTER) != TA_LEFT;
            if (measures_all) {
                ASSERT_TRUE(
                    TextOutA(surface.dc(), row.look.x, row.look.y, row.text.c_str(), length));
            }
            const uint64_t before = platform::test::TextBytesLaidOut();
            ASSERT_TRUE(TextOutA(surface.dc(), row.look.x, row.look.y, row.text.c_str(), length));
            EXPECT_LE(platform::test::TextBytesLaidOut() - before, kFewPieces);
            SIZE size{};
            const uint64_t measured = platform::test::TextBytesLaidOut();
            ASSERT_TRUE(GetTextExtentPoint32A(surface.dc(), row.text.c_str(), length, &size));
            EXPECT_GT(size.cx, 100000);
            if (measures_all) {
                EXPECT_EQ(platform::test::TextBytesLaidOut(), measured) << "measured once";
            }
        });
        EXPECT_LT(surface.count(kWhitePixel), kWidth * kHeight) << "the text shows";
    }
}

// Pieces end after a whole character and cluster: never inside a UTF-8 sequence, before a
// mark or after a joiner or virama; after a space, else at a change of script, where the
// piece's length allows one; before a character of a script of its own; in a text with
// levels, holding whole runs of the order.
TEST(LongTexts, PiecesEndBetweenClusters)
{
    using platform::gdi::kPieceCharacters;
    using platform::gdi::text_piece_end;
    using platform::gdi::TextCuts;
    const std::string letters(kPieceCharacters - 10, 'a');
    struct Row {
        const char* name;
        std::string text;
        size_t end;
        int begin = 0;
    };
    const Row rows[] = {
        {"short", "abc", 3},
        {"after the last space", "ab cd" + letters + "ef gh" + letters, 5 + letters.size() + 3},
        {"where Greek gives way to Latin", letters + "\xCE\xB1\xCE\xB2x" + letters,
         letters.size() + 4},
        {"letters only", letters + letters, kPieceCharacters},
        {"not before an accent", std::string(kPieceCharacters, 'e') + "\xCC\x81" + "e",
         kPieceCharacters - 1},
        {"not after a joiner", std::string(kPieceCharacters - 1, 'e') + "\xE2\x80\x8D" + "ee",
         kPieceCharacters - 2},
        // Two letters, then KA VIRAMA SSA TA VIRAMA RA I over and over: the 257th character
        // is an SSA that a virama joins to the KA before it.
        {"not after a virama",
         "\xE0\xA4\x95\xE0\xA4\x95" +
             repeated("\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xA4\xE0\xA5\x8D"
                      "\xE0\xA4\xB0\xE0\xA4\xBF",
                      6 * kPieceCharacters),
         3 * (kPieceCharacters - 2)},
        {"not within broken bytes", std::string(kPieceCharacters - 1, 'e') + "\xE2\x82" + "ee",
         kPieceCharacters - 2},
        // Qt gives a character of no script of its own the script before it, but at the
        // start of a piece the one after it: nor before a left-to-right mark nor a digit.
        {"not before a mark of no script", letters + " " LRM + std::string(20, 'b') + " \xD7\x90",
         letters.size() + 1 + 3 + 8},
        {"not before a digit after a space", letters + " 7" + std::string(20, 'b'),
         letters.size() + 2 + 8},
        // The piece holds whole runs of the order: not a part of the run of the other
        // direction after its start, which it would have to hold whole.
        {"before a run of the other direction",
         letters + "ab " + repeated("\xD7\x90\xD7\x91 ", 5 * 40), letters.size() + 3},
        // Begun within a run, it stays within: it ends where the run ends.
        {"within the run of the other direction it begins in",
         "x " + repeated("\xD7\x90\xD7\x91 ", 5 * 40) + "yz", 2 + 40 * 5 - 1, 2 + 10 * 5},
        {"within the embedding it begins in", "x \xD7\x90 " RLE + letters + " b c" PDF "yz",
         5 + 3 + letters.size() + 4 + 3, 5 + 3},
        // Each piece is laid out with its levels, so brackets no longer keep the text
        // whole: after the space within.
        {"within brackets", "x \xD7\x90 (" + letters + " bc de fg) yz", 6 + letters.size() + 4},
        // Digits after a Hebrew letter: before them, where the levels change.
        {"where the levels change, if no letter follows", "\xD7\x90 " + repeated("1234567890", 300),
         3},
        // A piece begun within the run from left to right would end with it, before the
        // marks whose script the Cyrillic before them gives: the piece holds the run.
        {"not where a run ends before marks of another script", marks_after("\xE2\x80\x8F"),
         9 + 3 * 762 + 5 + 10, 9},
        // Qt shapes right-to-left letters overridden from left to right backwards: a HAH
        // joins the REH before it, and a BEH takes the SHADDA before it.
        {"not between overridden letters that join read backwards",
         "\xD7\x90 " LRO + repeated("\xD8\xB1\xD8\xAD", 4 * 200) + " \xD8\xB1" PDF, 6 + 800 + 1, 6},
        {"not between an overridden letter and the mark before it",
         "\xD7\x90 " LRO + repeated(" \xD9\x91\xD8\xA8", 5 * 100) + PDF, 6 + 5 * 85, 6},
        // Beyond the piece's length, at the first place there is: after the space.
        {"not between Arabic letters that join",
         repeated("\xD8\xA8", 2 * 300) + " " + repeated("\xD8\xA8", 20), 601},
        {"not between Arabic letters that join across a mark",
         repeated("\xD8\xA8\xD9\x8E", 4 * 200) + " \xD8\xA8\xD8\xA8", 4 * 200 + 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(static_cast<size_t>(text_piece_end(row.text, row.begin, TextCuts(row.text))),
                  row.end);
    }
}

// The levels of a line's characters and their order, as the bidirectional algorithm's
// rules give them; a piece is laid out with them.
TEST(LongTexts, LevelsAsTheBidirectionalAlgorithmResolvesThem)
{
    using platform::gdi::resolve_line_levels;
    // Past the deepest level, overrides open nothing: 130 of each kind in turn.
    std::u32string deep = U"a";
    std::vector<uint8_t> deep_levels(1, 0);
    for (int i = 0; i < 130; ++i) {
        deep += U"\u202E\u202D";
        deep_levels.insert(deep_levels.end(), 2, 0);
    }
    deep += U"xy";
    deep_levels.insert(deep_levels.end(), 2, 125);
    struct Row {
        const char* name;
        std::u32string text;
        std::vector<uint8_t> levels;
    };
    const Row rows[] = {
        {"brackets take the text's direction", U"a (\u05D0) b", {0, 0, 0, 1, 0, 0, 0}},
        {"brackets take the other direction where the text before has it",
         U"x \u05D0 (\u05D1) y",
         {0, 0, 1, 1, 1, 1, 1, 0, 0}},
        {"European digits after an Arabic letter are Arabic digits, which no sign joins",
         U"a \u0628 1+2",
         {0, 0, 1, 1, 2, 1, 2}},
        {"European digits after a Hebrew letter stay European, which a sign joins",
         U"a \u05D0 1+2",
         {0, 0, 1, 1, 2, 2, 2}},
        {"European digits after a left-to-right letter read from left to right",
         U"\u05D0 a 1",
         {1, 1, 2, 2, 2}},
        {"an isolate is one neutral to the text around it",
         U"\u05D0 \u2066a\u2069 \u05D1",
         {1, 1, 1, 2, 1, 1, 1}},
        {"spaces that end the line take the paragraph's level", U"a \u202Bb ", {0, 0, 0, 2, 0}},
        // Qt lays a paragraph separator out within the line, as the line's end.
        {"spaces before a paragraph separator take the paragraph's level",
         U"x \u05D0  \u0085\u05D1 y",
         {0, 0, 1, 0, 0, 0, 1, 0, 0}},
        {"a paragraph separator ends no embedding",
         U"a\u202B\u05D0\u0085\u05D1\u202Cb",
         {0, 0, 1, 0, 1, 1, 0}},
        {"controls nested past the deepest level", deep, deep_levels},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<char32_t> characters(row.text.begin(), row.text.end());
        EXPECT_EQ(resolve_line_levels(characters).levels, row.levels);
    }
    // The runs at or above each level turn round, from the highest level to the lowest odd.
    const std::vector<uint8_t> levels = {0, 1, 1, 2, 2, 1, 0};
    EXPECT_EQ(platform::gdi::visual_order(levels), (std::vector<uint32_t>{0, 5, 3, 4, 2, 1, 6}));
}

// Whether a text is cut and which way it reads, by what it holds.
TEST(LongTexts, CutWhereTheOrderOfItsCharactersAllows)
{
    using platform::gdi::CutText;
    struct Row {
        const char* name;
        std::string text;
        bool usable;
        bool right_to_left;
    };
    const Row rows[] = {
        {"Latin", "abc", true, false},
        {"Hebrew after digits", "12 \xD7\x90 abc", true, true},
        {"Arabic digits before Latin", "\xD9\xA3 abc", true, false},
        {"nothing strong", "12 (3)", true, false},
        {"an embedding", "ab" RLE "\xD7\x90" PDF, true, false},
        {"an isolate", "ab" RLI "cd" PDI, true, false},
        {"Hebrew first within an isolate", LRI "\xD7\x90" PDI " abc", true, false},
        {"Hebrew first within an embedding", LRE "\xD7\x90" PDF " abc", true, true},
        // Each piece is laid out with the levels the whole text gives it, whatever reaches
        // across it.
        {"an embedding open to its end", "ab" RLE + repeated("cd ", 9000), true, false},
        {"an isolate open to its end", "ab" LRI + repeated("cd ", 9000), true, false},
        {"an embedding closed after 9 KB", "ab" RLE + repeated("cd ", 9000) + PDF "ab", true,
         false},
        {"a PDF and a PDI that close nothing", PDF "ab" PDI + repeated("cd ", 9000), true, false},
        {"embeddings nested deeper than 60", repeated(LRE "a", 4 * 61) + repeated(PDF "b", 4 * 61),
         true, false},
        {"embeddings nested deeper than the order allows",
         repeated(RLE "a ", 5 * 130) + repeated("b " PDF, 5 * 130), true, false},
        {"Hebrew long after a Latin word", "CAD " + repeated("\xD7\x90\xD7\x91 ", 9000), true,
         false},
        {"Hebrew in long brackets", "\xD7\x90 (" + repeated("ab ", 9000) + ")", true, true},
        {"Hebrew and Latin words", repeated(kHebrewAmongEnglish, 20000), true, false},
        {"a paragraph separator with Hebrew", "ab\xC2\x85\xD7\x90", true, false},
        {"a paragraph separator without",
         "ab\xC2\x85"
         "cd",
         true, false},
        {"a line feed", "ab\ncd", false, false},
        // A next line ends its piece: not where the marks after it would take another
        // script in the piece after it than in the whole text.
        {"a mark after a next line and a space", "ab \xD7\xA9\xC2\x85 \xCC\x81x ", false, false},
        {"a mark after a next line and a space among Hebrew",
         "ab \xD7\xA9\xC2\x85 \xCC\x81\xD7\x90 ", true, false},
        // Its pieces would be laid out at every draw as the whole text is once.
        {"Arabic letters that join for 9 KB", "\xD7\x90 " + repeated("\xD8\xA8", 9000), false,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CutText cut(row.text, 0);
        EXPECT_EQ(cut.is_usable(), row.usable);
        if (cut.is_usable()) {
            EXPECT_EQ(cut.cuts().is_right_to_left(), row.right_to_left);
        }
    }
}

}

namespace gdi_text_pieces_tests {

// Two threads draw one long text at once, each in a size of its own (where it is cut is
// shared) and in one size together (its pieces are shared): each draws what one thread
// alone draws.
TEST(LongTexts, DrawAlikeOnTwoThreadsAtOnce)
{
    const std::string text = mixed("\xD7\x90 ", 23, 20000);
    const Look sizes[] = {
        {"", -25, 0, DRAFT_QUALITY, 0, 0, TA_BASELINE | TA_LEFT, -2001, 60, TRANSPARENT},
        {"", -27, 0, DRAFT_QUALITY, 0, 0, TA_BASELINE | TA_LEFT, -2001, 60, TRANSPARENT},
    };
    for (const bool same_size : {false, true}) {
        SCOPED_TRACE(same_size ? "one size" : "two sizes");
        const Look& first = sizes[0];
        const Look& second = same_size ? sizes[0] : sizes[1];
        std::vector<uint32_t> on_worker;
        std::thread worker([&] { on_worker = drawn(text, second, true); });
        const std::vector<uint32_t> here = drawn(text, first, true);
        worker.join();
        EXPECT_EQ(differing(here, drawn(text, first, false)), 0u);
        EXPECT_EQ(differing(on_worker, drawn(text, second, false)), 0u);
    }
}

}

// The controls are this file's own.
#undef LRE
#undef RLE
#undef PDF
#undef LRO
#undef RLO
#undef LRI
#undef RLI
#undef FSI
#undef PDI
#undef LRM
#undef NEL
