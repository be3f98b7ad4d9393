// One long MTEXT of which a few words show: only what shows is laid out, and it draws
// the pixels that laying out the whole text gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "test_support/memory_surface.h"
#include "test_support/temp_folder.h"
#include "halvern/halvern.h"
#include "platform/internal/text_pieces.h"

namespace long_text_tests {

namespace {

// The renderer's background is black, so the text is drawn white.
constexpr uint32_t kBlackPixel = 0;

constexpr int kWidth = 320;
constexpr int kHeight = 80;

enum class Kind {
    // About 16 KB: the bytes 0x80 to 0xFF of ANSI_1252 with a Greek and a Cyrillic letter
    // (as \U+ escapes) after every fourth, so that its script changes every few
    // characters.
    Scripts,
    // About 12 KB of German words with soft hyphens (0xAD), no-break spaces (0xA0) and a
    // byte that ANSI_1252 leaves undefined (0x81, read as a C1 control character) after
    // the hyphens.
    SoftHyphens,
    // About 24 KB of English words with one Hebrew letter (as a \U+ escape) in its first
    // sentence.
    OneHebrewLetter,
    // About 12 KB of English words with U+009C STRING TERMINATOR (as a \U+ escape) among
    // them, which Qt's metrics take for the end of a text.
    StringTerminators,
    // About 24 KB of English words with Hebrew ones (as \U+ escapes) and digits, within
    // structures of the bidirectional order that reach across all of them: one pair of
    // parentheses, an isolate from right to left, an embedding from right to left that
    // nothing closes; and of English words and digits after a Hebrew first word (the text
    // reads from right to left).
    InParentheses,
    InIsolate,
    AfterLoneEmbedding,
    AfterHebrewWord,
};

// English words with Hebrew ones, and digits after a Hebrew word.
constexpr const char* kHebrewAmongEnglish = "The \\U+05E9\\U+05DC\\U+05D5\\U+05DD fox jumps, "
                                            "\\U+05D2\\U+05D3 3.5 over the dog. ";

// The MTEXT's text, with no line break.
std::string mtext_text(Kind kind)
{
    std::string text;
    switch (kind) {
    case Kind::Scripts:
        for (int i = 0; text.size() < 16 * 1024; ++i) {
            text += static_cast<char>(0x80 + i % 0x80);
            if (i % 4 == 3)
                text += i % 8 == 3 ? "\\U+03B1" : "\\U+0436";
        }
        break;
    case Kind::SoftHyphens:
        while (text.size() < 12 * 1024)
            text += "Silben\xADtren\xAD\x81nung und\xA0Wort\xAD\x81"
                    "ende ";
        break;
    case Kind::OneHebrewLetter:
        text = "The \\U+05D0 quick brown fox. ";
        while (text.size() < 24 * 1024)
            text += "The quick brown fox jumps over the lazy dog. ";
        break;
    case Kind::StringTerminators:
        while (text.size() < 12 * 1024)
            text += "The quick\\U+009C brown fox jumps over the\\U+009C lazy dog. ";
        break;
    case Kind::InParentheses:
    case Kind::InIsolate:
    case Kind::AfterLoneEmbedding:
    case Kind::AfterHebrewWord: {
        const char* const opening[] = {"(", "Ab \\U+2067", "Ab \\U+202B",
                                       "\\U+05E9\\U+05DC\\U+05D5\\U+05DD "};
        const char* const closing[] = {") end", "\\U+2069 cd", "", ""};
        const auto structure = static_cast<size_t>(kind) - static_cast<size_t>(Kind::InParentheses);
        text = opening[structure];
        while (text.size() < 24 * 1024)
            text += kind == Kind::AfterHebrewWord ? "The quick fox jumps, 3.5 over the dog. "
                                                  : kHebrewAmongEnglish;
        text += closing[structure];
        break;
    }
    }
    return text;
}

// A drawing of one MTEXT at the origin, 2.5 units tall, as a program writes it: its text
// in 3 groups of 250 bytes and a last 1 group.
std::string mtext_dxf(Kind kind, int attachment, int degrees)
{
    const std::string text = mtext_text(kind);
    std::string dxf = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\n"
                      "ANSI_1252\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nMTEXT\n5\n2A\n8\n0\n"
                      "10\n0.0\n20\n0.0\n30\n0.0\n40\n2.5\n41\n200.0\n50\n" +
                      std::to_string(degrees) + "\n71\n" + std::to_string(attachment) + "\n72\n1\n";
    size_t at = 0;
    for (; text.size() - at > 250; at += 250)
        dxf += "3\n" + text.substr(at, 250) + "\n";
    return dxf + "1\n" + text.substr(at) + "\n0\nENDSEC\n0\nEOF\n";
}

class LongMText {
public:
    LongMText(Kind kind, int attachment, int degrees)
    {
        NewDXFDrawing(&m_drawing);
        const std::string path = m_folder.write("long.dxf", mtext_dxf(kind, attachment, degrees));
        m_read = ReadDXF(path.c_str(), &m_drawing) == 0 && m_drawing.dxf_ItemBuffer.ib_N == 1;
    }
    ~LongMText() { FreeDXFDrawing(&m_drawing); }
    LongMText(const LongMText&) = delete;
    LongMText& operator=(const LongMText&) = delete;
    bool is_read() const { return m_read; }

