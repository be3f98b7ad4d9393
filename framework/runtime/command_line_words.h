// The words of a Win32 command line.
#ifndef FRAMEWORK_RUNTIME_COMMAND_LINE_WORDS_H
#define FRAMEWORK_RUNTIME_COMMAND_LINE_WORDS_H

#include <QtCore/QString>

#include <vector>

namespace fw::detail {

// Splits as Win32 programs split their command line, by the rules of the platform's
// splitter of the lines it starts programs with (and of its builder's quoting): blanks
// and tabs before the first word are skipped (a line of nothing else has no words); the
// first word runs to the next blank or tab, or between double quotes; in the others
// blanks and tabs separate, double quotes group, two double quotes within a quoted part
// give one and the part goes on, 2n backslashes before a double quote give n
// backslashes (and the quote groups), 2n + 1 give n and a literal quote, other
// backslashes stand for themselves.
std::vector<QString> split_command_line(const QString& line);

}

#endif
