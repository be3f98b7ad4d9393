// The parser and evaluator: values, operators, conditions and statements.

#include "filter/expr_evaluator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "halvern/tables.h"
#include "osmark/strings.h"

namespace halvern {

namespace {

// Used in two places: for comparisons between reals, and for deciding whether a real counts as
// true in is_true.
constexpr double kRealComparisonTolerance = 1e-6;

// Every token whose value lies from DXFTokenEqual to DXFTokenNotEqual is taken as a comparison, so
// the six comparison tokens must stay contiguous in that range.
bool is_comparison(int32_t op) noexcept
{
    return op >= DXFTokenEqual && op <= DXFTokenNotEqual;
}

// Integers wrap in 32 bits, and the one quotient that does not fit is kept wrapped too,
// so that no rule can make the processor trap.
int32_t integer_operation(int32_t a, int32_t op, int32_t b) noexcept
{
    // Doing +, - and * on the unsigned copies wraps modulo 2^32 instead of overflowing a signed
    // int, so INT32_MAX + 1 gives INT32_MIN.
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t ub = static_cast<uint32_t>(b);
    switch (op) {
    case DXFTokenPlus:
        return static_cast<int32_t>(ua + ub);
    case DXFTokenMinus:
        return static_cast<int32_t>(ua - ub);
    case DXFTokenTimes:
        return static_cast<int32_t>(ua * ub);
    case DXFTokenDivide:
        // Integer division by zero yields 0 instead of trapping.
        if (b == 0)
            return 0;
        // INT32_MIN / -1 would be 2^31, which does not fit; its wrapped value, INT32_MIN, is
        // returned.
        if (a == INT32_MIN && b == -1)
            return INT32_MIN;
        // C++ division truncates toward zero, so -7 / 2 is -3.
        return a / b;
    case DXFTokenAnd:
        return a != 0 && b != 0 ? 1 : 0;
    case DXFTokenOr:
        return a != 0 || b != 0 ? 1 : 0;
    case DXFTokenEqual:
        return a == b ? 1 : 0;
    case DXFTokenLess:
        return a < b ? 1 : 0;
    case DXFTokenLessEqual:
        return a <= b ? 1 : 0;
    case DXFTokenGreater:
        return a > b ? 1 : 0;
    case DXFTokenGreaterEqual:
        return a >= b ? 1 : 0;
    case DXFTokenNotEqual:
        return a != b ? 1 : 0;
    // An operator this switch does not list leaves the left operand as the result.
    default:
        return a;
    }
}

// Comparisons of reals are within 1e-6.
DXFExprValue real_operation(double a, int32_t op, double b)
{
    // All comparisons use this difference. For 1.0000005 against 1.0, d is 5e-7: Equal and
    // LessEqual give 1, Less and Greater give 0.
    const double d = a - b;
    switch (op) {
    case DXFTokenPlus:
        return DXFExprValue::of_real(a + b);
    case DXFTokenMinus:
        return DXFExprValue::of_real(a - b);
    case DXFTokenTimes:
        return DXFExprValue::of_real(a * b);
    case DXFTokenDivide:
        // Real division by zero yields 0.0, matching the integer case.
        return DXFExprValue::of_real(b == 0.0 ? 0.0 : a / b);
    // And and Or on reals test for exact zero, not the tolerance, and produce integers.
    case DXFTokenAnd:
        return DXFExprValue::of_integer(a == 0.0 || b == 0.0 ? 0 : 1);
    case DXFTokenOr:
        return DXFExprValue::of_integer(a != 0.0 || b != 0.0 ? 1 : 0);
    case DXFTokenEqual:
        return DXFExprValue::of_integer(std::fabs(d) < kRealComparisonTolerance ? 1 : 0);
    case DXFTokenNotEqual:
        return DXFExprValue::of_integer(std::fabs(d) < kRealComparisonTolerance ? 0 : 1);
    case DXFTokenLess:
        return DXFExprValue::of_integer(d <= -kRealComparisonTolerance ? 1 : 0);
    case DXFTokenLessEqual:
        return DXFExprValue::of_integer(d < kRealComparisonTolerance ? 1 : 0);
    case DXFTokenGreater:
        return DXFExprValue::of_integer(d >= kRealComparisonTolerance ? 1 : 0);
    case DXFTokenGreaterEqual:
        return DXFExprValue::of_integer(d > -kRealComparisonTolerance ? 1 : 0);
    // As with integers, an operator not listed here returns the left operand.
    default:
        return DXFExprValue::of_real(a);
    }
}

// The first occurrence of b (not empty) in a, or npos. Knuth-Morris-Pratt: a rule may
// subtract long strings, and a plain search takes the product of their lengths.
size_t find_first(const std::string& a, const std::string& b)
{
    // border[i]: the length of the longest proper border of b[0..i].
    std::vector<size_t> border(b.size(), 0);
    // Builds the failure table. For b = "abab" the borders are 0, 0, 1, 2, so a mismatch after
    // "aba" resumes with "a" already matched.
    for (size_t i = 1, k = 0; i < b.size(); ++i) {
        while (k > 0 && b[i] != b[k])
            k = border[k - 1];
        if (b[i] == b[k])
            ++k;
        border[i] = k;
    }
    // k counts how many characters of b are matched so far. A mismatch falls back through border,
    // so each character of a is read once. b must not be empty, or b[0] would be out of range; the
    // caller checks this.
    for (size_t i = 0, k = 0; i < a.size(); ++i) {
        while (k > 0 && a[i] != b[k])
            k = border[k - 1];
        if (a[i] == b[k])
            ++k;
        // The match ends at i, so it starts k - 1 characters earlier. For a = "xabab" and b =
        // "ab", this returns 1 at i = 2.
        if (k == b.size())
            return i + 1 - k;
    }
    return std::string::npos;
}

// a is taken by value so it can be changed in place and moved into the result.
DXFExprValue string_operation(std::string a, int32_t op, const std::string& b)
{
    if (op == DXFTokenPlus) {
        // Appended in place: a chain of sums grows one buffer instead of copying it.
        a += b;
        return DXFExprValue::of_string(std::move(a));
    }
    // Minus removes only the first occurrence, so "a-b-c" - "-" gives "ab-c". If b is empty or
    // longer than a, a is returned unchanged.
    if (op == DXFTokenMinus) {
        if (!b.empty() && b.size() <= a.size()) {
            const size_t found = find_first(a, b);
            if (found != std::string::npos)
                a.erase(found, b.size());
        }
        return DXFExprValue::of_string(std::move(a));
    }
    // Times, Divide, And and Or on strings leave the left string as the result.
    if (!is_comparison(op))
        return DXFExprValue::of_string(std::move(a));
    // All comparisons use the sign of this one StrCmp result.
    const int32_t order = StrCmp(a.c_str(), b.c_str());
    bool result = false;
    switch (op) {
    case DXFTokenEqual:
        result = order == 0;
        break;
    case DXFTokenLess:
        result = order < 0;
        break;
    case DXFTokenLessEqual:
        result = order <= 0;
        break;
    case DXFTokenGreater:
        result = order > 0;
        break;
    case DXFTokenGreaterEqual:
        result = order >= 0;
        break;
    // Only NotEqual is left here, because non-comparisons returned above.
    default:
        result = order != 0;
        break;
    }
    return DXFExprValue::of_integer(result ? 1 : 0);
}

// Only these three types can take part in an operation. Any other type is rejected with
// DXFExprNoType.
bool has_known_type(const DXFExprValue& value) noexcept
{
    return value.type == DXFExprValue::Integer || value.type == DXFExprValue::Real ||
           value.type == DXFExprValue::String;
}

// A recursive-descent parser that evaluates while it parses. Precedence from loosest to tightest
// is or, and, comparison, sum, product, unary, primary, and each binary level is left-associative.
// For "1 + 2 * 3 > 6 and 1", the product gives 6, the sum 7, the comparison 1, and the and 1.
// Comparisons chain on their results: "3 > 2 > 1" becomes 1 > 1, which is 0.
class Parser {
public:
    explicit Parser(DXFExprScanner& scanner) : m_scanner(scanner) {}

