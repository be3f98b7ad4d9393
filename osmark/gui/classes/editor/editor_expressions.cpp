// The integer expressions of `eval` and of the numeric arguments. Loosest first: "||",
// "&=" (logical and), '|', '^' (each at most once), then '&', the comparisons, the shifts
// (">>" left, "<>" arithmetic right), '+' '-', '*' '/' '%', one unary '+' '-' '~', and a
// parenthesised expression, a number or a variable name.
//
// Arithmetic is done in unsigned 32 bits so that overflow wraps instead of being
// undefined; a zero divisor gives 0 and shift counts outside 0-31 give 0 or the sign.

#include "gui/classes/editor/editor_expressions.h"
#include "gui/classes/editor/editor_language.h"

#include "osmark/memory.h"
#include "osmark/strings.h"

#include <cstring>

namespace osmark::editor {

namespace {

enum class Kind {
    End, // the end of the input, or a character no token starts with
    Number,
    Or,        // ||
    And,       // &=
    Less,      // <
    LessEqual, // <=
    Greater,   // >
    GreaterEqual,
    Equal,      // ==
    NotEqual,   // !=
    ShiftLeft,  // >>
    ShiftRight, // <>
    Tilde,
    Plus,
    Minus,
    Times,
    Divide,
    Remainder,
    Open,
    Close,
    BitOr,
    BitAnd,
    BitXor,
};

struct Token {
    Kind kind = Kind::End;
    int32_t value = 0;
};

// Characters that end a name; strcspn also stops at the terminating NUL. Any other character, such
// as a digit, '.' or '$', stays in the name, so "a.b2" is one name.
constexpr char kNameEnds[] = " !;,+-<>'{}/*%^=()[]|&:\t\n";

// Plain ASCII ranges, so the result does not depend on the locale.
bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Recursive-descent parser with one token of lookahead: each grammar method reads m_token,
// consumes it through take() or advance(), and calls the next tighter level for its operands. Text
// left after the grammar stops is ignored.
class Parser {
public:
    Parser(const char* text, ExpressionLookup lookup, void* context)
        : m_text(text), m_lookup(lookup), m_context(context)
    {
        // Primes the lookahead, since every grammar method looks at m_token before consuming
        // anything.
        advance();
    }

    int32_t expression() { return logical_or(); }

private:
    // ---- Tokens ---------------------------------------------------------------------------

    void advance()
    {
        // Only spaces and tabs are skipped; a newline falls through to name(), which yields End,
        // so an expression stops at the end of its line.
        while (*m_text == ' ' || *m_text == '\t')
            ++m_text;
        // Resetting first means any path that returns without setting a kind leaves End. Since
        // m_text is then not moved, every later advance() yields End again.
        m_token = Token{};
        const char c = *m_text;
        if (c == '\0')
            return;
        if (operator_token())
            return;
        if (c >= '0' && c <= '9') {
            number();
            return;
        }
        name();
    }

    bool operator_token()
    {
        struct Operator {
            const char* text;
            Kind kind;
        };
        // Each two-character operator comes before the one-character operators it begins with, so
        // "<=" is not read as '<' followed by an unknown '='. A lone '=' or '!' matches nothing
        // and ends the expression.
        static constexpr Operator kOperators[] = {
            {"||", Kind::Or},           {"&=", Kind::And},        {"<=", Kind::LessEqual},
            {">=", Kind::GreaterEqual}, {"==", Kind::Equal},      {"!=", Kind::NotEqual},
            {">>", Kind::ShiftLeft},    {"<>", Kind::ShiftRight}, {"~", Kind::Tilde},
            {"+", Kind::Plus},          {"-", Kind::Minus},       {"*", Kind::Times},
            {"/", Kind::Divide},        {"(", Kind::Open},        {")", Kind::Close},
            {"|", Kind::BitOr},         {"&", Kind::BitAnd},      {"<", Kind::Less},
            {">", Kind::Greater},       {"%", Kind::Remainder},   {"^", Kind::BitXor},
        };
        for (const Operator& op : kOperators) {
            const size_t length = std::strlen(op.text);
            if (std::strncmp(m_text, op.text, length) == 0) {
                m_token.kind = op.kind;
                m_text += length;
                return true;
            }
        }
        return false;
    }

