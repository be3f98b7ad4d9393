// Long texts cut into pieces that shaping does not reach across, each laid out with the
// bidirectional levels of the whole text, and measured piece by piece from the text's left
// end as far as a caller needs them.

#include "gdi/gdi_text_pieces.h"

#include "gdi/gdi_text_levels.h"
#include "platform/internal/text_pieces.h"

#include <QtCore/QChar>
#include <QtCore/QString>
#include <QtGui/QFontMetricsF>
#include <QtGui/QTextLayout>
#include <QtGui/QTextOption>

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

// Where a text with levels allows no cut for longer than this, its pieces would be laid
// out at every draw at about the cost of laying the whole text out once, which a text
// laid out whole pays only in a new size: it is laid out whole.
constexpr int kMostUncutBytes = 8192;

// Levels that a piece may hold above its lowest: it is laid out in a paragraph of the
// other direction, its lowest level one above that, and explicit levels end at 125.
constexpr int kMostPieceDepth = kMostEmbeddingLevel - 2;

// The controls that give a piece's characters their levels, and the marks and PDI that
// keep the places of what the piece leaves out.
constexpr char16_t kLeftToRightOverride = 0x202D;
constexpr char16_t kRightToLeftOverride = 0x202E;
constexpr char16_t kPopDirectionalFormatting = 0x202C;
constexpr char16_t kLeftToRightMark = 0x200E;
constexpr char16_t kRightToLeftMark = 0x200F;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

// The embedding and override controls, which a piece leaves out: it has its own.
bool is_embedding_control(QChar::Direction direction)
{
    switch (direction) {
    case QChar::DirLRE:
    case QChar::DirRLE:
    case QChar::DirLRO:
    case QChar::DirRLO:
    case QChar::DirPDF:
        return true;
    default:
        return false;
    }
}

bool is_isolate_control(QChar::Direction direction)
{
    return direction == QChar::DirLRI || direction == QChar::DirRLI || direction == QChar::DirFSI ||
           direction == QChar::DirPDI;
}

// What shaping and Qt's scripts make of a character, as where a text is cut asks.
struct CharacterTraits {
    // It begins a cluster of its own: no mark, joiner or vowel or final of a Hangul
    // syllable attaches it to the character before.
    bool starts_cluster;
    // It binds the one after it: a joiner, a virama (which joins two consonants of an
    // Indic script into one), or a leading Hangul consonant.
    bool binds_next;
    bool is_space;
    QChar::JoiningType joining;
    QChar::Script script;
};

