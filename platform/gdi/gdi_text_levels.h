// The embedding levels of one line of text by the bidirectional algorithm: which
// characters read from right to left and how the runs of a line are ordered. Qt resolves
// them only as it lays a text out whole, which a long text's pieces avoid; the pieces are
// given the levels resolved here, and placed in the order these levels give.
#ifndef PLATFORM_GDI_GDI_TEXT_LEVELS_H
#define PLATFORM_GDI_GDI_TEXT_LEVELS_H

#include <cstdint>
#include <span>
#include <vector>

namespace platform::gdi {

// The deepest embedding level that explicit controls open; the implicit rules may raise a
// character one level above it.
constexpr int kMostEmbeddingLevel = 125;

// The levels of a paragraph's characters as one line, its paragraph level taken from its
// first strong character outside isolates (left to right where there is none). Characters
// that the algorithm leaves out (embedding controls, boundary neutrals) take the level of
// the character before them, or the paragraph's; whitespace and controls that end the
// line take the paragraph's, as the line's end rule says. A paragraph or segment separator
// within (U+0085 NEXT LINE) is taken as Qt lays it out within one line: it and the
// whitespace and controls before it take the paragraph's level, as at the line's end,
// and it ends no embedding, override or isolate.
struct LineLevels {
    uint8_t paragraph = 0;
    std::vector<uint8_t> levels;
    // Whether the algorithm leaves the character out (embedding and override controls,
    // boundary neutrals).
    std::vector<bool> left_out;
};
LineLevels resolve_line_levels(std::span<const char32_t> characters);

// The visual order of runs at the given levels (left to right), as the algorithm's
// reordering rule gives it for a line: the indexes of the runs, leftmost first.
std::vector<uint32_t> visual_order(std::span<const uint8_t> levels);

}

#endif
