// Long texts laid out piece by piece. Qt lays a text out whole, and the cost of that
// grows faster than the text where it changes script often (a text of 64 KB took
// seconds); a long text is also mostly off the surface. So a long text is cut where
// shaping does not reach across, each piece is measured on its own and placed at the sum
// of the advances before it (where laying out the whole text puts its glyphs), and only
// the pieces that can reach the surface are shaped and drawn. Pieces are measured as far
// as a caller needs them: a text drawn from its left end is measured up to the surface's
// far edge.
#ifndef PLATFORM_GDI_GDI_TEXT_PIECES_H
#define PLATFORM_GDI_GDI_TEXT_PIECES_H

#include <QtCore/QString>
#include <QtGui/QFont>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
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
// than the whole text. Hidden, they change nothing else.
QString text_for_qt(std::string_view text, SoftHyphens soft_hyphens);

// One piece: bytes [begin, end) of the text, its start `start` pixels along the baseline
// from the text's start, `advance` pixels long. Both are sums of Qt's advances, which are
// whole 64ths of a pixel, so they add up exactly.
struct TextPiece {
    int begin = 0;
    int end = 0;
    double start = 0.0;
    double advance = 0.0;
};

// A long text (UTF-8) and its pieces in one font, measured as far as asked for. Safe for
// several threads.
class TextPieces {
public:
    TextPieces(std::string_view text, size_t hash, SoftHyphens soft_hyphens);
    TextPieces(const TextPieces&) = delete;
    TextPieces& operator=(const TextPieces&) = delete;

    // Whether the text may be laid out in pieces: not where pieces would be laid out
    // otherwise than the whole is. Control characters and line separators, which are
    // drawn whole by drawText; right-to-left characters and bidirectional controls,
    // which the whole text's bidirectional order moves across pieces; and U+009C, where
    // Qt ends a text of several variants.
    bool is_usable() const { return m_usable; }
    bool is_text(std::string_view text, size_t hash) const
    {
        return hash == m_hash && text == m_text;
    }
    std::string_view text() const { return m_text; }
    // The piece's text as handed to Qt to lay out.
    QString piece_text(const TextPiece& piece) const;

    // The pieces that reach into [from, to) pixels along the baseline, in order; pieces
    // are measured up to `to` first.
    void pieces_between(const QFont& font, double from, double to, std::vector<TextPiece>& out);
    // The advance of the whole text, every piece measured.
    double advance(const QFont& font);

private:
    // Measures the piece after the last measured one; under m_lock.
    void measure_next(const QFont& font);

    std::string m_text;
    size_t m_hash;
    SoftHyphens m_soft_hyphens;
    bool m_usable;
    std::mutex m_lock;
    std::vector<TextPiece> m_measured;
    bool m_complete = false;
};

// Where the piece that starts at byte `begin` of the text ends: after at most
// kPieceCharacters characters, at the last place before there that shaping cannot reach
// across: after a space, else where one script gives way to another, else between two
// characters that no mark or joiner binds. The text's end when it comes first.
int text_piece_end(std::string_view text, int begin);

// Characters at most in one piece.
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