CharacterTraits traits_of(char32_t character)
{
    // ASCII first: most long texts are mostly that, and each of their characters is looked
    // at once for every text.
    if (character < 0x80) {
        const bool is_letter =
            (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z');
        return CharacterTraits{true, false, character == ' ', QChar::Joining_None,
                               is_letter ? QChar::Script_Latin : QChar::Script_Common};
    }
    constexpr int kViramaClass = 9;
    const QChar::Category category = QChar::category(character);
    const bool is_mark = category == QChar::Mark_NonSpacing ||
                         category == QChar::Mark_SpacingCombining ||
                         category == QChar::Mark_Enclosing;
    const bool is_joiner = character == kZeroWidthJoiner || character == kZeroWidthNonJoiner;
    CharacterTraits traits;
    // Vowels and finals of Hangul syllables and skin tone modifiers (which join the emoji
    // before them) belong to the cluster before.
    traits.starts_cluster = !is_joiner && !is_mark &&
                            !(character >= 0x1160 && character <= 0x11FF) &&
                            !(character >= 0xD7B0 && character <= 0xD7FF) &&
                            !(character >= 0x1F3FB && character <= 0x1F3FF);
    traits.binds_next = is_joiner || QChar::combiningClass(character) == kViramaClass ||
                        (character >= 0x1100 && character <= 0x115F) ||
                        (character >= 0xA960 && character <= 0xA97F);
    traits.is_space = category == QChar::Separator_Space;
    traits.joining = QChar::joiningType(character);
    traits.script = QChar::script(character);
    return traits;
}

// Whether cursive joining binds two characters (the first being the last before the
// second that joining does not pass through): the first joins the one after it and the
// second the one before it, so that each takes its joined form.
bool joins(QChar::JoiningType first, QChar::JoiningType second)
{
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

double text_advance(const QFont& font, const QString& text, Qt::LayoutDirection direction)
{
    QTextOption option;
    option.setTextDirection(direction);
    if (!text.contains(QChar(kVariantSeparator)))
        return QFontMetricsF(font).horizontalAdvance(text, option);
    // The advance of its glyphs, as horizontalAdvance sums them; a line separator, which
    // drawText draws on one line with the rest, ends a line of the layout.
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    double advance = 0.0;
    for (int line = 0; line < layout.lineCount(); ++line)
        advance += layout.lineAt(line).horizontalAdvance();
    return advance;
}

Qt::LayoutDirection piece_direction(const TextPiece& piece)
{
    if (piece.level < 0)
        return Qt::LayoutDirectionAuto;
    // The other direction than the piece's lowest level: the override around the piece
    // then opens one level above the paragraph's.
    return (piece.level & 1) != 0 ? Qt::LeftToRight : Qt::RightToLeft;
}

TextCuts::TextCuts(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size();) {
        // ASCII is laid out alone and has no levels: most texts are mostly that.
        if (bytes[at] >= 0x20 && bytes[at] < 0x7F) {
            ++at;
            continue;
        }
        char32_t character = 0xFFFD;
        const int length = decode_piece_character(bytes + at, text.size() - at, character);
        if (length <= 0) {
            ++at;
            continue;
        }
        if (!lays_out_alone(character)) {
            m_usable = false;
            return;
        }
        switch (QChar::direction(character)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirLRE:
        case QChar::DirRLE:
        case QChar::DirLRO:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            m_has_levels = true;
            break;
        default:
            break;
        }
        at += static_cast<size_t>(length);
    }
    if (m_has_levels) {
        resolve_levels(text);
        find_uncut(text);
    }
}

void TextCuts::find_uncut(std::string_view text)
{
    // Qt gives a character of no script of its own the script of the last one before it
    // that has one; at the start of a piece, that of the first one after it. A cut before
    // such characters with marks among them, where the two differ, draws the marks
    // otherwise than the whole text: no cut there. Nor where a piece would have to end
    // there: a piece ends where the levels fall below those on either side of its start.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // Besides the scripts: none of its own, and a mark (which has none either).
    constexpr uint8_t kNoScript = 0xFF;
    constexpr uint8_t kMark = 0xFE;
    std::vector<int> starts;
    std::vector<uint8_t> scripts;
    std::vector<uint8_t> scripts_before;
    // Where each paragraph separator ends.
    std::vector<int> after_separators;
    uint8_t last = kNoScript;
    starts.reserve(text.size());
    scripts.reserve(text.size());
    scripts_before.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        char32_t character = 0xFFFD;
        int length = 1;
        QChar::Script script = QChar::Script_Common;
        if (bytes[at] < 0x80) {
            character = bytes[at];
            if ((character | 0x20) >= 'a' && (character | 0x20) <= 'z')
                script = QChar::Script_Latin;
        } else {
            length = decode_piece_character(bytes + at, text.size() - at, character);
            script = QChar::script(length > 0 ? character : 0xFFFD);
        }
        starts.push_back(static_cast<int>(at));
        if (length > 0 && QChar::direction(character) == QChar::DirB)
            after_separators.push_back(static_cast<int>(at) + length);
        const bool has_script = has_script_of_its_own(script);
        scripts.push_back(has_script                          ? static_cast<uint8_t>(script)
                          : script == QChar::Script_Inherited ? kMark
                                                              : kNoScript);
        scripts_before.push_back(last);
        if (has_script)
            last = static_cast<uint8_t>(script);
        at += static_cast<size_t>(std::max(length, 1));
    }
    m_uncut.assign(text.size(), false);
    // The characters after the one looked at that take part, each at a lower level than
    // all nearer ones: the first at a level below a piece's floor is where it ends.
    struct Ahead {
        int level;
        bool uncut;
    };
    std::vector<Ahead> ahead;
    uint8_t script_after = kNoScript;
    bool marks_ahead = false;
    for (size_t k = starts.size(); k-- > 0;) {
        const int at = starts[k];
        const bool has_script = scripts[k] != kNoScript && scripts[k] != kMark;
        marks_ahead = !has_script && (marks_ahead || scripts[k] == kMark);
        if (marks_ahead && scripts_before[k] != kNoScript && scripts_before[k] != script_after)
            m_uncut[static_cast<size_t>(at)] = true;
        if (at > 0) {
            const int floor = std::min(level_at(at - 1), level_at(at));
            for (auto first = ahead.rbegin(); first != ahead.rend(); ++first) {
                if (first->level < floor) {
                    if (first->uncut)
                        m_uncut[static_cast<size_t>(at)] = true;
                    break;
                }
            }
        }
        if (!is_aside(at)) {
            const int level = level_at(at);
            while (!ahead.empty() && ahead.back().level >= level)
                ahead.pop_back();
            ahead.push_back(Ahead{level, m_uncut[static_cast<size_t>(at)]});
        }
        if (has_script)
            script_after = scripts[k];
    }
    // A paragraph separator ends its piece wherever the cut after it falls: where that
    // cut is refused, the text is laid out whole.
    for (const int after : after_separators) {
        if (after < static_cast<int>(text.size()) && m_uncut[static_cast<size_t>(after)]) {
            m_usable = false;
            return;
        }
    }
}