    DXFExprValue expression()
    {
        DXFExprValue value = and_term();
        // Every loop stops as soon as the scanner has failed, so evaluation ends at the first
        // error.
        while (!m_scanner.failed() && m_scanner.token() == DXFTokenOr) {
            m_scanner.next();
            const DXFExprValue right = and_term();
            value = ExprApply(m_scanner, std::move(value), DXFTokenOr, right);
        }
        return value;
    }

private:
    DXFExprValue and_term()
    {
        DXFExprValue value = comparison();
        while (!m_scanner.failed() && m_scanner.token() == DXFTokenAnd) {
            m_scanner.next();
            const DXFExprValue right = comparison();
            value = ExprApply(m_scanner, std::move(value), DXFTokenAnd, right);
        }
        return value;
    }

    DXFExprValue comparison()
    {
        DXFExprValue value = sum();
        while (!m_scanner.failed() && is_comparison(m_scanner.token())) {
            const int32_t op = m_scanner.token();
            m_scanner.next();
            const DXFExprValue right = sum();
            value = ExprApply(m_scanner, std::move(value), op, right);
        }
        return value;
    }

    DXFExprValue sum()
    {
        DXFExprValue value = product();
        while (!m_scanner.failed() &&
               (m_scanner.token() == DXFTokenPlus || m_scanner.token() == DXFTokenMinus)) {
            const int32_t op = m_scanner.token();
            m_scanner.next();
            const DXFExprValue right = product();
            value = ExprApply(m_scanner, std::move(value), op, right);
        }
        return value;
    }

