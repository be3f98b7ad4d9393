// Long texts cut into pieces that neither shaping nor the bidirectional order reaches
// across, and measured piece by piece as far as a caller needs them.

#include "gdi/gdi_text_pieces.h"

#include "platform/internal/text_pieces.h"

#include <QtCore/QChar>
#include <QtCore/QString>
#include <QtGui/QFontMetricsF>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <iterator>
#include <limits>

namespace platform::gdi {

std::atomic<uint64_t> g_text_bytes_laid_out{0};
std::atomic<bool> g_text_in_pieces{true};

namespace {

constexpr char32_t kSoftHyphen = 0x00AD;
constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;
// Qt's metrics end a text at this character (U+009C STRING TERMINATOR), taken for the
// separator of a text's length variants; its layout and drawText do not.
constexpr char16_t kVariantSeparator = 0x009C;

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

// Whether the character is laid out the same in a piece as in the whole text, wherever
// the cuts fall.
bool lays_out_alone(char32_t character)
{
    return character >= 0x20 && character != 0x7F && character != 0x2028 && character != 0x2029;
}

// Deeper nests of embeddings, overrides and isolates than this are laid out whole: the
// bidirectional algorithm drops what nests deeper than 125 levels.
constexpr size_t kMostOpenControls = 60;

// Where a text with levels allows no cut for longer than this, its pieces would be laid
// out at every draw at about the cost of laying the whole text out once, which a text
// laid out whole pays only in a new size: it is laid out whole.
constexpr int kMostUncutBytes = 8192;

// The longest stretch of a text between strong characters of one direction, its start
// and its end included.
class StrongGaps {
public:
    void strong(size_t at, size_t end)
    {
        m_longest = std::max(m_longest, at - m_last_end);
        m_last_end = end;
    }
    size_t longest(size_t size) const { return std::max(m_longest, size - m_last_end); }

private:
    size_t m_longest = 0;
    size_t m_last_end = 0;
};

bool is_ascii_letter(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// Whether the closing bracket closes an opening one whose mirror is `closing_of_opening`,
// by the bidirectional algorithm's rule: U+2329 and U+3008, and their closing brackets,
// count as one.
bool closes(char32_t closing_of_opening, char32_t closing)
{
    const auto canonical = [](char32_t bracket) -> char32_t {
        return bracket == 0x232A ? 0x3009 : bracket;
    };
    return canonical(closing_of_opening) == canonical(closing);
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

// Whether cursive joining binds the two characters (the first being the last before the
// second that joining does not pass through): the first joins the one after it and the
// second the one before it, so that each takes its joined form.
bool joins(char32_t before, char32_t after)
{
    const QChar::JoiningType first = QChar::joiningType(before);
    const QChar::JoiningType second = QChar::joiningType(after);
    return (first == QChar::Joining_Dual || first == QChar::Joining_Left ||
            first == QChar::Joining_Causing) &&
           (second == QChar::Joining_Dual || second == QChar::Joining_Right ||
            second == QChar::Joining_Causing);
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

double text_advance(const QFont& font, const QString& text)
{
    if (!text.contains(QChar(kVariantSeparator)))
        return QFontMetricsF(font).horizontalAdvance(text);
    // The advance of its glyphs, as horizontalAdvance sums them; a line separator, which
    // drawText draws on one line with the rest, ends a line of the layout.
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    double advance = 0.0;
    for (int line = 0; line < layout.lineCount(); ++line)
        advance += layout.lineAt(line).horizontalAdvance();
    return advance;
}

TextCuts::TextCuts(std::string_view text) : m_first_strong_end(static_cast<int>(text.size()))
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    bool found_strong = false;
    bool has_separators = false;
    // The longest stretches of bytes without a strong character of either direction where
    // a cut may fall: a text with levels is cut only before one of its own.
    StrongGaps left_to_right;
    StrongGaps right_to_left;
    // The explicit embeddings, overrides and isolates open (true for an isolate), and how
    // many of them are isolates: the text's direction is that of its first strong
    // character outside every isolate.
    std::vector<bool> open;
    size_t open_isolates = 0;
    // Where the stretch began that no cut falls in: from an explicit control, while any
    // is open, to the first character after the last that is not one (nor a character
    // that the order leaves out), where the levels on either side of a cut would differ.
    int uncut_from = -1;
    // Whether a character was ordered within the stretch at an embedding's level: the
    // characters on either side belong to two runs of the order, which pair no brackets.
    bool splits = false;
    const auto strong = [&](size_t at, size_t end, bool is_right_to_left, bool may_cut) {
        if (may_cut)
            (is_right_to_left ? right_to_left : left_to_right).strong(at, end);
        if (found_strong || open_isolates > 0)
            return;
        found_strong = true;
        m_first_strong_end = static_cast<int>(end);
        m_right_to_left = is_right_to_left;
    };
    // A character the order does not leave out, at byte `at`.
    const auto ordered = [&](size_t at) {
        if (uncut_from < 0)
            return;
        if (open.empty()) {
            m_controls.push_back(Controls{uncut_from, static_cast<int>(at), splits});
            uncut_from = -1;
            splits = false;
        } else if (!open.front()) {
            splits = true;
        }
    };
    for (size_t at = 0; at < text.size();) {
        // ASCII outside the controls is laid out alone, and its letters read from left to
        // right: most texts are mostly that.
        if (bytes[at] >= 0x20 && bytes[at] < 0x7F) {
            const bool may_cut = uncut_from < 0;
            if (!may_cut)
                ordered(at);
            if (is_ascii_letter(bytes[at]))
                strong(at, at + 1, false, may_cut);
            ++at;
            continue;
        }
        char32_t character = 0xFFFD;
        const int length = decode_piece_character(bytes + at, text.size() - at, character);
        const size_t end = at + static_cast<size_t>(std::max(length, 1));
        if (length <= 0) {
            ordered(at);
            at = end;
            continue;
        }
        if (!lays_out_alone(character)) {
            m_usable = false;
            return;
        }
        const QChar::Direction direction = QChar::direction(character);
        const bool may_cut = uncut_from < 0;
        switch (direction) {
        case QChar::DirLRE:
        case QChar::DirRLE:
        case QChar::DirLRO:
        case QChar::DirRLO:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI: {
            if (open.size() == kMostOpenControls) {
                m_usable = false;
                return;
            }
            const bool isolate = direction == QChar::DirLRI || direction == QChar::DirRLI ||
                                 direction == QChar::DirFSI;
            // An isolate's initiator is ordered with the characters around it.
            if (isolate)
                ordered(at);
            open.push_back(isolate);
            open_isolates += isolate ? 1 : 0;
            m_has_levels = true;
            if (uncut_from < 0)
                uncut_from = static_cast<int>(at);
            break;
        }
        case QChar::DirPDF:
            // It closes the last embedding or override, unless an isolate was opened
            // after; else it is left out, as though it were not there.
            if (!open.empty() && !open.back()) {
                open.pop_back();
                if (uncut_from < 0)
                    uncut_from = static_cast<int>(at);
            }
            break;
        case QChar::DirPDI:
            // It closes the last isolate and what was opened within; one that closes
            // nothing is ordered like any other neutral character.
            if (open_isolates > 0) {
                while (!open.back())
                    open.pop_back();
                open.pop_back();
                --open_isolates;
                if (uncut_from < 0)
                    uncut_from = static_cast<int>(at);
            }
            ordered(at);
            break;
        case QChar::DirBN:
            break;
        default:
            ordered(at);
            break;
        }
        switch (direction) {
        case QChar::DirL:
            strong(at, end, false, may_cut);
            break;
        case QChar::DirR:
        case QChar::DirAL:
            m_has_levels = true;
            strong(at, end, true, may_cut);
            break;
        case QChar::DirAN:
            m_has_levels = true;
            break;
        case QChar::DirB:
        case QChar::DirS:
            has_separators = true;
            break;
        default:
            break;
        }
        at = end;
    }
    if (uncut_from >= 0)
        m_controls.push_back(Controls{uncut_from, static_cast<int>(text.size()), true});
    if (!m_has_levels)
        return;
    const StrongGaps& own = m_right_to_left ? right_to_left : left_to_right;
    if (has_separators || own.longest(text.size()) > kMostUncutBytes) {
        m_usable = false;
        return;
    }
    find_bracket_pairs(text);
    for (const std::pair<int, int>& pair : m_uncut) {
        if (pair.second - pair.first > kMostUncutBytes) {
            m_usable = false;
            return;
        }
    }
}

// The pairs of brackets as the bidirectional algorithm finds them: an opening bracket
// pairs with the nearest closing one that mirrors it, and brackets opened after it and
// not closed then pair with nothing. Past 63 brackets open at once the algorithm looks
// for no more pairs; the text is then cut nowhere from the first of them on. Only
// brackets outside the explicit controls are paired, where cuts may fall: those within
// belong to other runs of the order, and an embedding that holds characters ends the run
// (an isolate does not).
void TextCuts::find_bracket_pairs(std::string_view text)
{
    constexpr size_t kMostOpen = 63;
    struct Open {
        char32_t closing;
        int at;
    };
    std::vector<Open> open;
    auto controls = m_controls.begin();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size();) {
        if (controls != m_controls.end() && static_cast<int>(at) >= controls->from) {
            if (controls->splits)
                open.clear();
            at = static_cast<size_t>(controls->to);
            ++controls;
            continue;
        }
        char32_t character = 0xFFFD;
        const int length = decode_piece_character(bytes + at, text.size() - at, character);
        const auto here = static_cast<int>(at);
        at += static_cast<size_t>(std::max(length, 1));
        if (length <= 0 || QChar::direction(character) != QChar::DirON ||
            !QChar::hasMirrored(character))
            continue;
        const QChar::Category category = QChar::category(character);
        if (category == QChar::Punctuation_Open) {
            if (open.size() == kMostOpen) {
                m_uncut.emplace_back(open.front().at, static_cast<int>(text.size()));
                break;
            }
            open.push_back(Open{QChar::mirroredChar(character), here});
        } else if (category == QChar::Punctuation_Close) {
            for (size_t i = open.size(); i-- > 0;) {
                if (closes(open[i].closing, character)) {
                    m_uncut.emplace_back(open[i].at, here);
                    open.resize(i);
                    break;
                }
            }
        }
    }
    for (const Controls& stretch : m_controls)
        m_uncut.emplace_back(stretch.from, stretch.to);
    // In order of their starts, a stretch within or across the one before joins it.
    std::sort(m_uncut.begin(), m_uncut.end());
    std::vector<std::pair<int, int>> merged;
    for (const std::pair<int, int>& pair : m_uncut) {
        if (!merged.empty() && pair.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, pair.second);
        else
            merged.push_back(pair);
    }
    m_uncut = std::move(merged);
}

bool TextCuts::allows_cut_before(int at, char32_t character) const
{
    if (!m_has_levels)
        return true;
    // The first piece holds the text's first strong character, so that it reads in the
    // text's direction; every other starts with a strong character of that direction.
    if (at < m_first_strong_end)
        return false;
    const QChar::Direction direction = QChar::direction(character);
    const bool is_own = m_right_to_left ? direction == QChar::DirR || direction == QChar::DirAL
                                        : direction == QChar::DirL;
    if (!is_own)
        return false;
    // The last stretch that starts before the cut has ended before it.
    const auto after =
        std::partition_point(m_uncut.begin(), m_uncut.end(),
                             [at](const std::pair<int, int>& pair) { return pair.first < at; });
    return after == m_uncut.begin() || std::prev(after)->second < at;
}

int text_piece_end(std::string_view text, int begin, const TextCuts& cuts)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const auto size = static_cast<int>(text.size());
    // The last place of each kind seen so far; 0 for none (a piece is never empty).
    int after_space = 0;
    int script_change = 0;
    int between_clusters = 0;
    char32_t previous = 0;
    bool previous_is_whole = false;
    // The last character before `at` that cursive joining does not pass through.
    char32_t joining_before = 0;
    int at = begin;
    for (int characters = 0; at < size; ++characters) {
        char32_t character = 0xFFFD;
        const int length =
            decode_piece_character(bytes + at, static_cast<size_t>(size - at), character);
        const bool is_whole = length > 0;
        if (at > begin && previous_is_whole && is_whole && starts_cluster(character) &&
            !binds_next(previous) && !joins(joining_before, character) &&
            cuts.allows_cut_before(at, character)) {
            // Beyond the piece's length, at the first place there is.
            if (characters > kPieceCharacters)
                return at;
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
        // A run of marks or broken bytes that long has no better place than here; where
        // the bidirectional order allows no place, the piece goes on to the next it does.
        if (characters == kPieceCharacters && (between_clusters > 0 || !cuts.has_levels()))
            break;
        previous = character;
        previous_is_whole = is_whole;
        if (!is_whole || QChar::joiningType(character) != QChar::Joining_Transparent)
            joining_before = character;
        at += std::max(length, 1);
    }
    if (at >= size)
        return size;
    if (after_space > 0)
        return after_space;
    if (script_change > 0)
        return script_change;
    return between_clusters > 0 ? between_clusters : at;
}

CutText::CutText(std::string_view text, size_t hash) : m_text(text), m_hash(hash), m_cuts(text)
{
}

void CutText::find_up_to(size_t piece)
{
    while (m_ends.size() <= piece && !m_all_found) {
        const int begin = m_ends.empty() ? 0 : m_ends.back();
        m_ends.push_back(text_piece_end(m_text, begin, m_cuts));
        m_all_found = m_ends.back() >= static_cast<int>(m_text.size());
    }
}

int CutText::piece_end(size_t piece)
{
    const std::lock_guard guard(m_lock);
    find_up_to(piece);
    return piece < m_ends.size() ? m_ends[piece] : static_cast<int>(m_text.size());
}

size_t CutText::piece_count()
{
    const std::lock_guard guard(m_lock);
    find_up_to(std::numeric_limits<size_t>::max());
    return m_ends.size();
}

namespace {

// The texts drawn last, whichever font drew them: a view shows a few long texts, and
// each zoom step draws them in a new font.
struct CutTexts {
    static constexpr size_t kKept = 8;
    std::mutex lock;
    uint64_t clock = 0;
    struct Kept {
        std::shared_ptr<CutText> text;
        uint64_t used = 0;
    };
    Kept kept[kKept];
};

// Made on first use and kept for the life of the process, like the font cache.
CutTexts& cut_texts()
{
    static CutTexts* texts = new CutTexts;
    return *texts;
}

}

std::shared_ptr<CutText> cut_text(std::string_view text, size_t hash)
{
    CutTexts& texts = cut_texts();
    {
        const std::lock_guard guard(texts.lock);
        for (CutTexts::Kept& kept : texts.kept) {
            if (kept.text != nullptr && kept.text->is_text(text, hash)) {
                kept.used = ++texts.clock;
                return kept.text;
            }
        }
    }
    auto made = std::make_shared<CutText>(text, hash);
    const std::lock_guard guard(texts.lock);
    CutTexts::Kept* oldest = &texts.kept[0];
    for (CutTexts::Kept& kept : texts.kept) {
        if (kept.used < oldest->used)
            oldest = &kept;
    }
    oldest->text = made;
    oldest->used = ++texts.clock;
    return made;
}

TextPieces::TextPieces(std::shared_ptr<CutText> text, SoftHyphens soft_hyphens)
    : m_text(std::move(text)), m_soft_hyphens(soft_hyphens)
{
}

QString TextPieces::piece_text(const TextPiece& piece) const
{
    return text_for_qt(m_text->text().substr(static_cast<size_t>(piece.begin),
                                             static_cast<size_t>(piece.end - piece.begin)),
                       m_soft_hyphens);
}

double TextPieces::measure(const QFont& font, int begin, int end) const
{
    count_laid_out(end - begin);
    return text_advance(font, piece_text(TextPiece{begin, end, 0.0, 0.0}));
}

void TextPieces::measure_next(const QFont& font)
{
    const int begin = m_measured.empty() ? 0 : m_measured.back().end;
    const auto size = static_cast<int>(m_text->text().size());
    if (begin >= size) {
        m_complete = true;
        return;
    }
    const size_t index = m_measured.size();
    const int end = m_text->piece_end(index);
    TextPiece piece{begin, end, 0.0, 0.0};
    piece.start = m_measured.empty() ? 0.0 : m_measured.back().start + m_measured.back().advance;
    // A piece measured from the end is not measured again: those were all found.
    const size_t from_end = m_measured_from_end.empty() ? 0 : m_text->piece_count() - 1 - index;
    piece.advance = from_end < m_measured_from_end.size() ? m_measured_from_end[from_end].advance
                                                          : measure(font, begin, end);
    m_measured.push_back(piece);
    m_complete = end >= size;
}

void TextPieces::measure_previous(const QFont& font)
{
    // Every piece is found first: the cuts follow from the text's start.
    const size_t count = m_text->piece_count();
    if (m_measured_from_end.size() >= count) {
        m_complete_from_end = true;
        return;
    }
    const size_t piece = count - 1 - m_measured_from_end.size();
    TextPiece measured{piece == 0 ? 0 : m_text->piece_end(piece - 1), m_text->piece_end(piece), 0.0,
                       0.0};
    // A piece measured from the start is not measured again.
    measured.advance = piece < m_measured.size() ? m_measured[piece].advance
                                                 : measure(font, measured.begin, measured.end);
    if (!m_measured_from_end.empty())
        measured.start = m_measured_from_end.back().start + m_measured_from_end.back().advance;
    m_measured_from_end.push_back(measured);
    m_complete_from_end = piece == 0;
}

namespace {

// The measured pieces that reach into [from, to), in their order, which is that of their
// starts.
void reaching(const std::vector<TextPiece>& measured, double from, double to,
              std::vector<TextPiece>& out)
{
    auto piece = std::partition_point(measured.begin(), measured.end(), [from](const TextPiece& p) {
        return p.start + p.advance <= from;
    });
    for (; piece != measured.end() && piece->start < to; ++piece)
        out.push_back(*piece);
}

bool reaches(const std::vector<TextPiece>& measured, double to)
{
    return !measured.empty() && measured.back().start + measured.back().advance > to;
}

}

void TextPieces::pieces_between(const QFont& font, double from, double to,
                                std::vector<TextPiece>& out)
{
    out.clear();
    const std::lock_guard guard(m_lock);
    while (!m_complete && !reaches(m_measured, to))
        measure_next(font);
    reaching(m_measured, from, to, out);
}

void TextPieces::pieces_from_end_between(const QFont& font, double from, double to,
                                         std::vector<TextPiece>& out)
{
    out.clear();
    const std::lock_guard guard(m_lock);
    while (!m_complete_from_end && !reaches(m_measured_from_end, to))
        measure_previous(font);
    reaching(m_measured_from_end, from, to, out);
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