void TextCuts::resolve_levels(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // Bytes that are no UTF-8 read as U+FFFD, a neutral, as Qt reads them.
    std::vector<char32_t> characters;
    characters.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        char32_t character = 0xFFFD;
        const int length = decode_piece_character(bytes + at, text.size() - at, character);
        characters.push_back(length > 0 ? character : 0xFFFD);
        at += static_cast<size_t>(std::max(length, 1));
    }
    const LineLevels line = resolve_line_levels(characters);
    characters = {};
    m_right_to_left = (line.paragraph & 1) != 0;
    m_levels.resize(text.size());
    uint8_t before = line.paragraph;
    size_t index = 0;
    for (size_t at = 0; at < text.size(); ++index) {
        char32_t character = 0xFFFD;
        const int length = decode_piece_character(bytes + at, text.size() - at, character);
        uint8_t level = line.levels[index];
        if (line.left_out[index])
            level = before | kAside;
        else
            before = level;
        const auto bytes_of_character = static_cast<size_t>(std::max(length, 1));
        std::fill_n(m_levels.begin() + static_cast<ptrdiff_t>(at), bytes_of_character, level);
        at += bytes_of_character;
    }
}

int text_piece_end(std::string_view text, int begin, const TextCuts& cuts)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const auto size = static_cast<int>(text.size());
    const bool has_levels = cuts.has_levels();
    // The last place of each kind seen so far; 0 for none (a piece is never empty).
    int after_space = 0;
    int script_change = 0;
    int between_clusters = 0;
    // Places between clusters before a character of no script, the last resort: where
    // the levels change (Qt shapes the runs of two levels apart), else any.
    int level_change = 0;
    int no_script = 0;
    // Beyond the piece's length, the first place before a character of no script.
    int first_beyond = 0;
    CharacterTraits previous{};
    bool previous_is_whole = false;
    // The joining type of the last character before `at` that cursive joining does not
    // pass through.
    QChar::JoiningType joining_before = QChar::Joining_None;
    // In a text with levels: the piece stays within the run it begins in, at or above the
    // lower of the levels on either side of its start; its lowest level so far and the
    // level of its last character that takes part (-1 before the first); and the last
    // place where it could end as the order allows, whatever the characters there; and
    // its highest level so far.
    const int floor =
        has_levels && begin > 0 ? std::min(cuts.level_at(begin - 1), cuts.level_at(begin)) : 0;
    int lowest = std::numeric_limits<int>::max();
    int highest = 0;
    int last_level = -1;
    int in_order_before = 0;
    int at = begin;
    for (int characters = 0; at < size; ++characters) {
        char32_t character = 0xFFFD;
        const int length =
            decode_piece_character(bytes + at, static_cast<size_t>(size - at), character);
        const bool is_whole = length > 0;
        const CharacterTraits traits = traits_of(character);
        // Whether a piece that ended here would hold whole runs of the order.
        bool in_order = !has_levels;
        // Qt shapes right-to-left letters overridden from left to right in the order it
        // lays them out in, the reverse of the text's: there a letter joins the one before
        // it as cursive joining reads the pair backwards, and takes the marks before it.
        bool reversed = false;
        if (has_levels && (cuts.level_at(at) & 1) == 0 && is_whole) {
            const QChar::Direction direction = QChar::direction(character);
            reversed = direction == QChar::DirR || direction == QChar::DirAL;
        }
        const bool takes_part = has_levels && !cuts.is_aside(at);
        if (takes_part) {
            const int level = cuts.level_at(at);
            if (at > begin && level < floor)
                return at;
            // Not before the piece holds a character that takes part.
            if (last_level >= 0) {
                // Nor far below its highest: the levels drop that far after characters
                // nested deep where a paragraph separator takes the paragraph's level,
                // or where embeddings close in a piece begun within them.
                if (level - lowest > kMostPieceDepth || highest - level > kMostPieceDepth)
                    return in_order_before > 0 ? in_order_before : at;
                in_order = last_level == lowest || level <= lowest;
                if (in_order)
                    in_order_before = at;
            }
        }
        if (at > begin && previous_is_whole && is_whole && in_order && traits.starts_cluster &&
            !previous.binds_next && !joins(joining_before, traits.joining) &&
            !(reversed && (!previous.starts_cluster || joins(traits.joining, joining_before))) &&
            !cuts.is_uncut(at)) {
            if (has_script_of_its_own(traits.script)) {
                // Beyond the piece's length, at the first place there is.
                if (characters > kPieceCharacters)
                    return at;
                between_clusters = at;
                if (previous.is_space)
                    after_space = at;
                else if (previous.script != traits.script && has_script_of_its_own(previous.script))
                    script_change = at;
            } else if (characters > kPieceCharacters) {
                if (first_beyond == 0)
                    first_beyond = at;
            } else {
                if (takes_part && cuts.level_at(at) != last_level)
                    level_change = at;
                else
                    no_script = at;
            }
        }
        // A run of marks or broken bytes that long has no better place than here; where
        // the order allows no place, the piece goes on to the next it does, one before a
        // character of a script of its own if it comes soon.
        if (characters == kPieceCharacters &&
            (between_clusters > 0 || level_change > 0 || no_script > 0 || !has_levels))
            break;
        if (characters == 2 * kPieceCharacters && first_beyond > 0)
            return first_beyond;
        previous = traits;
        previous_is_whole = is_whole;
        if (!is_whole)
            joining_before = QChar::Joining_None;
        else if (traits.joining != QChar::Joining_Transparent)
            joining_before = traits.joining;
        if (takes_part) {
            last_level = cuts.level_at(at);
            lowest = std::min(lowest, last_level);
            highest = std::max(highest, last_level);
        }
        at += std::max(length, 1);
        // A paragraph separator (U+0085 NEXT LINE) ends the piece: Qt lays it out at the
        // level of the paragraph it lays the piece out in, below the piece's own, which
        // would part the characters after it from those before.
        if (has_levels && is_whole && QChar::direction(character) == QChar::DirB)
            return at;
    }
    if (at >= size)
        return size;
    if (after_space > 0)
        return after_space;
    if (script_change > 0)
        return script_change;
    if (between_clusters > 0)
        return between_clusters;
    if (level_change > 0)
        return level_change;
    return no_script > 0 ? no_script : at;
}

