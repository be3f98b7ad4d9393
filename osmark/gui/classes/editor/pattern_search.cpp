// The editor's byte search with a bad-character skip table.

#include "gui/classes/editor/pattern_search.h"

#include <algorithm>

namespace osmark::editor {

namespace {

unsigned char lower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

unsigned char upper(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

}

PatternSearch::PatternSearch(std::string_view pattern, SearchDirection direction,
                             LetterCase letter_case)
    : m_pattern(pattern), m_case(letter_case)
{
    const auto m = static_cast<int32_t>(m_pattern.size());
    m_skip.fill(m);
    // Forward the last occurrence of a code counts, backwards the first: walk the
    // pattern so that the one that counts is written last.
    for (int32_t k = 0; k < m; ++k) {
        const int32_t index = direction == SearchDirection::Forward ? k : m - 1 - k;
        const auto c = static_cast<unsigned char>(m_pattern[static_cast<size_t>(index)]);
        const int32_t entry = direction == SearchDirection::Forward ? m - 1 - index : index;
        if (m_case == LetterCase::Match) {
            m_skip[c] = entry;
            continue;
        }
        m_skip[lower(c)] = entry;
        m_skip[upper(c)] = entry;
    }
}

bool PatternSearch::same(unsigned char a, unsigned char b) const
{
    return m_case == LetterCase::Match ? a == b : lower(a) == lower(b);
}

int32_t PatternSearch::find_forward(std::string_view text, int32_t first_start, int32_t limit) const
{
    const int32_t m = length();
    limit = std::min(limit, static_cast<int32_t>(text.size()));
    first_start = std::max(first_start, 0);
    if (m == 0)
        return -1;
    // t is the text position being compared; it starts at the end of the first window
    // and a mismatch moves it to the end of a later one.
    int32_t t = first_start + m - 1;
    int32_t j = m - 1;
    while (t < limit) {
        const auto c = static_cast<unsigned char>(text[static_cast<size_t>(t)]);
        if (same(c, static_cast<unsigned char>(m_pattern[static_cast<size_t>(j)]))) {
            if (j == 0)
                return t;
            --t;
            --j;
            continue;
        }
        t += std::max(m - j, m_skip[c]);
        j = m - 1;
    }
    return -1;
}

int32_t PatternSearch::find_backward(std::string_view text, int32_t first_start, int32_t last_start,
                                     int32_t limit) const
{
    const int32_t m = length();
    limit = std::min(limit, static_cast<int32_t>(text.size()));
    first_start = std::max(first_start, 0);
    if (m == 0)
        return -1;
    // The mirror of the forward walk: t starts at the start of the last window and a
    // mismatch moves it to the start of an earlier one. A shift of one window is the
    // safe step when the table allows no more: the code may occur in the pattern again
    // after the compared index, so a longer step could pass over a match.
    int32_t t = std::min(last_start, limit - m);
    int32_t j = 0;
    while (t - j >= first_start) {
        const auto c = static_cast<unsigned char>(text[static_cast<size_t>(t)]);
        if (same(c, static_cast<unsigned char>(m_pattern[static_cast<size_t>(j)]))) {
            if (j == m - 1)
                return t - j;
            ++t;
            ++j;
            continue;
        }
        const int32_t entry = m_skip[c];
        t -= entry > j ? entry : j + 1;
        j = 0;
    }
    return -1;
}

}