    DXFExprValue product()
    {
        DXFExprValue value = unary();
        while (!m_scanner.failed() &&
               (m_scanner.token() == DXFTokenDivide || m_scanner.token() == DXFTokenTimes)) {
            const int32_t op = m_scanner.token();
            m_scanner.next();
            const DXFExprValue right = unary();
            value = ExprApply(m_scanner, std::move(value), op, right);
        }
        return value;
    }

    // Only one prefix operator is taken, and its operand is a primary. "--1" therefore fails with
    // a syntax error unless it is written "-(-1)", and "-2 * 3" is (-2) * 3.
    DXFExprValue unary()
    {
        const int32_t op = m_scanner.token();
        if (op != DXFTokenNot && op != DXFTokenPlus && op != DXFTokenMinus)
            return primary();
        m_scanner.next();
        DXFExprValue value = primary();
        if (m_scanner.failed())
            return value;
        return apply_unary(op, std::move(value));
    }

    DXFExprValue apply_unary(int32_t op, DXFExprValue value)
    {
        switch (value.type) {
        case DXFExprValue::Integer:
            if (op == DXFTokenNot)
                value.integer = value.integer == 0 ? 1 : 0;
            else if (op == DXFTokenMinus)
                value.integer = static_cast<int32_t>(0u - static_cast<uint32_t>(value.integer));
            return value;
        case DXFExprValue::Real:
            // "not" on a real yields 1.0 or 0.0 with an exact zero test.
            if (op == DXFTokenNot)
                value.real = value.real == 0.0 ? 1.0 : 0.0;
            else if (op == DXFTokenMinus)
                value.real = -value.real;
            return value;
        // On strings, "not" reverses the text, "+" upper-cases it and "-" lower-cases it, each in
        // place.
        case DXFExprValue::String:
            if (op == DXFTokenNot)
                std::reverse(value.string.begin(), value.string.end());
            else if (op == DXFTokenPlus)
                StrUpper(value.string.data());
            else
                StrLower(value.string.data());
            return value;
        default:
            m_scanner.record_error(DXFExprNoType);
            return value;
        }
    }