CutText::CutText(std::string_view text, size_t hash)
    : m_text(text), m_hash(hash), m_cuts(text), m_usable(m_cuts.is_usable())
{
    if (m_usable && m_cuts.has_levels())
        order_pieces();
}

void CutText::find_up_to(size_t piece)
{
    while (m_ends.size() <= piece && !m_all_found) {
        const int begin = m_ends.empty() ? 0 : m_ends.back();
        m_ends.push_back(text_piece_end(m_text, begin, m_cuts));
        m_all_found = m_ends.back() >= static_cast<int>(m_text.size());
    }
}

void CutText::order_pieces()
{
    find_up_to(std::numeric_limits<size_t>::max());
    m_piece_levels.reserve(m_ends.size());
    int begin = 0;
    for (const int end : m_ends) {
        if (end - begin > kMostUncutBytes) {
            m_usable = false;
            m_ends = {};
            m_piece_levels = {};
            return;
        }
        int lowest = std::numeric_limits<int>::max();
        for (int at = begin; at < end; ++at) {
            if (!m_cuts.is_aside(at))
                lowest = std::min(lowest, m_cuts.level_at(at));
        }
        if (lowest == std::numeric_limits<int>::max())
            lowest = m_cuts.level_at(begin);
        m_piece_levels.push_back(static_cast<uint8_t>(lowest));
        begin = end;
    }
    m_order = visual_order(m_piece_levels);
}

