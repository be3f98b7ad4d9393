// Splitting a command line into its words, as the platform splits the lines it starts
// programs with.

#include "runtime/command_line_words.h"

namespace fw::detail {

std::vector<QString> split_command_line(const QString& line)
{
    std::vector<QString> words;
    qsizetype i = 0;
    const qsizetype n = line.size();
    // For example, "p a\\\"b \"c d\" \"\"" gives "p", "a\"b", "c d" and an empty word.
    auto is_space = [&line](qsizetype at) { return line[at] == u' ' || line[at] == u'\t'; };

    while (i < n && is_space(i))
        ++i;
    if (i == n)
        return words;

    // The program: no escapes.
    QString program;
    // In the program word backslashes are literal, and an unclosed quote runs to the end of the
    // line.
    if (line[i] == u'"') {
        ++i;
        while (i < n && line[i] != u'"')
            program += line[i++];
        if (i < n)
            ++i;
    } else {
        while (i < n && !is_space(i))
            program += line[i++];
    }
    words.push_back(program);

    for (;;) {
        while (i < n && is_space(i))
            ++i;
        if (i >= n)
            break;
        QString word;
        bool quoted = false;
        // Within a quoted part, blanks and tabs do not end the word.
        while (i < n && (quoted || !is_space(i))) {
            qsizetype backslashes = 0;
            while (i < n && line[i] == u'\\') {
                ++backslashes;
                ++i;
            }
            if (i < n && line[i] == u'"') {
                // Three backslashes before a quote give one backslash and a literal quote, because
                // the count is odd.
                word += QString(backslashes / 2, u'\\');
                if (backslashes % 2 == 1) {
                    word += u'"';
                } else if (quoted && i + 1 < n && line[i + 1] == u'"') {
                    // Two double quotes within a quoted part: one, and the part goes on.
                    word += u'"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
                continue;
            }
            // Backslashes that are not before a quote are copied as they are. The check that
            // follows is needed because the backslashes may have ended at the line's end or at an
            // unquoted blank.
            word += QString(backslashes, u'\\');
            if (i < n && (quoted || !is_space(i)))
                word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

}