    DXFExprValue primary()
    {
        DXFExprValue value;
        switch (m_scanner.token()) {
        case DXFTokenOpen:
            // The nesting bound is enforced here. The error is placed at the start of the "("
            // token, that is, the current position minus the token's length.
            if (m_depth >= kExprMaxDepth) {
                m_scanner.record_error_at(DXFExprTooDeep,
                                          m_scanner.position() - m_scanner.token_length());
                return value;
            }
            ++m_depth;
            m_scanner.next();
            value = expression();
            --m_depth;
            if (m_scanner.failed())
                return value;
            // A missing ")" is recorded without consuming the token that stands in its place.
            if (m_scanner.token() != DXFTokenClose)
                m_scanner.record_error(DXFExprMissingParen);
            else
                m_scanner.next();
            return value;
        case DXFTokenIdentifier:
            // Identifiers are resolved as properties of the scanner's item.
            value = ExprProperty(m_scanner, m_scanner.text());
            break;
        case DXFTokenInteger:
            value = DXFExprValue::of_integer(StrToLong(m_scanner.text().c_str(), nullptr, 0));
            break;
        case DXFTokenReal:
            value = DXFExprValue::of_real(StrToDouble(m_scanner.text().c_str(), nullptr));
            break;
        case DXFTokenString:
            value = DXFExprValue::of_string(m_scanner.text());
            break;
        case DXFTokenClose:
            // An empty primary, the integer 0; the ")" is left for the caller.
            return value;
        default:
            m_scanner.record_error(DXFExprSyntax);
            return value;
        }
        // The scanner advances only when the token was used successfully, so a failure keeps the
        // position where it occurred.
        if (!m_scanner.failed())
            m_scanner.next();
        return value;
    }

    DXFExprScanner& m_scanner;
    int32_t m_depth = 0; // of the parentheses open around the current token
};

// After an expression: anything but the end is left over.
void check_leftover(DXFExprScanner& scanner)
{
    // Anything but the end token after a complete expression, as in "1 2", is a syntax error.
    // Stepping back first moves the reported position back to the leftover token.
    if (scanner.failed() || scanner.token() == DXFTokenEnd)
        return;
    scanner.step_back();
    scanner.record_error(DXFExprSyntax);
}

void report(const DXFExprScanner& scanner, int32_t* error, int32_t* position) noexcept
{
    if (error != nullptr)
        *error = scanner.error();
    // With no error, the position is reported as -1.
    if (position != nullptr)
        *position = scanner.error() != 0 ? scanner.error_position() : -1;
}

void report(int32_t code, int32_t at, int32_t* error, int32_t* position) noexcept
{
    if (error != nullptr)
        *error = code;
    if (position != nullptr)
        *position = at;
}

// Integers are true when nonzero. Reals are true when their magnitude is at least 1e-6, so 5e-7
// counts as false.
bool is_true(const DXFExprValue& value) noexcept
{
    if (value.type == DXFExprValue::Integer)
        return value.integer != 0;
    return std::fabs(value.real) >= kRealComparisonTolerance;
}

// The text a "layer" assignment names: "%ld" for an integer, "%lf" for a real.
std::string layer_text(const DXFExprValue& value)
{
    // Integer 7 becomes "7". "%lf" prints six decimals, so 2.5 becomes "2.500000" as a layer name.
    char buffer[512];
    switch (value.type) {
    case DXFExprValue::Integer:
        std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(value.integer));
        break;
    case DXFExprValue::Real:
        std::snprintf(buffer, sizeof buffer, "%lf", value.real);
        break;
    default:
        // Copying through c_str() cuts the string at its first NUL character. An empty result is
        // rejected by assign.
        return value.string.c_str();
    }
    return buffer;
}

void assign(DXFExprScanner& scanner, const std::string& name, const DXFExprValue& value)
{
    // "layer" is not passed to ExprSetProperty. Instead the text is resolved to a layer-table
    // index, and that index is stored on the item.
    if (name == "layer") {
        const std::string text = layer_text(value);
        if (text.empty()) {
            scanner.record_error(DXFExprBadProperty);
            return;
        }
        const LayerTableRec& layers = scanner.drawing()->dxf_LayerTable;
        const int32_t layer = GetLayer(&scanner.drawing()->dxf_LayerTable, text.c_str());
        // GetLayer answers the automatic layer when it cannot add the new one.
        if (layer < 0 || layer >= layers.lt_N || layers.lt_Layers[layer] == nullptr ||
            StrCmp(layers.lt_Layers[layer]->ld_Name, text.c_str()) != 0) {
            scanner.record_error(DXFExprNoMemory);
            return;
        }
        scanner.item()->it_Header.ih_Layer = layer;
        return;
    }
    // Every other name goes through ExprSetProperty, and a refusal there counts as a syntax error.
    if (!ExprSetProperty(scanner, name, value))
        scanner.record_error(DXFExprSyntax);
}

}