bool CutText::piece_in_order(size_t place, TextPiece& piece)
{
    const std::lock_guard guard(m_lock);
    size_t index = place;
    if (m_cuts.has_levels()) {
        if (place >= m_order.size())
            return false;
        index = m_order[place];
        piece.level = m_piece_levels[index];
    } else {
        find_up_to(place);
        if (place >= m_ends.size())
            return false;
        piece.level = -1;
    }
    piece.begin = index == 0 ? 0 : m_ends[index - 1];
    piece.end = m_ends[index];
    return true;
}

QString CutText::piece_text(const TextPiece& piece, SoftHyphens soft_hyphens) const
{
    const std::string_view text(m_text);
    if (piece.level < 0)
        return text_for_qt(text.substr(static_cast<size_t>(piece.begin),
                                       static_cast<size_t>(piece.end - piece.begin)),
                           soft_hyphens);
    // Within an override of the direction of the piece's lowest level, and each run of
    // its characters at a higher level within as many more overrides, one level each:
    // every character takes its level (above the paragraph's), whatever the characters
    // around, as neither the text's own controls nor its brackets reach in.
    QString laid_out;
    laid_out.reserve(piece.end - piece.begin + 8);
    laid_out += QChar((piece.level & 1) != 0 ? kRightToLeftOverride : kLeftToRightOverride);
    int depth = 0;
    int run_begin = -1;
    int run_level = 0;
    const auto take_level = [&](int level) {
        const int wanted = std::max(level - piece.level, 0);
        for (; depth > wanted; --depth)
            laid_out += QChar(kPopDirectionalFormatting);
        while (depth < wanted) {
            ++depth;
            laid_out += QChar(((piece.level + depth) & 1) != 0 ? kRightToLeftOverride
                                                               : kLeftToRightOverride);
        }
    };
    const auto end_run = [&](int run_end) {
        if (run_begin < 0)
            return;
        take_level(run_level);
        laid_out += text_for_qt(
            text.substr(static_cast<size_t>(run_begin), static_cast<size_t>(run_end - run_begin)),
            soft_hyphens);
        run_begin = -1;
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (int at = piece.begin; at < piece.end;) {
        char32_t character = 0xFFFD;
        const int length =
            decode_piece_character(bytes + at, static_cast<size_t>(piece.end - at), character);
        const int next = at + std::max(length, 1);
        const QChar::Direction direction = length > 0 ? QChar::direction(character) : QChar::DirON;
        const int level = m_cuts.level_at(at);
        if (is_embedding_control(direction)) {
            end_run(at);
        } else if (is_isolate_control(direction)) {
            // The text's own isolates would reach beyond the piece, but the order keeps
            // the place of each control: a PDI that closes nothing stands there.
            end_run(at);
            take_level(level);
            laid_out += QChar(kPopDirectionalIsolate);
        } else if (direction == QChar::DirB) {
            // Qt gives the spaces before a paragraph separator (which ends the piece) the
            // level of the paragraph it lays the piece out in, of the other direction than
            // the text's: a mark between keeps them at the levels the whole text gives
            // them. The separator itself has no width.
            end_run(at);
            take_level(level);
            laid_out += QChar((level & 1) != 0 ? kRightToLeftMark : kLeftToRightMark);
            run_begin = at;
            run_level = level;
        } else {
            if (run_begin >= 0 && level != run_level)
                end_run(at);
            if (run_begin < 0) {
                run_begin = at;
                run_level = level;
            }
        }
        at = next;
    }
    end_run(piece.end);
    for (; depth >= 0; --depth)
        laid_out += QChar(kPopDirectionalFormatting);
    // A mark of the paragraph's direction after the piece keeps the spaces that end it at
    // their levels: the line's end would give them the paragraph's.
    laid_out += QChar((piece.level & 1) != 0 ? kLeftToRightMark : kRightToLeftMark);
    return laid_out;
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

void TextPieces::measure_next(const QFont& font)
{
    TextPiece piece;
    if (!m_text->piece_in_order(m_measured.size(), piece)) {
        m_complete = true;
        return;
    }
    if (!m_measured.empty())
        piece.start = m_measured.back().start + m_measured.back().advance;
    count_laid_out(piece.end - piece.begin);
    piece.advance = text_advance(font, piece_text(piece), piece_direction(piece));
    m_measured.push_back(piece);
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
