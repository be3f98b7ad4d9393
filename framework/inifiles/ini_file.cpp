// TIniFile: reads and rewrites private-profile files line by line.

#include "framework/inifiles.h"

#include "platform/files.h"
#include "platform/kernel.h"
#include "runtime/text_decoding.h"

#include <optional>
#include <string>
#include <vector>

namespace fw {

namespace {

// ReadString cuts every result, a fallback included, to this many UTF-16 units, so a stored value
// of 3000 units reads back as its first 2048.
constexpr qsizetype kMaxValueLength = 2048;

// The lines of a settings file and the line end it uses.
struct IniLines {
    // Lines without their line ends; writing puts line_end after each of them.
    std::vector<QString> lines;
    // Stays "\n" for a new or empty file; split_lines sets "\r\n" when the file's first line break
    // follows a '\r'.
    QString line_end = QStringLiteral("\n");
};

// Only space and tab count here, unlike Trim, which also drops control characters.
bool is_blank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trim_blanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && is_blank(text[first]))
        ++first;
    while (last > first && is_blank(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

// The section a line opens, or nothing when it opens none.
std::optional<QString> section_of(const QString& line)
{
    // A line opens a section when its first non-blank is '['; the name runs to the first ']' or,
    // without one, to the line's end, and is trimmed, so "  [ Main ] ; x" and "[Main" both give
    // "Main".
    const QString trimmed = trim_blanks(line);
    if (!trimmed.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(u']', 1);
    // A length of -1 takes the rest of the line; close - 1 is the name's length from index 1.
    return trim_blanks(trimmed.mid(1, close < 0 ? -1 : close - 1));
}

// The key of a "key=value" line (not a comment), or nothing.
std::optional<QString> key_of(const QString& line)
{
    // Comments and headers are never keys. The key is the trimmed text before the first '=', so "a
    // = b = c" gives "a", and "=x" gives an empty key.
    const QString trimmed = trim_blanks(line);
    if (trimmed.startsWith(u';') || trimmed.startsWith(u'['))
        return std::nullopt;
    const qsizetype equals = trimmed.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    return trim_blanks(trimmed.left(equals));
}

QString value_of(const QString& line)
{
    // Only called on lines that key_of accepted, so an '=' is present. One pair of matching quotes
    // is removed: "\"a b\"" gives "a b", while "\"x'" or a lone quote stays as it is.
    QString value = trim_blanks(line.mid(line.indexOf(u'=') + 1));
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

// The index of the first line of the section's body (after its header), or nothing.
std::optional<size_t> find_section(const IniLines& ini, const QString& section)
{
    // The first header that matches without regard to case wins; a later section of the same name
    // is neither read nor written.
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        const std::optional<QString> name = section_of(ini.lines[i]);
        if (name && SameText(*name, section))
            return i + 1;
    }
    return std::nullopt;
}

// The end of the section body that starts at begin: the next section's header or the
// end of the file.
size_t section_end(const IniLines& ini, size_t begin)
{
    size_t i = begin;
    // Any line whose first non-blank is '[' ends the body, even one inside what looks like a
    // value.
    while (i < ini.lines.size() && !section_of(ini.lines[i]))
        ++i;
    return i;
}

// Searches the half-open range begin .. end; the first matching key wins.
std::optional<size_t> find_key(const IniLines& ini, size_t begin, size_t end, const QString& ident)
{
    for (size_t i = begin; i < end; ++i) {
        const std::optional<QString> key = key_of(ini.lines[i]);
        if (key && SameText(*key, ident))
            return i;
    }
    return std::nullopt;
}

IniLines split_lines(const QString& text)
{
    IniLines ini;
    // The file's first line break alone decides the line end for every line written back. A break
    // at index 0 has no character before it to check.
    const qsizetype first_break = text.indexOf(u'\n');
    if (first_break > 0 && text[first_break - 1] == u'\r')
        ini.line_end = QStringLiteral("\r\n");
    TStringList lines;
    lines.SetText(text);
    ini.lines.reserve(static_cast<size_t>(lines.Count()));
    for (int i = 0; i < lines.Count(); ++i)
        ini.lines.push_back(lines.Strings(i));
    return ini;
}

// The file's lines; an empty file for one that does not exist, nothing for one that
// exists and cannot be read.
std::optional<IniLines> read_lines(const QString& file_name)
{
    // A missing file gives no lines, so WriteString creates it. A read or decoding failure gives
    // nothing; ReadString then returns the fallback and WriteString raises, so an unreadable file
    // is not overwritten.
    if (!FileExists(file_name))
        return IniLines{};
    try {
        TMemoryStream bytes;
        bytes.LoadFromFile(file_name);
        const auto* data = static_cast<const std::byte*>(bytes.Memory());
        return split_lines(detail::decode_text({data, static_cast<size_t>(bytes.Size())}));
    } catch (const Exception&) {
        return std::nullopt;
    }
}

[[noreturn]] void write_error(const QString& file_name)
{
    throw EIniFileException(QStringLiteral("Unable to write to %1").arg(file_name));
}

// WriteFile may write less than asked, so this loops; each call writes at most 2^30 bytes to fit a
// DWORD. A write of zero bytes counts as a failure, which keeps the loop from spinning. The flush
// comes before the rename, so the data reaches the disk first.
[[nodiscard]] bool write_all(HANDLE file, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD part = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, part, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return FlushFileBuffers(file) != FALSE;
}

// Writes the whole file into a new file beside it and puts that in its place, so the
// file is never seen half written.
void replace_file(const QString& file_name, const std::string& bytes)
{
    // Temporary names run from path + ".~0" to ".~99". CREATE_NEW refuses a name that is already
    // taken, and the next number is tried; any other failure, or 100 taken names, raises
    // EIniFileException.
    const std::string path = PathToUtf8(file_name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = path + ".~" + std::to_string(attempt);
        const HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            write_error(file_name);
        }
        const bool written = write_all(file, bytes);
        // Closed whether or not the writing succeeded, and before the move, because the file was
        // opened without sharing.
        CloseHandle(file);
        // On any failure the temporary file is deleted and the original stays as it was.
        if (written && MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
            return;
        DeleteFileA(temporary.c_str());
        write_error(file_name);
    }
    write_error(file_name);
}

}

QString TIniFile::ReadString(const QString& section, const QString& ident,
                             const QString& fallback) const
{
    // Reads the file again on every call; nothing is cached. An unreadable file, a missing section
    // and a missing key all give the fallback.
    const std::optional<IniLines> ini = read_lines(m_file_name);
    QString value = fallback;
    if (ini) {
        if (const std::optional<size_t> begin = find_section(*ini, section)) {
            const size_t end = section_end(*ini, *begin);
            if (const std::optional<size_t> line = find_key(*ini, *begin, end, ident))
                value = value_of(ini->lines[*line]);
        }
    }
    return value.left(kMaxValueLength);
}

int32_t TIniFile::ReadInteger(const QString& section, const QString& ident, int32_t fallback) const
{
    // An empty fallback makes a missing key fail TryStrToInt too, so "x=$1F" gives 31, while a
    // missing key or "x=12abc" gives the fallback.
    const QString text = ReadString(section, ident, QString());
    int32_t value = 0;
    return TryStrToInt(text, value) ? value : fallback;
}

bool TIniFile::ReadBool(const QString& section, const QString& ident, bool fallback) const
{
    // Any non-zero integer is true; text such as "yes" is no integer and gives the fallback.
    return ReadInteger(section, ident, fallback ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    // Each write reads, edits and rewrites the whole file.
    std::optional<IniLines> ini = read_lines(m_file_name);
    if (!ini)
        write_error(m_file_name);
    // The value goes out unquoted, so blanks at its ends and one pair of matching quotes around it
    // are lost when it is read back.
    const QString line = ident + u'=' + value;
    if (const std::optional<size_t> begin = find_section(*ini, section)) {
        const size_t end = section_end(*ini, *begin);
        if (const std::optional<size_t> existing = find_key(*ini, *begin, end, ident)) {
            // The whole line is replaced, so the key takes the spelling of ident, and blanks
            // around '=' go.
            ini->lines[*existing] = line;
        } else {
            // After the section's last line that is not blank.
            size_t at = end;
            while (at > *begin && trim_blanks(ini->lines[at - 1]).isEmpty())
                --at;
            ini->lines.insert(ini->lines.begin() + static_cast<std::ptrdiff_t>(at), line);
        }
    } else {
        // A new section goes at the end of the file, with no blank line before it.
        ini->lines.push_back(u'[' + section + u']');
        ini->lines.push_back(line);
    }

    QString text;
    // The last line gets a line end too, so the file always ends with a line break.
    for (const QString& each : ini->lines) {
        text += each;
        text += ini->line_end;
    }
    // The text is written as UTF-8 (toStdString).
    replace_file(m_file_name, text.toStdString());
}

void TIniFile::WriteInteger(const QString& section, const QString& ident, int32_t value)
{
    WriteString(section, ident, IntToStr(value));
}

void TIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    // "1" and "0" read back through ReadBool as true and false.
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

}