std::string ExprValueText(const DXFExprValue& value)
{
    char buffer[512];
    switch (value.type) {
    case DXFExprValue::Integer:
        std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(value.integer));
        break;
    case DXFExprValue::Real:
        // Reals mixed with strings get ten decimals, so 1.5 + "x" gives "1.5000000000x". This
        // differs from layer_text's six.
        std::snprintf(buffer, sizeof buffer, "%10.10lf", value.real);
        break;
    default:
        return value.string;
    }
    return buffer;
}

// When a string is involved, both sides are compared or joined as text. Two integers stay integer.
// Otherwise the operands are promoted to double, so 1 / 2 is 0 but 1 / 2.0 is 0.5.
DXFExprValue ExprApply(DXFExprScanner& scanner, DXFExprValue a, int32_t op, const DXFExprValue& b)
{
    if (!has_known_type(a) || !has_known_type(b)) {
        scanner.record_error(DXFExprNoType);
        return a;
    }
    if (a.type == DXFExprValue::String || b.type == DXFExprValue::String) {
        std::string left = a.type == DXFExprValue::String ? std::move(a.string) : ExprValueText(a);
        return string_operation(std::move(left), op,
                                b.type == DXFExprValue::String ? b.string : ExprValueText(b));
    }
    if (a.type == DXFExprValue::Integer && b.type == DXFExprValue::Integer)
        return DXFExprValue::of_integer(integer_operation(a.integer, op, b.integer));
    const double left = a.type == DXFExprValue::Real ? a.real : a.integer;
    const double right = b.type == DXFExprValue::Real ? b.real : b.integer;
    return real_operation(left, op, right);
}

int32_t ExprEvaluateCondition(DXFDrawingRec* drawing, ItemRec* item, const char* text,
                              int32_t* error, int32_t* position) noexcept
{
    // Without a drawing or an item, the error is DXFExprNoItem at position 0 and the result is
    // false.
    if (drawing == nullptr || item == nullptr) {
        report(DXFExprNoItem, 0, error, position);
        return 0;
    }
    report(0, -1, error, position);
    // Empty or null text is false with no error reported.
    if (text == nullptr || text[0] == '\0')
        return 0;
    DXFExprScanner scanner(text, drawing, item);
    try {
        DXFExprValue value;
        // Text holding only blanks leaves the value as the default integer 0, which is false.
        if (scanner.next() != DXFTokenEnd && !scanner.failed())
            value = Parser(scanner).expression();
        check_leftover(scanner);
        // A string cannot serve as a condition, so it is reported as DXFExprBadProperty at
        // position 0.
        if (value.type == DXFExprValue::String)
            scanner.replace_error(DXFExprBadProperty, 0);
        report(scanner, error, position);
        return scanner.failed() ? 0 : (is_true(value) ? 1 : 0);
    } catch (...) {
        report(DXFExprNoMemory, scanner.position(), error, position);
        return 0;
    }
}

// The statement has the form "name = expression". The first token's text is taken as the name
// whatever kind of token it was.
void ExprRunStatement(DXFDrawingRec* drawing, ItemRec* item, const char* text, int32_t* error,
                      int32_t* position) noexcept
{
    if (drawing == nullptr || item == nullptr) {
        report(DXFExprNoItem, 0, error, position);
        return;
    }
    report(0, -1, error, position);
    if (text == nullptr || text[0] == '\0')
        return;
    DXFExprScanner scanner(text, drawing, item);
    try {
        scanner.next();
        const std::string name = scanner.text();
        if (!scanner.failed() && scanner.next() != DXFTokenEqual)
            scanner.record_error(DXFExprSyntax);
        DXFExprValue value;
        // An empty right side leaves the value as integer 0, so "layer =" assigns layer "0".
        if (!scanner.failed() && scanner.next() != DXFTokenEnd && !scanner.failed())
            value = Parser(scanner).expression();
        check_leftover(scanner);
        // Nothing is assigned unless the whole statement parsed without error.
        if (!scanner.failed())
            assign(scanner, name, value);
        report(scanner, error, position);
    } catch (...) {
        report(DXFExprNoMemory, scanner.position(), error, position);
    }
}

}
