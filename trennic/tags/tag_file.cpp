// Tag files: tokens, statements and the file.

#include "tags/tag_file.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "osmark/files.h"
#include "osmark/owners.h"
#include "osmark/strings.h"
#include "tags/tag_table.h"
#include "trennic/tag_names.h"

namespace trennic {

namespace {

// A point, a quote, '#', '~', '?' and a backslash are not delimiters, so "x.y" or "A~B" reads as
// one identifier, although '~' standing alone is an operator token.
constexpr std::string_view kDelimiters = " \t\n!;,+-<>'{}/*%^=()[]|&:";
// '<', '>', '\'', '{', '}' and '.' are in neither list's operator set, so each of them standing
// alone comes out as an Empty token.
constexpr std::string_view kOperators = "+-^~/%=;!(),[]|&?:\\*";

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_octal(char c)
{
    return c >= '0' && c <= '7';
}

bool is_binary(char c)
{
    return c == '0' || c == '1';
}

bool is_hex(char c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A string_view made from a literal holds no terminating NUL, so '\0' is tested apart; a name
// therefore stops at an embedded NUL.
bool is_delimiter(char c)
{
    return c == '\0' || kDelimiters.find(c) != std::string_view::npos;
}

// Moves position past the characters that pass the test.
template <typename Test>
void skip_while(std::string_view line, size_t& position, Test test)
{
    while (position < line.size() && test(line[position]))
        ++position;
}

bool at(std::string_view line, size_t position, char c)
{
    return position < line.size() && line[position] == c;
}

// From the "/*" at position to its matching "*/", or to the line's end.
void skip_block_comment(std::string_view line, size_t& position)
{
    int32_t depth = 0;
    while (position < line.size()) {
        if (line.compare(position, 2, "/*") == 0) {
            ++depth;
            position += 2;
        } else if (line.compare(position, 2, "*/") == 0) {
            position += 2;
            if (--depth == 0)
                return;
        } else {
            ++position;
        }
    }
}

// From the opening quote at position past the closing one (a quote right behind it
// opens the string's next piece), or to the line's end.
void skip_string(std::string_view line, size_t& position)
{
    ++position;
    while (position < line.size()) {
        const char c = line[position];
        if (c == '\\') {
            // An escape takes the backslash and the character after it, clamped to the end so that
            // a trailing backslash just ends the scan; an escaped quote never closes the string.
            position = position + 2 < line.size() ? position + 2 : line.size();
        } else if (c != '"') {
            ++position;
        } else if (at(line, position + 1, '"')) {
            position += 2;
        } else {
            ++position;
            return;
        }
    }
}

// The caller has checked that line[position] is a digit. A leading '0' never reads a point: "0.5"
// gives the Number "0" and leaves ".5", whose point becomes an Empty token, and "09" splits into
// "0" and "9".
void skip_number(std::string_view line, size_t& position)
{
    if (line[position] == '0') {
        ++position;
        if (at(line, position, 'x') || at(line, position, 'X')) {
            ++position;
            skip_while(line, position, is_hex);
        } else if (at(line, position, 'b') || at(line, position, 'B')) {
            ++position;
            skip_while(line, position, is_binary);
        } else {
            skip_while(line, position, is_octal);
        }
    } else {
        // Decimal runs take any number of points, so "1.2.3" is one Number token.
        skip_while(line, position, [](char c) { return is_digit(c) || c == '.'; });
        // The exponent counts only when digits follow its letter and sign.
        if (at(line, position, 'e') || at(line, position, 'E')) {
            size_t digits = position + 1;
            if (at(line, digits, '+') || at(line, digits, '-'))
                ++digits;
            // "1e+5" reads whole, while in "1e+" or "1ex" the number ends before the 'e', which
            // then starts an identifier.
            if (digits < line.size() && is_digit(line[digits])) {
                position = digits;
                skip_while(line, position, is_digit);
            }
        }
    }
    // One 'L' is taken after any form, hexadecimal and binary included, so "0x1FL" is one token.
    if (at(line, position, 'L'))
        ++position;
}

// One statement, parsed by recursive descent over 32-bit integers. Values are kept
// unsigned so that sums, products and negation wrap around as two's complement does.
class TagStatement {
public:
    // Only a view of the line is kept, so the line must outlive run(); the names handed to
    // AddTagName are views into it as well.
    explicit TagStatement(std::string_view line) : m_line(line) {}

    void run()
    {
        // A line whose first character fits no token kind adds nothing. An empty, comment or
        // directive line goes on into the parser, reaches operand() and fails there, so "#define A
        // 1" adds nothing either.
        advance();
        if (m_token.kind == TagTokenKind::Empty)
            return;
        // Tokens after the first full expression are never read: "A = 1 | 2" and "A = 1; B = 2"
        // both add only A, as 1.
        assignment();
    }

private:
    void advance() { m_token = NextTagToken(m_line, m_position); }

    bool is_operator(char c) const
    {
        return m_token.kind == TagTokenKind::Operator && m_token.text[0] == c;
    }

    // fail() returns 0 so that callers can carry on; the loops stop on m_error, and assignment()
    // stores nothing once it is set.
    uint32_t fail()
    {
        m_error = true;
        return 0;
    }

    uint32_t assignment()
    {
        if (m_token.kind == TagTokenKind::Identifier) {
            // The lookahead works on a copy of the position: when no '=' follows the identifier,
            // m_position and m_token stay as they were and the identifier is parsed as an operand.
            size_t after = m_position;
            const TagToken next = NextTagToken(m_line, after);
            if (next.kind == TagTokenKind::Operator && next.text[0] == '=') {
                const std::string_view name = m_token.text;
                m_position = after;
                advance();
                // Assignment is right-associative: "A = B = 3" adds B and then A, both as 3. An
                // error further right keeps this name out, but names already added inside it stay,
                // as B does in "A = (B = 1) / 0".
                const uint32_t value = assignment();
                if (!m_error)
                    AddTagName(name, value, QXTagMapNone);
                return value;
            }
        }
        return sum();
    }

    uint32_t sum()
    {
        uint32_t value = term();
        // Left to right, with wrap-around: "1 - 2" gives 0xFFFFFFFF, and "1 - 2 + 3" gives 2.
        while (!m_error && (is_operator('+') || is_operator('-'))) {
            const char op = m_token.text[0];
            advance();
            const uint32_t right = term();
            value = op == '+' ? value + right : value - right;
        }
        return value;
    }

    uint32_t term()
    {
        uint32_t value = unary();
        while (!m_error && (is_operator('*') || is_operator('/') || is_operator('%'))) {
            const char op = m_token.text[0];
            advance();
            const uint32_t right = unary();
            if (m_error)
                break;
            value = op == '*' ? value * right : divide(op, value, right);
        }
        return value;
    }

    // Quotients and remainders truncate toward zero. Division by 0, and of the least
    // value by -1, has no 32-bit result: the statement is in error.
    uint32_t divide(char op, uint32_t left, uint32_t right)
    {
        // The operands are read back as signed: 0xFFFFFFFF / 2 is -1 / 2, which is 0, and -7 % 2
        // is -1, stored as 0xFFFFFFFF.
        const auto dividend = static_cast<int32_t>(left);
        const auto divisor = static_cast<int32_t>(right);
        if (divisor == 0 || (dividend == std::numeric_limits<int32_t>::min() && divisor == -1))
            return fail();
        return static_cast<uint32_t>(op == '/' ? dividend / divisor : dividend % divisor);
    }

    uint32_t unary()
    {
        // A prefix '=' is taken and ignored, so "A == 1" parses as A = (=1) and adds A as 1.
        if (is_operator('=')) {
            advance();
            return primary();
        }
        if (is_operator('-')) {
            advance();
            // Only one prefix is taken: in "--1" the second '-' reaches operand() and the
            // statement fails, while "-(-1)" gives 1.
            return 0u - primary();
        }
        return primary();
    }

    uint32_t primary()
    {
        if (!is_operator('('))
            return operand();
        advance();
        // Parentheses hold a full assignment, so "(B = 2) * 3" adds B as 2 and gives 6.
        const uint32_t value = assignment();
        if (m_error)
            return value;
        if (!is_operator(')'))
            return fail();
        advance();
        return value;
    }

    uint32_t operand()
    {
        if (m_token.kind == TagTokenKind::Identifier) {
            // A name that is not in the table gives 0 and no error, so "A = UNKNOWN + 1" adds A as
            // 1. A name given twice finds its first entry: after "A = 3" and "A = 5", "B = A"
            // gives 3.
            const uint32_t value = tag_id_of(m_token.text);
            advance();
            return value;
        }
        if (m_token.kind == TagTokenKind::Number) {
            // The buffer holds a token as long as a whole line read by QX_ReadTagFile,
            // kMaxTagLineLength characters, plus the NUL that StrToLong is given.
            char digits[kMaxTagLineLength + 1];
            m_token.text.copy(digits, m_token.text.size());
            digits[m_token.text.size()] = '\0';
            advance();
            return static_cast<uint32_t>(StrToLong(digits, nullptr, 0));
        }
        return fail();
    }

    std::string_view m_line;
    size_t m_position = 0;
    // This End token is replaced by run()'s first advance() before anything reads it.
    TagToken m_token{TagTokenKind::End, {}};
    bool m_error = false;
};

}

TagToken NextTagToken(std::string_view line, size_t& position)
{
    skip_while(line, position, [](char c) { return c == ' ' || c == '\t'; });
    // A NUL or a newline ends the line, so the newline kept in a read line never becomes a token.
    // Only spaces and tabs are skipped: a carriage return comes back as an Empty token.
    if (position >= line.size() || line[position] == '\0' || line[position] == '\n')
        return {TagTokenKind::End, {}};
    const size_t start = position;
    const char c = line[position];
    // The lambda reads position when it is called, so each branch first moves position and then
    // cuts the token from start to there.
    auto token = [&](TagTokenKind kind) {
        return TagToken{kind, line.substr(start, position - start)};
    };

    if (c == '#') {
        ++position;
        // A '#' followed at once by a delimiter gives the one-character directive "#".
        skip_while(line, position, [](char d) { return !is_delimiter(d); });
        return token(TagTokenKind::Directive);
    }
    if (c == '/' && at(line, position + 1, '*')) {
        skip_block_comment(line, position);
        return token(TagTokenKind::Comment);
    }
    if (c == '/' && at(line, position + 1, '/')) {
        position = line.size();
        return token(TagTokenKind::Comment);
    }
    if (kOperators.find(c) != std::string_view::npos) {
        ++position;
        return token(TagTokenKind::Operator);
    }
    if (c == '"') {
        skip_string(line, position);
        return token(TagTokenKind::String);
    }
    if (is_digit(c)) {
        skip_number(line, position);
        return token(TagTokenKind::Number);
    }
    if (is_letter(c) || c == '_') {
        skip_while(line, position, [](char d) { return !is_delimiter(d); });
        return token(TagTokenKind::Identifier);
    }
    // The character is consumed so that the scan always moves on; the token's text stays empty.
    ++position;
    return {TagTokenKind::Empty, {}};
}

void apply_tag_statement(std::string_view line)
{
    TagStatement(line).run();
}

}

extern "C" {

TRENNIC_API void QX_ReadTagFile(const char* name) noexcept
{
    // A null name or a failed open reads nothing and reports nothing.
    if (name == nullptr)
        return;
    const osmark::StreamOwner file(Open(name, FileModeRead));
    if (file == nullptr)
        return;
    // Each line is applied before the next is read, so a line may use the names that earlier lines
    // added.
    char line[trennic::kMaxTagLineLength + 1];
    // A line is parsed only when one was read: the end of the file, or a failed read,
    // ends the file.
    while (FGets(file.get(), line, sizeof line) != nullptr)
        trennic::apply_tag_statement(std::string_view(line, std::strlen(line)));
}
}
