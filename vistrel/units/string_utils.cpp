/*
 * Text helpers: a number reader that accepts either decimal mark and a sign, fixed and
 * trailing-zero-trimmed number formatting, blank trimming, file extension splitting and comparing,
 * keyed value lookup in line lists, and splitting a command line into words. GetKeyInt and
 * GetKeyFloat go through GetKeyValue, and FormatTrimmed builds on FormatFixed. GetCommandLineParam
 * hands the process's command line to GetCommandLineParamOf, which steps through it with
 * NextCommandLineWord.
 */
#include "units/string_utils.h"

#include "framework/classes.h"
#include "framework/sysutils.h"

#include "platform/kernel.h"

#include <cmath>

namespace vistrel {

namespace {

// At most 8 fraction digits are read so they fit an int32 (99999999 is below 2^31); later digits
// are dropped, not rounded.
constexpr qsizetype kMaxFractionDigits = 8;
// Longer words keep only their first 4096 characters, but the rest is still stepped over.
constexpr qsizetype kMaxWordLength = 4096;

// The fixed text of x with `decimals` places, as the framework formats "%.*f".
QString fixed_text(int decimals, double x)
{
    // A negative count is formatted as 0 places.
    return fw::Format(QStringLiteral("%.*f"), {decimals < 0 ? 0 : decimals, x});
}

QString without_leading_blanks(const QString& text)
{
    qsizetype first = 0;
    while (first < text.size() && text[first] == u' ')
        ++first;
    return text.mid(first);
}

}

double StrToFloatTolerant(const QString& text)
{
    QString s = TrimBlanks(text);
    if (s.isEmpty())
        return 0;
    // Only the first comma becomes a point, so "3,25" reads like "3.25".
    const qsizetype comma = s.indexOf(u',');
    if (comma >= 0)
        s[comma] = u'.';
    bool negative = false;
    if (s.front() == u'-' || s.front() == u'+') {
        negative = s.front() == u'-';
        s.remove(0, 1);
        if (s.isEmpty())
            return 0;
    }
    // The whole and fraction parts are read separately. For "-3,25" the whole "3" gives 3 and the
    // fraction "25" gives 25 / 10^2 = 0.25, so the result is -3.25. For ".5" the whole part is
    // empty and the result is 0.5. Any part that does not parse makes the result 0.
    const qsizetype point = s.indexOf(u'.');
    const QString whole = point < 0 ? s : s.left(point);
    const QString fraction = point < 0 ? QString() : s.mid(point + 1, kMaxFractionDigits);

    double value = 0;
    if (!whole.isEmpty() && !fw::TryStrToFloat(whole, value))
        return 0;
    int32_t digits = 0;
    if (!fraction.isEmpty() && !fw::TryStrToInt(fraction, digits))
        return 0;
    // The divisor counts the fraction's characters, leading zeros included, so "07" adds 0.07.
    if (digits > 0)
        value += digits / std::pow(10.0, static_cast<double>(fraction.size()));
    return negative ? -value : value;
}

double RoundToDecimals(int decimals, double x)
{
    // Zero, -0 included, returns 0 at once.
    if (x == 0)
        return 0;
    const double factor = decimals > 0 ? std::pow(10.0, decimals) : 1.0;
    // Halves round upwards: 0.125 at 2 places gives floor(12.5 + 0.5) / 100 = 0.13, and -2.5 at 0
    // places gives -2. A result that overflows or is not a number becomes 0.
    const double result = std::floor(x * factor + 0.5) / factor;
    return std::isfinite(result) ? result : 0;
}

void FormatFixed(bool force_dot, int decimals, bool two_decimals, QString& text, double x)
{
    // two_decimals forces 2 places and a point, whatever decimals says.
    const int places = two_decimals ? 2 : decimals;
    if (places > 0)
        x = RoundToDecimals(places, x);
    text = fixed_text(places, x);
    // A decimal comma from the formatting is turned into a point.
    const qsizetype comma = text.indexOf(u',');
    if (comma >= 0)
        text[comma] = u'.';
    if ((two_decimals || force_dot) && !text.contains(u'.'))
        text += u'.';
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0) {
        // The fraction is padded with zeros up to places digits; with 0 places and a forced point,
        // "3." stays as it is.
        while (text.size() - point - 1 < places)
            text += u'0';
    }
}

void FormatTrimmed(bool keep_zero, int decimals, QString& text, double x)
{
    FormatFixed(keep_zero, decimals, false, text, x);
    // Text without a point is left as it is, so the zeros of 100 are never trimmed.
    if (!text.contains(u'.'))
        return;
    while (text.endsWith(u'0'))
        text.chop(1);
    // "3.000" trims to "3.", which keep_zero turns into "3.0" and otherwise into "3"; "2.500"
    // gives "2.5".
    if (text.endsWith(u'.')) {
        if (keep_zero)
            text += u'0';
        else
            text.chop(1);
    }
}

QString TrimBlanks(const QString& text)
{
    // Only spaces are trimmed; tabs stay.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.mid(first, last - first);
}

