// Long texts laid out piece by piece. Qt lays a text out whole, and the cost of that
// grows faster than the text where it changes script often (a text of 64 KB took
// seconds); a long text is also mostly off the surface. So a long text is cut where
// shaping does not reach across, each piece is laid out with the bidirectional levels
// that the whole text gives its characters, measured on its own and placed at the sum of
// the advances of the pieces left of it (where laying out the whole text puts its
// glyphs), and only the pieces that can reach the surface are shaped and drawn. Pieces
// are measured as far as a caller needs them: a text drawn from its left end is measured
// up to the surface's far edge.
#ifndef PLATFORM_GDI_GDI_TEXT_PIECES_H
#define PLATFORM_GDI_GDI_TEXT_PIECES_H

#include <QtCore/QString>
#include <QtGui/QFont>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::gdi {

// Texts of at least this many bytes are laid out in pieces. Shorter ones are laid out
// whole, as the surface shows at most a few hundred characters of any text.
constexpr int kLongTextBytes = 2048;

// How a font treats U+00AD SOFT HYPHEN: Qt hides it (it shows only at a line's end) in
// all but symbol fonts, which draw the glyph of their code 0xAD for it.
enum class SoftHyphens {
    Hidden,
    Drawn
};

// A UTF-8 text as it is handed to Qt to measure and to draw, in a font that treats soft
// hyphens so: without the soft hyphens the font hides. Qt measures a hidden soft hyphen
// as nothing, and drawText draws nothing for it, but a text layout draws one that ends
// the text, and where the text falls back to a second font after one, moves the glyphs
// of the second font and all after them by the hyphen's width: the text would be drawn
// wider than it measures, and a long text's pieces, placed by their measures, elsewhere
// than the whole text. Left out, they change nothing else but that letters of a second
// font on either side of one are shaped together, as without it (Arabic ones join).
QString text_for_qt(std::string_view text, SoftHyphens soft_hyphens);

// The advance of a text (as text_for_qt gives it) in the font, laid out in a paragraph
// of that direction: the sum of the advances of the glyphs that laying it out draws.
// QFontMetricsF::horizontalAdvance gives it but for a text with U+009C, which it takes for
// the end of the first of several variants of a text and measures only up to; such a text
// is measured by its layout.
double text_advance(const QFont& font, const QString& text,
                    Qt::LayoutDirection direction = Qt::LayoutDirectionAuto);

// One piece: bytes [begin, end) of the text, its left end `start` pixels from the text's
// left end, `advance` pixels long. Both are sums of Qt's advances, which are whole 64ths
// of a pixel, so they add up exactly. A piece of a text with levels is laid out with
// them: `level` is the lowest level of its characters, -1 in a text without levels.
struct TextPiece {
    int begin = 0;
    int end = 0;
    double start = 0.0;
    double advance = 0.0;
    int level = -1;
};

// The direction of the paragraph in which a piece is laid out (see piece_text).
Qt::LayoutDirection piece_direction(const TextPiece& piece);

// Where a text may be cut so that each piece, laid out alone, is laid out as within the
// whole text: resolved once per text. A text without right-to-left characters or
// explicit controls may be cut between any two clusters that shaping does not join. One
// with them has levels that the bidirectional algorithm resolves from the characters
// around, and reordered runs: they are resolved here for the whole text, each piece is
// laid out with the levels of its characters given explicitly, and the pieces are placed
// in the order that their levels give. A piece then holds whole runs of the order around
// it: it does not reach below the level on either side of where it begins (it stays
// within the run it begins in), and it ends where the run at its lowest level ends or
// goes on at that level.
class TextCuts {
public:
    explicit TextCuts(std::string_view text);

    // Whether the text may be laid out in pieces at all: not where a piece would be laid
    // out otherwise than within the whole text. Control characters and line separators,
    // which are drawn whole by drawText. (U+0085 NEXT LINE, a paragraph separator, is
    // laid out within the line: its levels are resolved as Qt does, and it ends a piece;
    // not where no cut is allowed after it.)
    bool is_usable() const { return m_usable; }
    // Whether the text reads from right to left: its first strong character outside
    // isolates does.
    bool is_right_to_left() const { return m_right_to_left; }
    // Whether the text holds characters that the bidirectional order moves, or explicit
    // controls that set levels.
    bool has_levels() const { return m_has_levels; }
    // The level of the character that holds byte `at`; for the embedding and override
    // controls and the characters the order leaves out, which take no part in where the
    // text is cut, that of the character before them. 0 in a text without levels.
    int level_at(int at) const
    {
        return m_levels.empty() ? 0 : m_levels[static_cast<size_t>(at)] & kLevelBits;
    }
    // Whether the character at byte `at` is such a control or left-out character.
    bool is_aside(int at) const
    {
        return !m_levels.empty() && (m_levels[static_cast<size_t>(at)] & kAside) != 0;
    }
    // Whether a text with levels may not be cut before byte `at`: the piece after the cut
    // would give the marks there another script than the whole text does, or a piece
    // begun there would have to end at such a place.
    bool is_uncut(int at) const { return !m_uncut.empty() && m_uncut[static_cast<size_t>(at)]; }

private:
    static constexpr uint8_t kLevelBits = 0x7F;
    static constexpr uint8_t kAside = 0x80;

