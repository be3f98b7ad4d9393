// Tidying and laying out the words of one editor line for justification.

#include "gui/classes/editor/line_justify.h"

#include <algorithm>
#include <vector>

namespace osmark::editor {

bool is_sentence_closer(char c)
{
    switch (c) {
    case '.':
    case '!':
    case '?':
    case '"':
    case '\'':
    case ')':
    case ']':
    case '}':
        return true;
    default:
        return false;
    }
}

namespace {

bool is_sentence_end(char c)
{
    return c == '.' || c == '!' || c == '?';
}

}

std::string tidy_words(std::string_view text, SentenceSpacing spacing)
{
    std::string words;
    words.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ' ')
            ++end;
        if (!words.empty())
            words += ' ';
        const std::string_view word = text.substr(i, end - i);
        words += word;
        // A sentence end is a '.', '!' or '?' followed by any run of closing marks;
        // it ends the word, and a space follows it unless the text ends there.
        if (spacing == SentenceSpacing::Double && end < text.size()) {
            size_t k = word.size();
            while (k > 0 && is_sentence_closer(word[k - 1]) && !is_sentence_end(word[k - 1]))
                --k;
            if (k > 0 && is_sentence_end(word[k - 1]))
                words += ' ';
        }
        i = end;
    }
    // A second space added after the last word would be a trailing space.
    while (!words.empty() && words.back() == ' ')
        words.pop_back();
    return words;
}

std::string lay_out_words(const std::string& words, char mode, int32_t margin, int32_t limit,
                          bool paragraph_end)
{
    const auto length = static_cast<int32_t>(words.size());
    const int32_t missing = limit - length - margin;
    if (missing < 0)
        return words;
    if (mode == 'f' && paragraph_end)
        mode = 'l';
    switch (mode) {
    case 'l':
        return words + std::string(static_cast<size_t>(missing), ' ');
    case 'r':
        return std::string(static_cast<size_t>(missing), ' ') + words;
    case 'c': {
        const int32_t before = missing / 2;
        return std::string(static_cast<size_t>(before), ' ') + words +
               std::string(static_cast<size_t>(missing - before), ' ');
    }
    case 'f':
        break;
    default:
        return words;
    }
    // Full: the missing width goes to the gaps from left to right, each gap taking what
    // remains divided by the gaps that remain, so the shares grow to the right.
    std::vector<size_t> gaps;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == ' ' && (i == 0 || words[i - 1] != ' '))
            gaps.push_back(i);
    }
    if (gaps.empty())
        return words;
    std::string laid;
    laid.reserve(static_cast<size_t>(limit));
    int32_t remaining = missing;
    auto remaining_gaps = static_cast<int32_t>(gaps.size());
    size_t next_gap = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        if (next_gap < gaps.size() && gaps[next_gap] == i) {
            const int32_t share = remaining / remaining_gaps;
            laid.append(static_cast<size_t>(share), ' ');
            remaining -= share;
            --remaining_gaps;
            ++next_gap;
        }
        laid += words[i];
    }
    return laid;
}

}
