// The text lines at the end of the maker's part and nest files, taken from the file
// image as a line reader with room for 510 characters reads them: LF, CR and CR LF end
// a line and are taken with it; a longer line is cut and goes on as the next one.
#ifndef TRENNIC_LIBRARY_TEXT_LINE_READER_H
#define TRENNIC_LIBRARY_TEXT_LINE_READER_H

#include <cstddef>
#include <cstdint>
#include <span>

namespace trennic {

// The longest line; a longer one goes on as the next line.
constexpr size_t kMaxTextLineLength = 510;

using TextLine = char[kMaxTextLineLength + 1];

class TextLineReader {
public:
    // The bytes must outlive the reader.
    explicit TextLineReader(std::span<const uint8_t> text) : m_text(text) {}

    // Copies the next line, NUL-terminated, into line; false (line untouched) when no
    // byte is left.
    bool next(TextLine& line)
    {
        if (m_position >= m_text.size())
            return false;
        size_t length = 0;
        while (length < kMaxTextLineLength && m_position < m_text.size()) {
            const auto c = static_cast<char>(m_text[m_position++]);
            if (c == '\n')
                break;
            if (c == '\r') {
                if (m_position < m_text.size() && m_text[m_position] == '\n')
                    ++m_position;
                break;
            }
            line[length++] = c;
        }
        line[length] = '\0';
        return true;
    }

private:
    std::span<const uint8_t> m_text;
    size_t m_position = 0;
};

}

#endif
