// Long texts laid out piece by piece. Qt lays a text out whole, and the cost of that
// grows faster than the text where it changes script often (a text of 64 KB took
// seconds); a long text is also mostly off the surface. So a long text is cut where
// neither shaping nor the bidirectional order reaches across, each piece is measured on
// its own and placed at the sum of the advances before it (where laying out the whole
// text puts its glyphs), and only the pieces that can reach the surface are shaped and
// drawn. Pieces are measured as far as a caller needs them: a text drawn from its
// reading start is measured up to the surface's far edge.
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

// The advance of a text (as text_for_qt gives it) in the font: the sum of the advances of
// the glyphs that laying it out draws. QFontMetricsF::horizontalAdvance gives it but for
// a text with U+009C, which it takes for the end of the first of several variants of a
// text and measures only up to; such a text is measured by its layout.
double text_advance(const QFont& font, const QString& text);

// One piece: bytes [begin, end) of the text, its start `start` pixels from the text's
// reading start (or, counted from the text's end, its end that far from the text's end),
// `advance` pixels long. Both are sums of Qt's advances, which are whole 64ths of a pixel,
// so they add up exactly.
struct TextPiece {
    int begin = 0;
    int end = 0;
    double start = 0.0;
    double advance = 0.0;
};

// Where a text may be cut so that each piece, laid out alone, is laid out as within the
// whole text: resolved once per text. A text without right-to-left characters or
// explicit controls may be cut between any two clusters that shaping does not join. One
// with them has levels that the bidirectional algorithm resolves from the characters
// around, so it is cut only before a strong character of the text's own direction, after
// its first strong character (outside isolates), outside every pair of brackets and
// outside every explicit embedding, override and isolate, nor right after the control
// that closes one: there a piece alone resolves its characters to the levels the whole
// text gives them, and no run that the order turns round reaches across the cut. (Within
// an embedding the order may turn round what lies on either side of a cut, so pieces
// could not be placed one after the other.) A PDF or PDI that closes nothing changes no
// level.
class TextCuts {
public:
    explicit TextCuts(std::string_view text);

    // Whether the text may be laid out in pieces at all: not where a piece would be laid
    // out otherwise than within the whole text. Control characters and line separators,
    // which are drawn whole by drawText; explicit controls nested deeper than a few
    // dozen; and in a text with right-to-left characters, paragraph and segment
    // separators, which reset the levels around them. Nor where the text's direction
    // allows no cut for kilobytes: a piece that long would cost at every draw what the
    // whole text costs once in each size.
    bool is_usable() const { return m_usable; }
    // Whether the text reads from right to left: its first strong character is.
    bool is_right_to_left() const { return m_right_to_left; }
    // Whether the text holds characters that the bidirectional order moves, or explicit
    // controls that set levels.
    bool has_levels() const { return m_has_levels; }
    // Whether the bidirectional order allows a cut before the character at byte `at`.
    bool allows_cut_before(int at, char32_t character) const;

private:
    void find_bracket_pairs(std::string_view text);

    bool m_usable = true;
    bool m_right_to_left = false;
    bool m_has_levels = false;
    // The byte after the first strong character (the text's end when there is none).
    int m_first_strong_end = 0;
    // A stretch from an explicit control to the first character after the controls
    // that are open and that close there (its byte `to`, or the text's end), and
    // whether an embedding held characters within it.
    struct Controls {
        int from;
        int to;
        bool splits;
    };
    std::vector<Controls> m_controls;
    // Stretches (opening bracket, closing bracket) of the pairs and (from, to) of the
    // controls, merged where they overlap, in order; no cut falls after the first and
    // up to the second.
    std::vector<std::pair<int, int>> m_uncut;
};

// A long text (UTF-8) as every font lays it out: its bytes, where it may be cut and the
// ends of its pieces, found as far as asked for. Each zoom step makes a new font, so the
// fonts that draw one text share it. Safe for several threads.
class CutText {
public:
    CutText(std::string_view text, size_t hash);
    CutText(const CutText&) = delete;
    CutText& operator=(const CutText&) = delete;

    bool is_text(std::string_view text, size_t hash) const
    {
        return hash == m_hash && text == m_text;
    }
    std::string_view text() const { return m_text; }
    const TextCuts& cuts() const { return m_cuts; }
    // Where the piece of that number ends; the text's end past the last piece.
    int piece_end(size_t piece);
    // How many pieces the text has, every one found.
    size_t piece_count();

private:
    // Finds pieces up to the one of that number; under m_lock.
    void find_up_to(size_t piece);

    std::string m_text;
    size_t m_hash;
    TextCuts m_cuts;
    std::mutex m_lock;
    // The ends of the pieces found so far, in order.
    std::vector<int> m_ends;
    bool m_all_found = false;
};

// The text, as the fonts that drew it lately share it, or made afresh.
std::shared_ptr<CutText> cut_text(std::string_view text, size_t hash);

// A long text's pieces in one font, measured as far as asked for. Safe for several
// threads.
class TextPieces {
public:
    TextPieces(std::shared_ptr<CutText> text, SoftHyphens soft_hyphens);
    TextPieces(const TextPieces&) = delete;
    TextPieces& operator=(const TextPieces&) = delete;

    bool is_usable() const { return m_text->cuts().is_usable(); }
    // Whether the text reads from right to left: its first piece lies at its right end.
    bool is_right_to_left() const { return m_text->cuts().is_right_to_left(); }
    bool is_text(std::string_view text, size_t hash) const { return m_text->is_text(text, hash); }
    std::string_view text() const { return m_text->text(); }
    // The piece's text as handed to Qt to lay out.
    QString piece_text(const TextPiece& piece) const;

    // The pieces that reach into [from, to) pixels from the text's reading start, in
    // reading order; pieces are measured up to `to` first.
    void pieces_between(const QFont& font, double from, double to, std::vector<TextPiece>& out);
    // The same counted from the text's end, back to front: each piece's `start` is how far
    // its end lies from the text's end. Pieces are measured from the end up to `to`, so
    // that a text read from right to left is measured from its left end.
    void pieces_from_end_between(const QFont& font, double from, double to,
                                 std::vector<TextPiece>& out);
    // The advance of the whole text, every piece measured.
    double advance(const QFont& font);

private:
    // Measures the piece after the last measured one from the start, or the one before
    // the last measured one from the end; under m_lock.
    void measure_next(const QFont& font);
    void measure_previous(const QFont& font);
    double measure(const QFont& font, int begin, int end) const;

    const std::shared_ptr<CutText> m_text;
    SoftHyphens m_soft_hyphens;
    std::mutex m_lock;
    // The pieces measured from the start, in order, and from the end, back to front.
    std::vector<TextPiece> m_measured;
    bool m_complete = false;
    std::vector<TextPiece> m_measured_from_end;
    bool m_complete_from_end = false;
};

// Where the piece that starts at byte `begin` of the text ends: after at most
// kPieceCharacters characters, at the last place before there that shaping cannot reach
// across and the cuts allow: after a space, else where one script gives way to another,
// else between two characters that no mark, joiner or cursive joining binds. Where the
// cuts allow none so early, at the first place after that they allow. The text's end
// when it comes first.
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