    // Decimal, "0x" hexadecimal, "0b" binary or '0' octal digits, wrapping in 32 bits.
    void number()
    {
        char* end = nullptr;
        m_token.kind = Kind::Number;
        m_token.value = StrToLong(m_text, &end, 0);
        // If the conversion consumed nothing, one character is skipped so the scan still moves
        // forward.
        m_text = end != nullptr && end > m_text ? end : m_text + 1;
    }

    void name()
    {
        const char* start = m_text;
        bool parenthesised = false;
        // Accepts "name", "$name" and "$(name)".
        if (*start == '$') {
            ++start;
            if (*start == '(') {
                ++start;
                parenthesised = true;
            }
        }
        // A '$' with no name after it also ends the expression, without moving the cursor.
        if (!is_letter(*start) && *start != '_')
            return; // a character no token starts with: the end
        // Always at least 1, since the first character is a letter or '_' and neither is in
        // kNameEnds.
        const size_t length = std::strcspn(start, kNameEnds);
        m_text = start + length;
        // "$(name)": the closing parenthesis belongs to the name.
        if (parenthesised && *m_text == ')')
            ++m_text;
        // A name becomes a Number token. Its value stays 0 if there is no lookup, the copy fails,
        // or the lookup returns NULL.
        m_token.kind = Kind::Number;
        m_token.value = 0;
        if (m_lookup == nullptr)
            return;
        char* name = string_of(start, length);
        if (name == nullptr)
            return;
        // The returned string is freed here after it is converted with the same number rules as
        // literals.
        char* value = m_lookup(m_context, name);
        FreeStr(name);
        if (value != nullptr) {
            m_token.value = StrToLong(value, nullptr, 0);
            FreeStr(value);
        }
    }

    // Consumes the lookahead only when it has the given kind, so callers can test for an operator
    // and skip it in one step.
    bool take(Kind kind)
    {
        if (m_token.kind != kind)
            return false;
        advance();
        return true;
    }

    // ---- Grammar --------------------------------------------------------------------------

    int32_t logical_or()
    {
        // Both sides are always evaluated, so names on the right are looked up even when the left
        // already decides the result. "1 || 0 || 1" gives 1 and ignores the text from the second
        // "||" on.
        const int32_t left = logical_and();
        if (!take(Kind::Or))
            return left;
        const int32_t right = logical_and();
        return left != 0 || right != 0 ? 1 : 0;
    }

    // Results are 0 or 1: "3 &= 4" gives 1, while "3 & 4" gives 0.
    int32_t logical_and()
    {
        const int32_t left = bit_or();
        if (!take(Kind::And))
            return left;
        const int32_t right = bit_or();
        return left != 0 && right != 0 ? 1 : 0;
    }

    int32_t bit_or()
    {
        const int32_t left = bit_xor();
        if (!take(Kind::BitOr))
            return left;
        return left | bit_xor();
    }

    int32_t bit_xor()
    {
        const int32_t left = bit_and();
        if (!take(Kind::BitXor))
            return left;
        return left ^ bit_and();
    }

    // Left-associative and repeatable, unlike the looser levels.
    int32_t bit_and()
    {
        int32_t value = comparison();
        while (take(Kind::BitAnd))
            value &= comparison();
        return value;
    }

    // Comparisons are signed and chain from the left, and each gives 0 or 1: "3 > 2 > 1" is (3 >
    // 2) > 1, which is 1 > 1, so 0.
    int32_t comparison()
    {
        int32_t value = shift();
        for (;;) {
            const Kind kind = m_token.kind;
            if (kind != Kind::Less && kind != Kind::LessEqual && kind != Kind::Greater &&
                kind != Kind::GreaterEqual && kind != Kind::Equal && kind != Kind::NotEqual)
                return value;
            advance();
            const int32_t right = shift();
            switch (kind) {
            case Kind::Less:
                value = value < right;
                break;
            case Kind::LessEqual:
                value = value <= right;
                break;
            case Kind::Greater:
                value = value > right;
                break;
            case Kind::GreaterEqual:
                value = value >= right;
                break;
            case Kind::Equal:
                value = value == right;
                break;
            default:
                value = value != right;
                break;
            }
        }
    }

