// Long texts cut into pieces that shaping does not reach across, and measured piece by
// piece as far as a caller needs them.

#include "gdi/gdi_text_pieces.h"

#include "platform/internal/text_pieces.h"

#include <QtCore/QChar>
#include <QtCore/QString>
#include <QtGui/QFontMetricsF>

#include <algorithm>

namespace platform::gdi {

std::atomic<uint64_t> g_text_bytes_laid_out{0};
std::atomic<bool> g_text_in_pieces{true};

namespace {

constexpr char32_t kSoftHyphen = 0x00AD;
constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;
// Qt ends a text at this character when it holds several variants of the text.
constexpr char32_t kVariantSeparator = 0x009C;

// The character at the start of bytes (at least one), and its length in bytes; 0 for
// bytes that are no well-formed UTF-8 sequence (which QString::fromUtf8 replaces).
int decode_piece_character(const unsigned char* bytes, size_t remaining, char32_t& character)
{
    const unsigned char lead = bytes[0];
    if (lead < 0x80) {
        character = lead;
        return 1;
    }
    int length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        least = 0x10000;
    } else {
        return 0;
    }
    if (remaining < static_cast<size_t>(length))
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0u) != 0x80u)
            return 0;
        value = (value << 6) | (bytes[i] & 0x3Fu);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    character = value;
    return length;
}

// Whether the character is laid out the same in a piece as in the whole text.
bool lays_out_alone(char32_t character)
{
    if (character < 0x20 || character == 0x7F || character == 0x2028 || character == 0x2029 ||
        character == kVariantSeparator)
        return false;
    switch (QChar::direction(character)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirPDF:
    case QChar::DirRLI:
    case QChar::DirLRI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return false;
    default:
        return true;
    }
}

bool is_usable_in_pieces(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size();) {
        // ASCII outside the controls is laid out alone: most texts are mostly that.
        if (bytes[at] >= 0x20 && bytes[at] < 0x7F) {
            ++at;
            continue;
        }
        char32_t character = 0xFFFD;
        const int length = decode_piece_character(bytes + at, text.size() - at, character);
        if (length > 0 && !lays_out_alone(character))
            return false;
        at += static_cast<size_t>(std::max(length, 1));
    }
    return true;
}

// Whether the character begins a cluster of its own: no mark, joiner or vowel or final of
// a Hangul syllable attaches it to the character before.
bool starts_cluster(char32_t character)
{
    if (character == kZeroWidthJoiner || character == kZeroWidthNonJoiner)
        return false;
    if ((character >= 0x1160 && character <= 0x11FF) ||
        (character >= 0xD7B0 && character <= 0xD7FF))
        return false;
    // Skin tone modifiers join the emoji before them.
    if (character >= 0x1F3FB && character <= 0x1F3FF)
        return false;
    switch (QChar::category(character)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return false;
    default:
        return true;
    }
}

// Whether the character binds the one after it: a joiner, a virama (which joins two
// consonants of an Indic script into one), or a leading Hangul consonant.
bool binds_next(char32_t character)
{
    constexpr int kViramaClass = 9;
    return character == kZeroWidthJoiner || character == kZeroWidthNonJoiner ||
           QChar::combiningClass(character) == kViramaClass ||
           (character >= 0x1100 && character <= 0x115F) ||
           (character >= 0xA960 && character <= 0xA97F);
}

bool has_script_of_its_own(QChar::Script script)
{
    return script != QChar::Script_Common && script != QChar::Script_Inherited &&
           script != QChar::Script_Unknown;
}

}

QString text_for_qt(std::string_view text, SoftHyphens soft_hyphens)
{
    if (text.empty())
        return {};
    QString qt = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (soft_hyphens == SoftHyphens::Hidden && qt.contains(QChar(kSoftHyphen)))
        qt.remove(QChar(kSoftHyphen));
    return qt;
}

