// File names as text: no file system is asked.

#include "framework/sysutils.h"

#include <string_view>

namespace fw {

namespace {

// Both '/' and '\\' count as separators on every platform, so every helper below splits names
// written either way.
bool is_delimiter(QChar c)
{
    return c == u'/' || c == u'\\';
}

// The index of the last separator, -1 without one.
qsizetype last_delimiter(const QString& path)
{
    // The post-decrement test makes the first index read size - 1 and the last index read 0; on an
    // empty path the body never runs and the result is -1.
    for (qsizetype i = path.size(); i-- > 0;) {
        if (is_delimiter(path[i]))
            return i;
    }
    return -1;
}

// The index of the '.' that starts the name's extension, -1 without one.
qsizetype extension_start(const QString& path)
{
    // The scan stops at the first separator from the end, so a dot inside a folder name does not
    // count: "a.b/c" gives -1, "c.tar.gz" gives the index of the dot before "gz", and ".profile"
    // gives the dot at the name's start.
    for (qsizetype i = path.size(); i-- > 0;) {
        if (path[i] == u'.')
            return i;
        if (is_delimiter(path[i]))
            return -1;
    }
    return -1;
}

}

bool IsPathDelimiter(const QString& path, qsizetype index)
{
    // The bounds check turns the size - 1 of an empty path (-1) into false, so callers may pass it
    // unchecked.
    return index >= 0 && index < path.size() && is_delimiter(path[index]);
}

QString ExtractFileName(const QString& path)
{
    // With no separator, -1 + 1 gives 0 and the whole path is the name; "a/b.txt" gives 1 + 1 = 2
    // and so "b.txt".
    return path.mid(last_delimiter(path) + 1);
}

QString ExtractFilePath(const QString& path)
{
    // The separator is kept: "a/b.txt" gives "a/"; with no separator left(0) gives an empty
    // string.
    return path.left(last_delimiter(path) + 1);
}

QString ExtractFileExt(const QString& path)
{
    const qsizetype start = extension_start(path);
    // The extension includes its dot: "a/b.txt" gives ".txt", "a.b/c" gives an empty string.
    return start < 0 ? QString() : path.mid(start);
}

QString ChangeFileExt(const QString& path, const QString& extension)
{
    const qsizetype start = extension_start(path);
    // The new extension carries its own dot: "a/b.txt" with ".log" and "a/b" with ".log" both give
    // "a/b.log", and an empty extension strips the old one.
    return (start < 0 ? path : path.left(start)) + extension;
}

QString IncludeTrailingPathDelimiter(const QString& path)
{
    // An empty path fails the test (index -1) and becomes the single PathDelim.
    if (IsPathDelimiter(path, path.size() - 1))
        return path;
    return path + QChar(PathDelim);
}

QString ExcludeTrailingPathDelimiter(const QString& path)
{
    // Only one separator goes: "a//" gives "a/".
    if (IsPathDelimiter(path, path.size() - 1))
        return path.left(path.size() - 1);
    return path;
}

// A byte of a name that is no UTF-8 travels in the text as the lone low surrogate
// U+DC00 + byte, which no UTF-8 text decodes to: every name comes back byte for byte.
namespace {

// Bytes 0x80 .. 0xFF map to U+DC80 .. U+DCFF; bytes below 0x80 always decode as themselves, so
// only the upper half ever needs escaping.
constexpr char16_t kEscapedByte = 0xDC00;

// The length of the well-formed UTF-8 sequence at the start of bytes, 0 for none.
size_t utf8_sequence(std::string_view bytes, char32_t& code)
{
    // Reads bytes[0] unchecked: bytes must not be empty, which PathFromUtf8's loop guarantees.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    size_t length = 0;
    char32_t low = 0; // the least code of the length: shorter forms are not UTF-8
    // 0xC0 and 0xC1 would only start overlong two-byte forms, 0xF5 and above would pass U+10FFFF,
    // and 0x80 .. 0xBF are continuation bytes, so all of these fall to the else and give 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        low = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        low = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        low = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short at the end gives 0, so each of its bytes is escaped on its own.
    if (bytes.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u)
            return 0;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    // E0 80 80 decodes to 0, below 0x800, and fails; ED A0 80 decodes to U+D800, a surrogate, and
    // fails; F4 90 80 80 decodes to 0x110000 and fails.
    if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void append_utf8(std::string& out, char32_t code)
{
    // Expects a code point up to 0x10FFFF that is no surrogate; both callers in this file keep to
    // that.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}

std::string PathToUtf8(const QString& path)
{
    std::string out;
    out.reserve(static_cast<size_t>(path.size()));
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = path[i].unicode();
        // A high surrogate counts as a pair only when a low one follows within the string; a pair
        // is encoded as one four-byte sequence and both units are consumed.
        if (QChar::isHighSurrogate(unit) && i + 1 < size && path[i + 1].isLowSurrogate()) {
            append_utf8(out, QChar::surrogateToUcs4(unit, path[i + 1].unicode()));
            ++i;
        } else if (unit >= kEscapedByte + 0x80 && unit <= kEscapedByte + 0xFF) {
            out += static_cast<char>(unit - kEscapedByte);
        } else if (QChar::isSurrogate(unit)) {
            // Any other lone surrogate cannot be written in UTF-8 and becomes U+FFFD (EF BF BD),
            // so it does not come back unchanged.
            append_utf8(out, char32_t{QChar::ReplacementCharacter});
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

QString PathFromUtf8(std::string_view bytes)
{
    QString out;
    // Each input byte makes at most one UTF-16 unit (four bytes make two), so the byte count is an
    // upper bound for the result.
    out.reserve(static_cast<qsizetype>(bytes.size()));
    while (!bytes.empty()) {
        char32_t code = 0;
        size_t length = utf8_sequence(bytes, code);
        if (length == 0) {
            // Only the first byte is escaped and the scan moves one byte on, so decoding picks up
            // again at the next byte: "\xFF" gives U+DCFF.
            out +=
                QChar(static_cast<char16_t>(kEscapedByte + static_cast<unsigned char>(bytes[0])));
            length = 1;
        } else if (QChar::requiresSurrogates(code)) {
            out += QChar(QChar::highSurrogate(code));
            out += QChar(QChar::lowSurrogate(code));
        } else {
            out += QChar(static_cast<char16_t>(code));
        }
        bytes.remove_prefix(length);
    }
    return out;
}

}