    // The window (x0, y0)-(x1, y1) drawn on a black surface.
    std::vector<uint32_t> draw(double x0, double y0, double x1, double y1)
    {
        gdi_test::MemorySurface surface(kWidth, kHeight);
        surface.fill(kBlackPixel);
        RectangleRec view{0, 0, kWidth - 1, kHeight - 1};
        m_drawing.dxf_DrwgSize = Rectangle2DRec{{x0, y0}, {x1, y1}};
        DrawDXFDrawing(surface.dc(), &m_drawing, &view, nullptr, nullptr, 0.0);
        return surface.snapshot();
    }

private:
    test_support::TempFolder m_folder;
    DXFDrawingRec m_drawing{};
    bool m_read = false;
};

size_t inked(const std::vector<uint32_t>& pixels)
{
    return static_cast<size_t>(std::count_if(pixels.begin(), pixels.end(),
                                             [](uint32_t pixel) { return pixel != kBlackPixel; }));
}

}

// The text's start at a readable size: a few of its hundreds of characters show, and
// that is about what is laid out, whichever way its characters read.
TEST(LongMText, LaysOutWhatShows)
{
    struct Row {
        const char* name;
        Kind kind;
    };
    const Row rows[] = {
        {"scripts", Kind::Scripts},
        {"one Hebrew letter", Kind::OneHebrewLetter},
        {"in parentheses", Kind::InParentheses},
        {"in an isolate", Kind::InIsolate},
        {"after an embedding that nothing closes", Kind::AfterLoneEmbedding},
        {"after a Hebrew first word", Kind::AfterHebrewWord},
    };
    for (const auto& [name, kind] : rows) {
        SCOPED_TRACE(name);
        LongMText mtext(kind, 1, 0);
        ASSERT_TRUE(mtext.is_read());
        const uint64_t before = platform::test::TextBytesLaidOut();
        const std::vector<uint32_t> pixels = mtext.draw(-5, -15, 95, 10);
        EXPECT_GT(inked(pixels), 200u) << "the text shows";
        // The text holds over 24 KB of UTF-8; its first piece is under 1 KB.
        EXPECT_LT(platform::test::TextBytesLaidOut() - before, 4096u);
    }
}

// Windows on the start and the middle of the text, at two sizes, turned and centred on its
// point: the pixels of the whole text laid out, where the view shows it.
TEST(LongMText, DrawsAsTheWholeTextLaidOut)
{
    struct Row {
        const char* name;
        Kind kind;
        int attachment;
        int degrees;
        double x0;
        double y0;
        double x1;
        double y1;
        // Whether the window shows some of the text, else none.
        bool shows = true;
    };
    const Row rows[] = {
        {"its start", Kind::Scripts, 1, 0, -5, -15, 95, 10},
        {"its middle", Kind::Scripts, 1, 0, 7000, -15, 7100, 10},
        {"further on, smaller", Kind::Scripts, 1, 0, 3000, -60, 3300, 15},
        {"turned, its start", Kind::Scripts, 1, 30, -5, -10, 95, 15},
        {"centred on its point", Kind::Scripts, 2, 0, -50, -15, 50, 10},
        {"soft hyphens, its middle", Kind::SoftHyphens, 1, 0, 6000, -15, 6100, 10},
        {"soft hyphens, further on, smaller", Kind::SoftHyphens, 1, 0, 2000, -60, 2300, 15},
        {"soft hyphens, right aligned", Kind::SoftHyphens, 3, 0, -100, -15, 0, 10},
        {"a Hebrew letter, its start", Kind::OneHebrewLetter, 1, 0, -5, -15, 95, 10},
        // 20,000 units along a baseline turned by 30 degrees.
        {"a Hebrew letter, its middle, turned", Kind::OneHebrewLetter, 1, 30, 17270, 9985, 17370,
         10010},
        {"string terminators, its middle", Kind::StringTerminators, 1, 0, 6000, -15, 6100, 10},
        {"string terminators, right aligned", Kind::StringTerminators, 3, 0, -100, -15, 0, 10},
        {"string terminators, past the right aligned end", Kind::StringTerminators, 3, 0, 2, -15,
         102, 10, false},
        {"in parentheses, its start", Kind::InParentheses, 1, 0, -5, -15, 95, 10},
        {"in parentheses, its middle, smaller", Kind::InParentheses, 1, 0, 9000, -60, 9300, 15},
        {"in parentheses, right aligned", Kind::InParentheses, 3, 0, -100, -15, 0, 10},
        {"in an isolate, its start", Kind::InIsolate, 1, 0, -5, -15, 95, 10},
        {"in an isolate, its middle, turned", Kind::InIsolate, 1, 30, 7744, 4488, 7844, 4513},
        {"after an embedding that nothing closes, its middle", Kind::AfterLoneEmbedding, 1, 0, 9000,
         -15, 9100, 10},
        {"after a Hebrew first word, its start", Kind::AfterHebrewWord, 1, 0, -5, -15, 95, 10},
        {"after a Hebrew first word, centred", Kind::AfterHebrewWord, 2, 0, -50, -15, 50, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LongMText mtext(row.kind, row.attachment, row.degrees);
        ASSERT_TRUE(mtext.is_read());
        platform::test::LayOutLongTextsInPieces(false);
        const std::vector<uint32_t> whole = mtext.draw(row.x0, row.y0, row.x1, row.y1);
        platform::test::LayOutLongTextsInPieces(true);
        if (row.shows) {
            EXPECT_GT(inked(whole), 200u) << "the text shows";
        } else {
            EXPECT_EQ(inked(whole), 0u) << "the text ends before";
        }
        EXPECT_EQ(mtext.draw(row.x0, row.y0, row.x1, row.y1), whole);
    }
}

}
