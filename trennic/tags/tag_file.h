// Tag files: lines of C-like assignments that add names to the tag table. The
// tokenizer and the parser of one statement.
#ifndef TRENNIC_TAGS_TAG_FILE_H
#define TRENNIC_TAGS_TAG_FILE_H

#include <cstddef>
#include <string_view>

namespace trennic {

// The longest line of a tag file; a longer one goes on as the next line.
constexpr size_t kMaxTagLineLength = 511;

enum class TagTokenKind {
    End,        // the line's end
    Directive,  // "#" and what follows up to a delimiter
    Comment,    // "/*" to its matching "*/" (pairs nest), or "//" to the line's end
    Operator,   // one of + - ^ ~ / % = ; ! ( ) , [ ] | & ? : \ *
    String,     // a double-quoted string, backslash escapes, "a""b" one string
    Number,     // 0 and octal digits, 0x hexadecimal, 0b binary, or decimal digits and
                // points with an exponent; an "L" behind belongs to it
    Identifier, // a letter or "_", up to a delimiter
    Empty       // any other character, consumed
};

struct TagToken {
    TagTokenKind kind;
    std::string_view text; // a view into the line; empty for End and Empty
};

// The token at position in line (spaces and tabs skipped first); position moves past
// it. Delimiters, which end directives and identifiers, are space, tab and the
// characters of "!;,+-<>'{}/*%^=()[]|&:"; a point is none, so names may hold points.
TagToken NextTagToken(std::string_view line, size_t& position);

// Parses the line's one statement and, unless it is in error, adds the names it
// assigns to the tag table (trennic/tag_names.h: QX_ReadTagFile).
void apply_tag_statement(std::string_view line);

}

#endif