    void resolve_levels(std::string_view text);
    void find_uncut(std::string_view text);

    bool m_usable = true;
    bool m_right_to_left = false;
    bool m_has_levels = false;
    // Each byte's level, with kAside for the characters aside; empty without levels.
    std::vector<uint8_t> m_levels;
    // Each byte's is_uncut; empty without levels.
    std::vector<bool> m_uncut;
};

// A long text (UTF-8) as every font lays it out: its bytes, where it may be cut and the
// ends of its pieces, found as far as asked for (a text with levels: all at once, as
// their order follows from all of them). Each zoom step makes a new font, so the fonts
// that draw one text share it. Safe for several threads.
class CutText {
public:
    CutText(std::string_view text, size_t hash);
    CutText(const CutText&) = delete;
    CutText& operator=(const CutText&) = delete;

    bool is_text(std::string_view text, size_t hash) const
    {
        return hash == m_hash && text == m_text;
    }
    // Whether the text is laid out in pieces (TextCuts::is_usable): not a text with levels
    // that has no place to cut for kilobytes either, whose pieces would cost at every draw
    // what the whole text costs once in each size.
    bool is_usable() const { return m_usable; }
    std::string_view text() const { return m_text; }
    const TextCuts& cuts() const { return m_cuts; }
    // The piece that lies `place`th from the text's left end (begin, end and level set);
    // false past the last.
    bool piece_in_order(size_t place, TextPiece& piece);
    // The piece's text as handed to Qt to lay out: in a text with levels, its characters
    // within overrides that give them their levels, relative to the piece's lowest,
    // without the text's own embeddings and overrides, and with a PDI that closes nothing
    // for each of its isolate controls.
    QString piece_text(const TextPiece& piece, SoftHyphens soft_hyphens) const;

private:
    // Finds pieces up to the one of that number; under m_lock.
    void find_up_to(size_t piece);
    // Finds every piece of a text with levels and their order.
    void order_pieces();

    std::string m_text;
    size_t m_hash;
    TextCuts m_cuts;
    bool m_usable;
    std::mutex m_lock;
    // The ends of the pieces found so far, in order.
    std::vector<int> m_ends;
    bool m_all_found = false;
    // In a text with levels, each piece's lowest level and the pieces from left to right.
    std::vector<uint8_t> m_piece_levels;
    std::vector<uint32_t> m_order;
};

// The text, as the fonts that drew it lately share it, or made afresh.
std::shared_ptr<CutText> cut_text(std::string_view text, size_t hash);

// A long text's pieces in one font, measured from its left end as far as asked for.
// Safe for several threads.
class TextPieces {
public:
    TextPieces(std::shared_ptr<CutText> text, SoftHyphens soft_hyphens);
    TextPieces(const TextPieces&) = delete;
    TextPieces& operator=(const TextPieces&) = delete;

    bool is_usable() const { return m_text->is_usable(); }
    bool is_text(std::string_view text, size_t hash) const { return m_text->is_text(text, hash); }
    std::string_view text() const { return m_text->text(); }
    // The piece's text as handed to Qt to lay out, in a paragraph of piece_direction.
    QString piece_text(const TextPiece& piece) const
    {
        return m_text->piece_text(piece, m_soft_hyphens);
    }

    // The pieces that reach into [from, to) pixels from the text's left end, from left to
    // right; pieces are measured up to `to` first.
    void pieces_between(const QFont& font, double from, double to, std::vector<TextPiece>& out);
    // The advance of the whole text, every piece measured.
    double advance(const QFont& font);

private:
    // Measures the piece after the last measured one; under m_lock.
    void measure_next(const QFont& font);

    const std::shared_ptr<CutText> m_text;
    SoftHyphens m_soft_hyphens;
    std::mutex m_lock;
    // The pieces measured, from left to right.
    std::vector<TextPiece> m_measured;
    bool m_complete = false;
};

// Where the piece that starts at byte `begin` of the text ends: after at most
// kPieceCharacters characters, at the last place before there that shaping cannot reach
// across and the cuts allow: after a space, else where one script gives way to another,
// else between two characters that no mark, joiner or cursive joining binds; always before
// a character of a script of its own, as Qt gives the characters of no script (digits,
// signs, marks) the script before them, and a piece that began with them that after them.
// Where the cuts allow none so early, at the first place after that they allow (in a text
// with levels, where the levels change if there is no other). The text's end when it
// comes first.
int text_piece_end(std::string_view text, int begin, const TextCuts& cuts);

// Characters at most in one piece, where the text can be cut within them.
constexpr int kPieceCharacters = 256;

// Bytes of text handed to Qt to lay out or measure, counted for tests.
extern std::atomic<uint64_t> g_text_bytes_laid_out;
// Whether long texts are laid out in pieces (tests turn it off to compare).
extern std::atomic<bool> g_text_in_pieces;

inline void count_laid_out(int bytes)
{
    if (bytes > 0)
        g_text_bytes_laid_out.fetch_add(static_cast<uint64_t>(bytes), std::memory_order_relaxed);
}

}

#endif