int text_piece_end(std::string_view text, int begin)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const auto size = static_cast<int>(text.size());
    // The last place of each kind seen so far; 0 for none (a piece is never empty).
    int after_space = 0;
    int script_change = 0;
    int between_clusters = 0;
    char32_t previous = 0;
    bool previous_is_whole = false;
    int at = begin;
    for (int characters = 0; at < size; ++characters) {
        char32_t character = 0xFFFD;
        const int length =
            decode_piece_character(bytes + at, static_cast<size_t>(size - at), character);
        const bool is_whole = length > 0;
        if (at > begin && previous_is_whole && is_whole && starts_cluster(character) &&
            !binds_next(previous)) {
            between_clusters = at;
            if (QChar::category(previous) == QChar::Separator_Space) {
                after_space = at;
            } else {
                const QChar::Script before = QChar::script(previous);
                const QChar::Script after = QChar::script(character);
                if (before != after && has_script_of_its_own(before) &&
                    has_script_of_its_own(after))
                    script_change = at;
            }
        }
        if (characters == kPieceCharacters)
            break;
        previous = character;
        previous_is_whole = is_whole;
        at += std::max(length, 1);
    }
    if (at >= size)
        return size;
    if (after_space > 0)
        return after_space;
    if (script_change > 0)
        return script_change;
    // A run of marks or broken bytes that long has no better place.
    return between_clusters > 0 ? between_clusters : at;
}

TextPieces::TextPieces(std::string_view text, size_t hash, SoftHyphens soft_hyphens)
    : m_text(text), m_hash(hash), m_soft_hyphens(soft_hyphens), m_usable(is_usable_in_pieces(text))
{
}

QString TextPieces::piece_text(const TextPiece& piece) const
{
    return text_for_qt(
        std::string_view(m_text).substr(static_cast<size_t>(piece.begin),
                                        static_cast<size_t>(piece.end - piece.begin)),
        m_soft_hyphens);
}

void TextPieces::measure_next(const QFont& font)
{
    const int begin = m_measured.empty() ? 0 : m_measured.back().end;
    const auto size = static_cast<int>(m_text.size());
    if (begin >= size) {
        m_complete = true;
        return;
    }
    const int end = text_piece_end(m_text, begin);
    count_laid_out(end - begin);
    TextPiece piece{begin, end, 0.0, 0.0};
    piece.start = m_measured.empty() ? 0.0 : m_measured.back().start + m_measured.back().advance;
    piece.advance = QFontMetricsF(font).horizontalAdvance(piece_text(piece));
    m_measured.push_back(piece);
    m_complete = end >= size;
}

void TextPieces::pieces_between(const QFont& font, double from, double to,
                                std::vector<TextPiece>& out)
{
    out.clear();
    const std::lock_guard guard(m_lock);
    while (!m_complete &&
           (m_measured.empty() || m_measured.back().start + m_measured.back().advance <= to))
        measure_next(font);
    // Pieces are in order along the baseline: the first that ends beyond `from`, then on
    // to the first that starts at `to` or beyond.
    auto piece = std::partition_point(
        m_measured.begin(), m_measured.end(),
        [from](const TextPiece& measured) { return measured.start + measured.advance <= from; });
    for (; piece != m_measured.end() && piece->start < to; ++piece)
        out.push_back(*piece);
}

double TextPieces::advance(const QFont& font)
{
    const std::lock_guard guard(m_lock);
    while (!m_complete)
        measure_next(font);
    return m_measured.empty() ? 0.0 : m_measured.back().start + m_measured.back().advance;
}

}

uint64_t platform::test::TextBytesLaidOut() noexcept
{
    return gdi::g_text_bytes_laid_out.load(std::memory_order_relaxed);
}

void platform::test::LayOutLongTextsInPieces(bool in_pieces) noexcept
{
    gdi::g_text_in_pieces.store(in_pieces, std::memory_order_relaxed);
}
