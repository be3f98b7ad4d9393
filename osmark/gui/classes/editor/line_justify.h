// The text side of justifying one editor line: tidying its words and laying them out
// between a margin and a limit (columns; the limit is the length a full line reaches).
#ifndef OSMARK_GUI_CLASSES_EDITOR_LINE_JUSTIFY_H
#define OSMARK_GUI_CLASSES_EDITOR_LINE_JUSTIFY_H

#include <cstdint>
#include <string>
#include <string_view>

namespace osmark::editor {

enum class SentenceSpacing {
    Single,
    Double
};

// The line's text trimmed at both ends with every inner run of spaces made one space;
// with Double, two spaces after each sentence end ('.', '!' or '?' and any closing
// marks after it) that a space follows.
std::string tidy_words(std::string_view text, SentenceSpacing spacing);

// The mode characters: 'l' left, 'r' right, 'c' centre, 'f' full.
// The text that goes from the margin on for the tidied words under the mode; the
// margin's own columns are not part of it. paragraph_end: the line below is blank, so
// full justification leaves the line as left-justified. A mode that changes nothing,
// or words that do not fit, give words unchanged.
std::string lay_out_words(const std::string& words, char mode, int32_t margin, int32_t limit,
                          bool paragraph_end);

// Whether the character ends a sentence or closes one ('.', '!', '?', quotes and
// closing brackets).
bool is_sentence_closer(char c);

}

#endif
