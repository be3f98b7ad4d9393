// The editor's text helpers that stand apart from an editor object: the skip-table
// search against a plain search over every short text, and the layout of one line's
// words for justification.

#include "gui/classes/editor/line_justify.h"
#include "gui/classes/editor/pattern_search.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace editor_search_text_tests {

namespace {

using osmark::editor::LetterCase;
using osmark::editor::PatternSearch;
using osmark::editor::SearchDirection;

// Compares exactly under LetterCase::Match; otherwise folds both characters with std::tolower,
// casting through unsigned char first because a negative char value passed to tolower is undefined
// behaviour.
bool same(char a, char b, LetterCase letter_case)
{
    if (letter_case == LetterCase::Match)
        return a == b;
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

// Precondition: start + pattern.size() must not exceed text.size(), since nothing here checks
// bounds; the reference loop keeps s + m <= n for that reason.
bool matches_at(const std::string& text, const std::string& pattern, int32_t start,
                LetterCase letter_case)
{
    for (size_t k = 0; k < pattern.size(); ++k) {
        if (!same(text[static_cast<size_t>(start) + k], pattern[k], letter_case))
            return false;
    }
    return true;
}

// Every text over the alphabet of up to length characters.
std::vector<std::string> all_texts(const std::string& alphabet, size_t length)
{
    // Builds the texts one length at a time from the empty string, with level holding those of
    // length n - 1. An alphabet of 3 up to length 5 yields 1 + 3 + 9 + 27 + 81 + 243 = 364 texts,
    // the empty one first.
    std::vector<std::string> texts{""};
    std::vector<std::string> level{""};
    for (size_t n = 1; n <= length; ++n) {
        std::vector<std::string> next;
        for (const std::string& text : level) {
            for (char c : alphabet)
                next.push_back(text + c);
        }
        texts.insert(texts.end(), next.begin(), next.end());
        level = std::move(next);
    }
    return texts;
}

}

TEST(EditorPatternSearch, AgreesWithAPlainSearchOnEveryShortText)
{
    // Mixed case letters test the folded table entries; 'b' repeated in patterns tests
    // the steps where a code occurs twice in the pattern.
    const std::vector<std::string> texts = all_texts("abA", 5);
    // Up to three characters from "aBb" give 39 non-empty patterns; 'B' and 'b' differ under Match
    // and fold together under Ignore.
    const std::vector<std::string> patterns = all_texts("aBb", 3);
    for (LetterCase letter_case : {LetterCase::Match, LetterCase::Ignore}) {
        for (const std::string& pattern : patterns) {
            // The empty pattern is left to the bounds test, which expects -1 from it.
            if (pattern.empty())
                continue;
            const PatternSearch forward(pattern, SearchDirection::Forward, letter_case);
            const PatternSearch backward(pattern, SearchDirection::Backward, letter_case);
            const auto m = static_cast<int32_t>(pattern.size());
            for (const std::string& text : texts) {
                const auto n = static_cast<int32_t>(text.size());
                // from runs up to n inclusive, so starting points past the last possible match are
                // checked too.
                for (int32_t from = 0; from <= n; ++from) {
                    int32_t first = -1;
                    int32_t last = -1;
                    // Reference results by brute force: first is the lowest match start at or
                    // after from, last the highest at or before it. For "ab" in "abab" from 1,
                    // matches start at 0 and 2, so first is 2 and last is 0.
                    for (int32_t s = 0; s + m <= n; ++s) {
                        if (!matches_at(text, pattern, s, letter_case))
                            continue;
                        if (s >= from && first < 0)
                            first = s;
                        if (s <= from)
                            last = s;
                    }
                    const std::string row = "'" + pattern + "' in '" + text + "' from " +
                                            std::to_string(from) +
                                            (letter_case == LetterCase::Match ? " case" : " icase");
                    // Both searches take the whole text as their limit, and the backward one takes
                    // the lower bound 0, so only the starting point varies here.
                    ASSERT_EQ(forward.find_forward(text, from, n), first) << row;
                    ASSERT_EQ(backward.find_backward(text, 0, from, n), last) << row;
                }
            }
        }
    }
}

TEST(EditorPatternSearch, KeepsAMatchInsideItsBounds)
{
    const PatternSearch forward("ab", SearchDirection::Forward, LetterCase::Match);
    const PatternSearch backward("ab", SearchDirection::Backward, LetterCase::Match);
    const std::string text = "abxab";
    // "abxab" matches at 0 and 3. From 1, the match at 3 covers columns 3 and 4, so a limit of 4
    // excludes it and a limit of 5 admits it.
    EXPECT_EQ(forward.find_forward(text, 1, 4), -1) << "the second match ends past the limit";
    EXPECT_EQ(forward.find_forward(text, 1, 5), 3);
    // Backward from 4 with the lower bound 1 finds the match at 3; from 2 only the match at 0 lies
    // at or before the start, and it is below the bound.
    EXPECT_EQ(backward.find_backward(text, 1, 4, 5), 3);
    EXPECT_EQ(backward.find_backward(text, 1, 2, 5), -1)
        << "the first match starts before the bound";
    EXPECT_EQ(
        PatternSearch("", SearchDirection::Forward, LetterCase::Match).find_forward(text, 0, 5),
        -1);
}

// With Double, a sentence end gets two spaces, also when closing quotes and brackets follow its
// mark. That does not apply to a full stop inside a word such as "e.g.x", to a quote with no mark
// before it, or at the end of the line.
TEST(EditorLineJustify, TidiesWordsAndSentences)
{
    using osmark::editor::SentenceSpacing;
    struct Row {
        const char* text;
        SentenceSpacing spacing;
        const char* expected;
    };
    const Row rows[] = {
        {"  one   two  three ", SentenceSpacing::Single, "one two three"},
        {"End. Next", SentenceSpacing::Double, "End.  Next"},
        {"Why?\") Next! last.", SentenceSpacing::Double, "Why?\")  Next!  last."},
        {"e.g.x next", SentenceSpacing::Double, "e.g.x next"},
        {"said \"no\" then", SentenceSpacing::Double, "said \"no\" then"},
        {"End.   ", SentenceSpacing::Double, "End."},
        {"", SentenceSpacing::Double, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(osmark::editor::tidy_words(row.text, row.spacing), row.expected);
    }
}

// The result spans limit - margin columns. "ab cd" at margin 2, limit 10 gets 8 columns: 3 spaces
// go right for 'l', left for 'r', split 1 and 2 for 'c'. For 'f', "a b c d" in 12 columns spreads
// 8 spaces over 3 gaps as 2, 3, 3. A paragraph's last line is padded like 'l'; one word, too long
// a text and an unknown mode come back as given.
TEST(EditorLineJustify, LaysOutWordsByMode)
{
    struct Row {
        const char* what;
        const char* words;
        char mode;
        int32_t margin, limit;
        bool paragraph_end;
        const char* expected;
    };
    const Row rows[] = {
        {"left pads to the limit", "ab cd", 'l', 2, 10, false, "ab cd   "},
        {"right", "ab cd", 'r', 2, 10, false, "   ab cd"},
        {"centre, odd rest to the right", "ab cd", 'c', 2, 10, false, " ab cd  "},
        {"full, smaller shares leftmost", "a b c d", 'f', 0, 12, false, "a  b   c   d"},
        {"full on a paragraph's last line", "a b", 'f', 0, 6, true, "a b   "},
        {"full, one word", "word", 'f', 0, 8, false, "word"},
        {"too long stays", "abcdef", 'l', 2, 6, false, "abcdef"},
        {"unknown mode", "ab", 'x', 0, 6, false, "ab"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(osmark::editor::lay_out_words(row.words, row.mode, row.margin, row.limit,
                                                row.paragraph_end),
                  row.expected);
    }
}

}