QString DottedExt(const QString& extension)
{
    // A point anywhere in the text, not just at its start, leaves the text as given.
    return extension.contains(u'.') ? extension : u'.' + extension;
}

void SplitFileExt(QString& name, QString& extension)
{
    extension.clear();
    if (!name.contains(u'.'))
        return;
    // The scan goes back from the end to the last point, and the point goes into neither part, so
    // photo.tar.gz splits into photo.tar and gz. A delimiter met first means the point belongs to
    // a folder, and the name is left unsplit. Index 0 is never scanned, so .profile gives an empty
    // name and profile.
    qsizetype stop = name.size() - 1;
    QString scanned;
    while (stop > 0 && name[stop] != u'.') {
        if (name[stop] == u'/' || name[stop] == u'\\')
            return;
        scanned.prepend(name[stop]);
        --stop;
    }
    extension = scanned;
    name = name.left(stop);
}

bool SameFileExt(const QString& file_name, const QString& extension)
{
    // An empty extension is compared as it stands, without a point added; the comparison ignores
    // case.
    const QString wanted = extension.isEmpty() ? extension : DottedExt(extension);
    return fw::AnsiUpperCase(fw::ExtractFileExt(file_name)) == fw::AnsiUpperCase(wanted);
}

void GetKeyValue(const fw::TStrings* lines, const QString& key, int start, QString& value)
{
    value.clear();
    const QString upper_key = fw::AnsiUpperCase(key);
    if (upper_key.isEmpty() || lines == nullptr)
        return;
    for (int i = start < 0 ? 0 : start; i < lines->Count(); ++i) {
        const QString line = lines->Strings(i);
        // The key is matched without regard to case against the line with its leading blanks
        // removed, and the first match from start wins. With key "SCALE=", the line "  scale= 2.5
        // " gives "2.5", so any separator must be part of the key.
        if (!TrimBlanks(fw::AnsiUpperCase(line)).startsWith(upper_key))
            continue;
        // Upper-casing keeps the length, so the key's length ends the key here too.
        value = TrimBlanks(without_leading_blanks(line).mid(upper_key.size()));
        return;
    }
}

int GetKeyInt(const fw::TStrings* lines, const QString& key, int start)
{
    QString value;
    GetKeyValue(lines, key, start, value);
    // A missing key or a value that is not a whole number gives 0.
    return fw::StrToIntDef(value, 0);
}

double GetKeyFloat(const fw::TStrings* lines, const QString& key, int start)
{
    QString value;
    GetKeyValue(lines, key, start, value);
    return StrToFloatTolerant(value);
}

int FindLineStartingWith(int start, const fw::TStrings* lines, const QString& text)
{
    if (text.isEmpty() || lines == nullptr)
        return -1;
    for (int i = start < 0 ? 0 : start; i < lines->Count(); ++i) {
        // Unlike GetKeyValue, this match is case-sensitive and leading blanks count.
        if (lines->Strings(i).startsWith(text))
            return i;
    }
    return -1;
}

const char16_t* NextCommandLineWord(const char16_t* position, QString& word)
{
    const char16_t* p = position;
    for (;;) {
        // Control characters and blanks are skipped, then any empty pair of quotes, so an empty
        // quoted argument produces no word.
        while (*p >= 1 && *p <= 32)
            ++p;
        if (p[0] != u'"' || p[1] != u'"')
            break;
        p += 2;
    }
    word.clear();
    auto keep = [&word](char16_t c) {
        if (word.size() < kMaxWordLength)
            word += QChar(c);
    };
    // A word ends at the first character of 32 or below outside quotes. The quotes are dropped and
    // the text between them, blanks included, joins the word: "a b"c d gives the word a bc and
    // leaves p at the blank before d. An opening quote with no closing one runs to the end of the
    // line.
    while (*p > 32) {
        if (*p != u'"') {
            keep(*p++);
            continue;
        }
        ++p;
        while (*p != 0 && *p != u'"')
            keep(*p++);
        if (*p == u'"')
            ++p;
    }
    return p;
}

void GetCommandLineParamOf(const QString& command_line, int index, QString& param)
{
    // Only a command line whose program is quoted is split; any other leaves param unchanged.
    if (!command_line.startsWith(u'"'))
        return;
    QString line = command_line;
    const qsizetype close = line.indexOf(u'"', 1);
    // A space is put after the program's closing quote when text follows it directly, so "x.exe"-v
    // gives the program as word 0 and -v as word 1.
    if (close > 0 && close + 1 < line.size() && line[close + 1] != u' ')
        line.insert(close + 1, u' ');
    const char16_t* p = reinterpret_cast<const char16_t*>(line.utf16());
    QString word;
    // Word 0 is the program; when the line runs out before index is reached, param is cleared.
    for (int i = 0; i <= index; ++i) {
        if (*p == 0) {
            param.clear();
            return;
        }
        p = NextCommandLineWord(p, word);
    }
    param = word;
}

void GetCommandLineParam(int index, QString& param)
{
    // The platform's narrow command line is read as UTF-8.
    GetCommandLineParamOf(fw::PathFromUtf8(GetCommandLineA()), index, param);
}

}
