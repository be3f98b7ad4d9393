// The editor's byte search: a pattern is looked for in one line at a time with a
// bad-character skip over a table of 256 entries (one per 8-bit code), forwards or
// backwards, with or without regard to case (ASCII folding, as the editor's text is
// 8-bit).
#ifndef OSMARK_GUI_CLASSES_EDITOR_PATTERN_SEARCH_H
#define OSMARK_GUI_CLASSES_EDITOR_PATTERN_SEARCH_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace osmark::editor {

enum class SearchDirection {
    Forward,
    Backward
};
enum class LetterCase {
    Ignore,
    Match
};

class PatternSearch {
public:
    // The pattern is copied. An empty pattern finds nothing.
    PatternSearch(std::string_view pattern, SearchDirection direction, LetterCase letter_case);

    // Forward: the leftmost match that starts at or after first_start and ends at or
    // before limit (exclusive). Backward: the rightmost match that starts at or after
    // first_start and at or before last_start and ends at or before limit. The match's
    // start, or -1. Positions outside the text are cut to it.
    int32_t find_forward(std::string_view text, int32_t first_start, int32_t limit) const;
    int32_t find_backward(std::string_view text, int32_t first_start, int32_t last_start,
                          int32_t limit) const;

    int32_t length() const { return static_cast<int32_t>(m_pattern.size()); }

private:
    bool same(unsigned char a, unsigned char b) const;

    std::string m_pattern;
    LetterCase m_case;
    // Forward: m - 1 - the last index of a code in the pattern; backward: its first
    // index; m for a code the pattern does not hold.
    std::array<int32_t, 256> m_skip{};
};

}

#endif
