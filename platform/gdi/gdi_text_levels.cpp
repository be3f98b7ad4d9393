// The bidirectional algorithm over one line: explicit levels from the embedding, override
// and isolate controls, isolating run sequences, the weak, bracket and neutral rules, the
// implicit levels and the line's end; and the reordering of runs by their levels.

#include "gdi/gdi_text_levels.h"

#include <QtCore/QChar>

#include <algorithm>
#include <map>

namespace platform::gdi {

namespace {

using Direction = QChar::Direction;

// Brackets open at once past which the algorithm pairs none in a run sequence.
constexpr size_t kMostOpenBrackets = 63;

bool is_isolate_initiator(uint8_t type)
{
    return type == QChar::DirLRI || type == QChar::DirRLI || type == QChar::DirFSI;
}

// The characters the explicit rules leave out of the rest of the algorithm.
bool is_left_out(uint8_t type)
{
    switch (type) {
    case QChar::DirLRE:
    case QChar::DirRLE:
    case QChar::DirLRO:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirBN:
        return true;
    default:
        return false;
    }
}

// The neutral and isolate types that the neutral rules resolve by their neighbours.
bool is_neutral(uint8_t type)
{
    switch (type) {
    case QChar::DirB:
    case QChar::DirS:
    case QChar::DirWS:
    case QChar::DirON:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

// The strong direction that a resolved type counts as for brackets and neutrals: numbers
// count as right to left; kNone for neutrals.
constexpr uint8_t kNone = 0xFF;
uint8_t strong_of(uint8_t type)
{
    switch (type) {
    case QChar::DirL:
        return QChar::DirL;
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirEN:
    case QChar::DirAN:
        return QChar::DirR;
    default:
        return kNone;
    }
}

uint8_t direction_of_level(int level)
{
    return (level & 1) != 0 ? QChar::DirR : QChar::DirL;
}

// Whether the closing bracket closes an opening one whose mirror is `closing_of_opening`:
// U+2329 and U+3008, and their closing brackets, count as one.
bool closes(char32_t closing_of_opening, char32_t closing)
{
    const auto canonical = [](char32_t bracket) -> char32_t {
        return bracket == 0x232A ? 0x3009 : bracket;
    };
    return canonical(closing_of_opening) == canonical(closing);
}

class Line {
public:
    explicit Line(std::span<const char32_t> characters);
    LineLevels resolve();

private:
    uint8_t first_strong_level(size_t from, size_t to, uint8_t none) const;
    void match_isolates();
    void explicit_levels();
    void resolve_sequence(const std::vector<uint32_t>& sequence);
    void weak_types(const std::vector<uint32_t>& sequence, uint8_t sos);
    void bracket_pairs(const std::vector<uint32_t>& sequence, uint8_t sos, uint8_t embedding);
    void neutral_types(const std::vector<uint32_t>& sequence, uint8_t sos, uint8_t eos,
                       uint8_t embedding);

    std::span<const char32_t> m_characters;
    uint8_t m_paragraph = 0;
    // Each character's class, its type as the rules change it, and its level.
    std::vector<uint8_t> m_classes;
    std::vector<uint8_t> m_types;
    std::vector<uint8_t> m_levels;
    // The levels the implicit rules resolve: the explicit ones stay for the sequences
    // resolved after, whose start and end depend on them.
    std::vector<uint8_t> m_resolved;
    // The matching PDI of each isolate initiator, -1 for none.
    std::vector<int32_t> m_matching;
};

Line::Line(std::span<const char32_t> characters)
    : m_characters(characters), m_classes(characters.size()), m_levels(characters.size()),
      m_matching(characters.size(), -1)
{
    for (size_t i = 0; i < characters.size(); ++i)
        m_classes[i] = static_cast<uint8_t>(QChar::direction(characters[i]));
    m_types = m_classes;
}

// The level of the first strong character in [from, to) outside isolates, else `none`.
uint8_t Line::first_strong_level(size_t from, size_t to, uint8_t none) const
{
    for (size_t i = from; i < to; ++i) {
        switch (m_classes[i]) {
        case QChar::DirL:
            return 0;
        case QChar::DirR:
        case QChar::DirAL:
            return 1;
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
            // An isolate without its PDI runs to the end.
            if (m_matching[i] < 0)
                return none;
            i = static_cast<size_t>(m_matching[i]);
            break;
        default:
            break;
        }
    }
    return none;
}

// An initiator's PDI is the first one after it that no initiator opened since closes.
void Line::match_isolates()
{
    std::vector<uint32_t> open;
    for (size_t i = 0; i < m_classes.size(); ++i) {
        if (is_isolate_initiator(m_classes[i])) {
            open.push_back(static_cast<uint32_t>(i));
        } else if (m_classes[i] == QChar::DirPDI && !open.empty()) {
            m_matching[open.back()] = static_cast<int32_t>(i);
            open.pop_back();
        }
    }
}

// The levels the explicit controls give, and the types that overrides set.
void Line::explicit_levels()
{
    enum : uint8_t {
        kNoOverride,
        kLeftToRight,
        kRightToLeft
    };
    struct Status {
        uint8_t level;
        uint8_t override_status;
        bool isolate;
    };
    std::vector<Status> stack;
    stack.reserve(kMostEmbeddingLevel + 2);
    stack.push_back(Status{m_paragraph, kNoOverride, false});
    int overflow_isolates = 0;
    int overflow_embeddings = 0;
    int valid_isolates = 0;
    const auto overridden = [&](size_t i) {
        if (stack.back().override_status == kLeftToRight)
            m_types[i] = QChar::DirL;
        else if (stack.back().override_status == kRightToLeft)
            m_types[i] = QChar::DirR;
    };
    // The least level above the top's that reads in the direction.
    const auto next_level = [&](bool right_to_left) {
        const int top = stack.back().level;
        return right_to_left ? (top + 1) | 1 : (top + 2) & ~1;
    };
    for (size_t i = 0; i < m_classes.size(); ++i) {
        const uint8_t type = m_classes[i];
        switch (type) {
        case QChar::DirRLE:
        case QChar::DirLRE:
        case QChar::DirRLO:
        case QChar::DirLRO: {
            const bool right_to_left = type == QChar::DirRLE || type == QChar::DirRLO;
            const int level = next_level(right_to_left);
            if (level <= kMostEmbeddingLevel && overflow_isolates == 0 &&
                overflow_embeddings == 0) {
                const uint8_t override_status = type == QChar::DirRLO   ? kRightToLeft
                                                : type == QChar::DirLRO ? kLeftToRight
                                                                        : kNoOverride;
                stack.push_back(Status{static_cast<uint8_t>(level), override_status, false});
            } else if (overflow_isolates == 0) {
                ++overflow_embeddings;
            }
            m_levels[i] = stack.back().level;
            break;
        }
        case QChar::DirRLI:
        case QChar::DirLRI:
        case QChar::DirFSI: {
            m_levels[i] = stack.back().level;
            overridden(i);
            const size_t end =
                m_matching[i] < 0 ? m_classes.size() : static_cast<size_t>(m_matching[i]);
            const bool right_to_left =
                type == QChar::DirRLI ||
                (type == QChar::DirFSI && first_strong_level(i + 1, end, 0) == 1);
            const int level = next_level(right_to_left);
            if (level <= kMostEmbeddingLevel && overflow_isolates == 0 &&
                overflow_embeddings == 0) {
                ++valid_isolates;
                stack.push_back(Status{static_cast<uint8_t>(level), kNoOverride, true});
            } else {
                ++overflow_isolates;
            }
            break;
        }
        case QChar::DirPDI:
            if (overflow_isolates > 0) {
                --overflow_isolates;
            } else if (valid_isolates > 0) {
                overflow_embeddings = 0;
                while (!stack.back().isolate)
                    stack.pop_back();
                stack.pop_back();
                --valid_isolates;
            }
            m_levels[i] = stack.back().level;
            overridden(i);
            break;
        case QChar::DirPDF:
            if (overflow_isolates > 0) {
            } else if (overflow_embeddings > 0) {
                --overflow_embeddings;
            } else if (!stack.back().isolate && stack.size() >= 2) {
                stack.pop_back();
            }
            m_levels[i] = stack.back().level;
            break;
        case QChar::DirBN:
            m_levels[i] = stack.back().level;
            break;
        default:
            m_levels[i] = stack.back().level;
            overridden(i);
            break;
        }
    }
}

LineLevels Line::resolve()
{
    match_isolates();
    m_paragraph = first_strong_level(0, m_classes.size(), 0);
    explicit_levels();
    m_resolved = m_levels;
    // The characters the rest of the algorithm sees, and their runs of one level.
    std::vector<uint32_t> kept;
    kept.reserve(m_classes.size());
    for (size_t i = 0; i < m_classes.size(); ++i) {
        if (!is_left_out(m_classes[i]))
            kept.push_back(static_cast<uint32_t>(i));
    }
    std::vector<size_t> run_starts;
    for (size_t k = 0; k < kept.size(); ++k) {
        if (k == 0 || m_levels[kept[k]] != m_levels[kept[k - 1]])
            run_starts.push_back(k);
    }
    const auto run_end = [&](size_t run) {
        return run + 1 < run_starts.size() ? run_starts[run + 1] : kept.size();
    };
    // The run that begins with the character; runs begin in the order of their characters.
    const auto run_beginning_with = [&](uint32_t character) {
        const auto found =
            std::lower_bound(run_starts.begin(), run_starts.end(), character,
                             [&](size_t start, uint32_t wanted) { return kept[start] < wanted; });
        return static_cast<size_t>(found - run_starts.begin());
    };
    // Isolating run sequences: a run that ends with an isolate initiator goes on with the
    // run that begins with its matching PDI.
    std::vector<uint32_t> sequence;
    std::vector<bool> taken(run_starts.size(), false);
    for (size_t run = 0; run < run_starts.size(); ++run) {
        if (taken[run])
            continue;
        sequence.clear();
        for (size_t part = run;;) {
            taken[part] = true;
            for (size_t k = run_starts[part]; k < run_end(part); ++k)
                sequence.push_back(kept[k]);
            const uint32_t last = sequence.back();
            if (!is_isolate_initiator(m_classes[last]) || m_matching[last] < 0)
                break;
            const size_t next = run_beginning_with(static_cast<uint32_t>(m_matching[last]));
            if (next >= run_starts.size() ||
                kept[run_starts[next]] != static_cast<uint32_t>(m_matching[last]))
                break;
            part = next;
        }
        resolve_sequence(sequence);
    }
    // Left-out characters take the level before them.
    std::vector<bool> left_out(m_classes.size(), false);
    uint8_t before = m_paragraph;
    for (size_t i = 0; i < m_classes.size(); ++i) {
        if (is_left_out(m_classes[i])) {
            m_resolved[i] = before;
            left_out[i] = true;
        } else {
            before = m_resolved[i];
        }
    }
    // The line's end, and separators: whitespace, isolate controls and what the algorithm
    // left out before them take the paragraph's level, as the separators do.
    const auto resets = [&](uint8_t type) {
        return type == QChar::DirWS || is_isolate_initiator(type) || type == QChar::DirPDI ||
               is_left_out(type);
    };
    bool at_end = true;
    for (size_t i = m_classes.size(); i-- > 0;) {
        const uint8_t type = m_classes[i];
        if (type == QChar::DirB || type == QChar::DirS)
            at_end = true;
        else if (!resets(type))
            at_end = false;
        if (at_end)
            m_resolved[i] = m_paragraph;
    }
    return LineLevels{m_paragraph, std::move(m_resolved), std::move(left_out)};
}

void Line::resolve_sequence(const std::vector<uint32_t>& sequence)
{
    const uint32_t first = sequence.front();
    const uint32_t last = sequence.back();
    const int level = m_levels[first];
    // The levels beside the sequence, not counting left-out characters.
    int before = m_paragraph;
    for (uint32_t i = first; i-- > 0;) {
        if (!is_left_out(m_classes[i])) {
            before = m_levels[i];
            break;
        }
    }
    int after = m_paragraph;
    if (!is_isolate_initiator(m_classes[last])) {
        for (size_t i = last + 1; i < m_classes.size(); ++i) {
            if (!is_left_out(m_classes[i])) {
                after = m_levels[i];
                break;
            }
        }
    }
    const uint8_t sos = direction_of_level(std::max(level, before));
    const uint8_t eos = direction_of_level(std::max(level, after));
    const uint8_t embedding = direction_of_level(level);
    weak_types(sequence, sos);
    bracket_pairs(sequence, sos, embedding);
    neutral_types(sequence, sos, eos, embedding);
    // The implicit levels.
    for (const uint32_t i : sequence) {
        const uint8_t type = m_types[i];
        int resolved = m_levels[i];
        if ((resolved & 1) == 0) {
            if (type == QChar::DirR)
                resolved += 1;
            else if (type == QChar::DirAN || type == QChar::DirEN)
                resolved += 2;
        } else if (type == QChar::DirL || type == QChar::DirEN || type == QChar::DirAN) {
            resolved += 1;
        }
        m_resolved[i] = static_cast<uint8_t>(resolved);
    }
}

void Line::weak_types(const std::vector<uint32_t>& sequence, uint8_t sos)
{
    const size_t count = sequence.size();
    const auto type = [&](size_t k) -> uint8_t& { return m_types[sequence[k]]; };
    // W1: a mark takes the type before it; after an isolate control it is neutral.
    uint8_t previous = sos;
    for (size_t k = 0; k < count; ++k) {
        if (type(k) == QChar::DirNSM)
            type(k) = is_isolate_initiator(previous) || previous == QChar::DirPDI
                          ? static_cast<uint8_t>(QChar::DirON)
                          : previous;
        previous = type(k);
    }
    // W2 and W3: European digits after Arabic letters are Arabic; Arabic letters are R.
    uint8_t strong = sos;
    for (size_t k = 0; k < count; ++k) {
        const uint8_t t = type(k);
        if (t == QChar::DirL || t == QChar::DirR || t == QChar::DirAL)
            strong = t;
        else if (t == QChar::DirEN && strong == QChar::DirAL)
            type(k) = QChar::DirAN;
        if (t == QChar::DirAL)
            type(k) = QChar::DirR;
    }
    // W4: one separator between two numbers of a kind joins them.
    for (size_t k = 1; k + 1 < count; ++k) {
        const uint8_t t = type(k);
        const uint8_t before = type(k - 1);
        const uint8_t after = type(k + 1);
        if (t == QChar::DirES && before == QChar::DirEN && after == QChar::DirEN)
            type(k) = QChar::DirEN;
        else if (t == QChar::DirCS && before == after &&
                 (before == QChar::DirEN || before == QChar::DirAN))
            type(k) = before;
    }
    // W5: terminators beside European digits are digits.
    for (size_t k = 0; k < count;) {
        if (type(k) != QChar::DirET) {
            ++k;
            continue;
        }
        size_t end = k;
        while (end < count && type(end) == QChar::DirET)
            ++end;
        if ((k > 0 && type(k - 1) == QChar::DirEN) || (end < count && type(end) == QChar::DirEN)) {
            for (size_t j = k; j < end; ++j)
                type(j) = QChar::DirEN;
        }
        k = end;
    }
    // W6 and W7: other separators and terminators are neutral; European digits after a
    // left-to-right letter read from left to right.
    strong = sos;
    for (size_t k = 0; k < count; ++k) {
        const uint8_t t = type(k);
        if (t == QChar::DirES || t == QChar::DirET || t == QChar::DirCS)
            type(k) = QChar::DirON;
        else if (t == QChar::DirL || t == QChar::DirR)
            strong = t;
        else if (t == QChar::DirEN && strong == QChar::DirL)
            type(k) = QChar::DirL;
    }
}

// N0: a pair of brackets takes the direction of the text within, the embedding's where it
// holds that, else the other where the text before the pair has it too.
void Line::bracket_pairs(const std::vector<uint32_t>& sequence, uint8_t sos, uint8_t embedding)
{
    const size_t count = sequence.size();
    struct Open {
        char32_t closing;
        size_t at;
    };
    std::vector<Open> open;
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t k = 0; k < count; ++k) {
        const uint32_t i = sequence[k];
        if (m_types[i] != QChar::DirON || m_classes[i] != QChar::DirON)
            continue;
        const char32_t character = m_characters[i];
        if (!QChar::hasMirrored(character))
            continue;
        const QChar::Category category = QChar::category(character);
        if (category == QChar::Punctuation_Open) {
            if (open.size() == kMostOpenBrackets)
                break;
            open.push_back(Open{QChar::mirroredChar(character), k});
        } else if (category == QChar::Punctuation_Close) {
            for (size_t j = open.size(); j-- > 0;) {
                if (closes(open[j].closing, character)) {
                    pairs.emplace_back(open[j].at, k);
                    open.resize(j);
                    break;
                }
            }
        }
    }
    if (pairs.empty())
        return;
    std::sort(pairs.begin(), pairs.end());
    // Strong types counted before each place, and the last one before it, as the weak
    // rules left them: no bracket within a pair is resolved before the pair.
    std::vector<uint32_t> left_to_right(count + 1, 0);
    std::vector<uint32_t> right_to_left(count + 1, 0);
    std::vector<int64_t> last_strong(count + 1, -1);
    for (size_t k = 0; k < count; ++k) {
        const uint8_t strong = strong_of(m_types[sequence[k]]);
        left_to_right[k + 1] = left_to_right[k] + (strong == QChar::DirL ? 1 : 0);
        right_to_left[k + 1] = right_to_left[k] + (strong == QChar::DirR ? 1 : 0);
        last_strong[k + 1] = strong != kNone ? static_cast<int64_t>(k) : last_strong[k];
    }
    const uint8_t opposite = embedding == QChar::DirL ? QChar::DirR : QChar::DirL;
    // Brackets resolved so far, which count as strong for the pairs after.
    std::map<size_t, uint8_t> resolved;
    for (const auto& [opening, closing] : pairs) {
        const uint32_t ltr = left_to_right[closing] - left_to_right[opening + 1];
        const uint32_t rtl = right_to_left[closing] - right_to_left[opening + 1];
        const uint32_t own = embedding == QChar::DirL ? ltr : rtl;
        const uint32_t other = embedding == QChar::DirL ? rtl : ltr;
        uint8_t direction = kNone;
        if (own > 0) {
            direction = embedding;
        } else if (other > 0) {
            int64_t at = last_strong[opening];
            uint8_t context = at >= 0 ? strong_of(m_types[sequence[static_cast<size_t>(at)]]) : sos;
            const auto bracket = resolved.lower_bound(opening);
            if (bracket != resolved.begin() && static_cast<int64_t>(std::prev(bracket)->first) > at)
                context = std::prev(bracket)->second;
            direction = context == opposite ? opposite : embedding;
        }
        if (direction == kNone)
            continue;
        for (const size_t k : {opening, closing}) {
            m_types[sequence[k]] = direction;
            resolved.emplace(k, direction);
            // Marks after a bracket follow it.
            for (size_t mark = k + 1; mark < count && m_classes[sequence[mark]] == QChar::DirNSM;
                 ++mark)
                m_types[sequence[mark]] = direction;
        }
    }
}

// N1 and N2: neutrals between two characters of one direction take it, others the
// embedding's.
void Line::neutral_types(const std::vector<uint32_t>& sequence, uint8_t sos, uint8_t eos,
                         uint8_t embedding)
{
    const size_t count = sequence.size();
    for (size_t k = 0; k < count;) {
        if (!is_neutral(m_types[sequence[k]])) {
            ++k;
            continue;
        }
        size_t end = k;
        while (end < count && is_neutral(m_types[sequence[end]]))
            ++end;
        const uint8_t before = k == 0 ? sos : strong_of(m_types[sequence[k - 1]]);
        const uint8_t after = end == count ? eos : strong_of(m_types[sequence[end]]);
        const uint8_t direction = before == after ? before : embedding;
        for (size_t j = k; j < end; ++j)
            m_types[sequence[j]] = direction;
        k = end;
    }
}

}

LineLevels resolve_line_levels(std::span<const char32_t> characters)
{
    if (characters.empty())
        return {};
    return Line(characters).resolve();
}

std::vector<uint32_t> visual_order(std::span<const uint8_t> levels)
{
    std::vector<uint32_t> order(levels.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<uint32_t>(i);
    if (levels.empty())
        return order;
    uint8_t highest = 0;
    uint8_t lowest_odd = kMostEmbeddingLevel + 2;
    for (const uint8_t level : levels) {
        highest = std::max(highest, level);
        if ((level & 1) != 0)
            lowest_odd = std::min(lowest_odd, level);
    }
    // From the highest level down to the lowest odd one, every stretch at that level or
    // above turns round.
    for (int level = highest; level >= lowest_odd; --level) {
        for (size_t k = 0; k < order.size();) {
            if (levels[order[k]] < level) {
                ++k;
                continue;
            }
            size_t end = k;
            while (end < order.size() && levels[order[end]] >= level)
                ++end;
            std::reverse(order.begin() + static_cast<ptrdiff_t>(k),
                         order.begin() + static_cast<ptrdiff_t>(end));
            k = end;
        }
    }
    return order;
}

}