    int32_t shift()
    {
        int32_t value = additive();
        for (;;) {
            // ">>" shifts left on the unsigned bits, so high bits are dropped instead of
            // overflowing: 1 >> 31 gives INT_MIN, and 1 >> 32 gives 0.
            if (take(Kind::ShiftLeft)) {
                const int32_t count = additive();
                value = count < 0 || count > 31
                            ? 0
                            : static_cast<int32_t>(static_cast<uint32_t>(value) << count);
            } else if (take(Kind::ShiftRight)) {
                // "<>" shifts right and keeps the sign: -8 <> 1 gives -4, and -8 <> 40 gives -1
                // because the count is out of range.
                const int32_t count = additive();
                value = count < 0 || count > 31 ? (value < 0 ? -1 : 0) : value >> count;
            } else {
                return value;
            }
        }
    }

    int32_t additive()
    {
        // Sums wrap in unsigned arithmetic: 2147483647 + 1 gives -2147483648.
        uint32_t value = static_cast<uint32_t>(multiplicative());
        for (;;) {
            if (take(Kind::Plus))
                value += static_cast<uint32_t>(multiplicative());
            else if (take(Kind::Minus))
                value -= static_cast<uint32_t>(multiplicative());
            else
                return static_cast<int32_t>(value);
        }
    }

    int32_t multiplicative()
    {
        int32_t value = unary();
        for (;;) {
            if (take(Kind::Times)) {
                // Multiplying the unsigned bits keeps the low 32 bits of the product, so 65536 *
                // 65536 gives 0.
                value = static_cast<int32_t>(static_cast<uint32_t>(value) *
                                             static_cast<uint32_t>(unary()));
            } else if (take(Kind::Divide)) {
                // Division truncates toward zero: -7 / 2 gives -3, and -7 % 2 gives -1.
                const int32_t divisor = unary();
                // INT_MIN / -1 wraps to INT_MIN.
                value = divisor == 0    ? 0
                        : divisor == -1 ? static_cast<int32_t>(0u - static_cast<uint32_t>(value))
                                        : value / divisor;
            } else if (take(Kind::Remainder)) {
                const int32_t divisor = unary();
                // Any remainder by -1 is 0, so -1 is answered directly and INT_MIN % -1 never
                // reaches the '%' operator.
                value = divisor == 0 || divisor == -1 ? 0 : value % divisor;
            } else {
                return value;
            }
        }
    }

    // Each operand takes at most one prefix operator, and that operator applies to a primary, not
    // to another unary. So "--1" gives -1: the first '-' negates a missing operand (0), and the
    // second '-' is then read as subtraction, 0 - 1.
    int32_t unary()
    {
        if (take(Kind::Plus))
            return primary();
        if (take(Kind::Minus))
            return static_cast<int32_t>(0u - static_cast<uint32_t>(primary()));
        if (take(Kind::Tilde))
            return ~primary();
        return primary();
    }

    int32_t primary()
    {
        // A nested expression restarts at the loosest level.
        if (take(Kind::Open)) {
            const int32_t value = expression();
            take(Kind::Close); // a missing ')' at the end is accepted
            return value;
        }
        if (m_token.kind == Kind::Number) {
            const int32_t value = m_token.value;
            advance();
            return value;
        }
        // Nothing is consumed here, so the current token is left for the caller, as in "--1".
        return 0; // a missing operand
    }

    // Cursor just past the current token.
    const char* m_text;
    ExpressionLookup m_lookup;
    void* m_context;
    // The lookahead token, already scanned from the text before m_text.
    Token m_token;
};

// Adapts the editor's variable() to ExpressionLookup; the context must be the EditData that
// evaluate() passes.
char* lookup_variable(void* context, const char* name)
{
    return variable(*static_cast<EditData*>(context), name);
}

}

int32_t evaluate_expression(const char* text, ExpressionLookup lookup, void* context)
{
    // A null text gives 0, the same as an empty one.
    if (text == nullptr)
        return 0;
    return Parser(text, lookup, context).expression();
}

int32_t evaluate(EditData& data, const char* expression)
{
    // Evaluates with the editor's variables as the names.
    return evaluate_expression(expression, lookup_variable, &data);
}

}
