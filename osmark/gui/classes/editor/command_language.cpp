// The editor's command language: the tokenizer and the interpreter that runs command
// lines, and the table of the language's own commands.

#include "gui/classes/editor/editor_language.h"

#include "osmark/memory.h"
#include "osmark/strings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace osmark::editor {

namespace {

// The command language's process-wide state: the test that breaks a running command
// (set by the editor's set-up) and the nesting of command lines, shared by every editor.
// GUI thread only (gui/gui_thread.h), where editors run their commands.
struct CommandState {
    EditBreakTest break_test;
    int32_t depth;
};

CommandState& command_state()
{
    constinit static CommandState state{nullptr, 0};
    return state;
}

constexpr int32_t kMaxDepth = 20;
constexpr int32_t kTokenSize = 256; // 255 characters and the NUL
constexpr int32_t kMaxOwnedTokens = 10;

struct Token {
    char* text = nullptr;
    bool quoted = false;
    bool owned = false; // a block of its own (AllocStr), not a piece of the line
};

bool is_name_character(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
}

// Reads tokens out of a line. The line is changed in place: each token's text is moved to
// its start and ended by a NUL.
class Tokenizer {
public:
    Tokenizer(EditData& data, char* line) : m_data(data), m_position(line) {}

    // The rest of the line that no token has taken yet.
    char* rest() const { return m_position; }
    void skip_rest() { m_position += std::strlen(m_position); }

    // The next token, false at the end of the line (or when memory ran out).
    bool next(Token& token)
    {
        token = Token{};
        while (*m_position == ' ')
            ++m_position;
        if (*m_position == '\0')
            return false;
        char* const start = m_position;
        m_length = 0;
        bool owned = false;
        int32_t depth = 0;
        char open = '\0';
        char close = '\0';
        char* p = start;
        while (*p != '\0') {
            const char c = *p;
            if (depth == 0 && c == ' ')
                break;
            if (depth == 0 && c == '(') {
                open = '(';
                close = ')';
            } else if (depth == 0 && c == ')') {
                close = ')';
            }
            if (open != '\0' && c == open) {
                ++depth;
                if (p == start)
                    token.quoted = true;
                else
                    append(c);
                ++p;
                continue;
            }
            if (close != '\0' && c == close) {
                --depth;
                if (depth == 0 && token.quoted)
                    break; // the close ends the group and is dropped with the NUL below
                if (depth < 0 && p == start) {
                    // A leading ')': the rest of the line, spaces included, as it stands.
                    token.quoted = true;
                    ++p;
                    while (*p != '\0')
                        append(*p++);
                    break;
                }
                append(c);
                ++p;
                continue;
            }
            if (c == '$') {
                const char* after = expand(p);
                if (after != nullptr) {
                    owned = true;
                    p = const_cast<char*>(after);
                    continue;
                }
            } else if (c == '^' && p[1] != '\0' && (p[1] & 31) != 0) {
                append(static_cast<char>(p[1] & 31));
                owned = true;
                p += 2;
                continue;
            } else if (c == '\\' && p[1] != '\0') {
                append(p[1]);
                owned = true;
                p += 2;
                continue;
            }
            append(c);
            ++p;
        }
        m_buffer[m_length] = '\0';
        // The character that ended the token goes with it.
        m_position = *p != '\0' ? p + 1 : p;
        if (owned) {
            token.text = string_of(m_buffer.data(), static_cast<size_t>(m_length));
            token.owned = true;
            if (token.text == nullptr) {
                m_data.error_text = "No Memory!";
                return false;
            }
        } else {
            // Nothing was added to the line's characters, so the text fits where it stood.
            std::memmove(start, m_buffer.data(), static_cast<size_t>(m_length) + 1);
            token.text = start;
        }
        return true;
    }

private:
    void append(char c)
    {
        if (m_length < kTokenSize - 1)
            m_buffer[static_cast<size_t>(m_length++)] = c;
    }

    // Expands the variable named after the '$' at p: the place after the name, or NULL
    // when there is no such variable (the '$' is then an ordinary character).
    const char* expand(const char* p)
    {
        const char* name = p + 1;
        const char* end = name;
        const char* after = nullptr;
        if (*name == '(') {
            ++name;
            end = std::strchr(name, ')');
            if (end == nullptr)
                return nullptr;
            after = end + 1;
        } else {
            while (is_name_character(*end))
                ++end;
            after = end;
        }
        if (end == name)
            return nullptr;
        char* key = string_of(name, static_cast<size_t>(end - name));
        if (key == nullptr)
            return nullptr;
        char* value = variable(m_data, key);
        FreeStr(key);
        if (value == nullptr)
            return nullptr;
        const auto length = static_cast<int32_t>(std::strlen(value));
        // A value that would fill the token is dropped whole.
        if (m_length + length < kTokenSize - 1) {
            std::memcpy(m_buffer.data() + m_length, value, static_cast<size_t>(length));
            m_length += length;
        }
        FreeStr(value);
        return after;
    }

    EditData& m_data;
    char* m_position;
    std::array<char, kTokenSize> m_buffer{};
    int32_t m_length = 0;
};

// The blocks of a command line's tokens: the command word's goes after its command, the
// arguments' when the line ends.
class TokenBlocks {
public:
    TokenBlocks() = default;
    TokenBlocks(const TokenBlocks&) = delete;
    TokenBlocks& operator=(const TokenBlocks&) = delete;
    ~TokenBlocks()
    {
        release_word();
        for (int32_t i = 0; i < m_count; ++i)
            FreeStr(m_arguments[static_cast<size_t>(i)]);
    }

    void set_word(const Token& token)
    {
        release_word();
        if (token.owned)
            m_word = token.text;
    }
    void release_word()
    {
        if (m_word != nullptr)
            FreeStr(m_word);
        m_word = nullptr;
    }
    // Keeps an argument's block; false (the block freed) when the line holds too many.
    bool keep_argument(const Token& token)
    {
        if (!token.owned)
            return true;
        if (m_count == kMaxOwnedTokens) {
            FreeStr(token.text);
            return false;
        }
        m_arguments[static_cast<size_t>(m_count++)] = token.text;
        return true;
    }

private:
    char* m_word = nullptr;
    std::array<char*, kMaxOwnedTokens> m_arguments{};
    int32_t m_count = 0;
};

// The argument vector of the running command or macro, put back when it ends.
class ArgumentScope {
public:
    ArgumentScope(EditData& data, char** vector, int32_t count)
        : m_data(data), m_arguments(data.arguments), m_count(data.argument_count)
    {
        data.arguments = vector;
        data.argument_count = count;
    }
    ArgumentScope(const ArgumentScope&) = delete;
    ArgumentScope& operator=(const ArgumentScope&) = delete;
    ~ArgumentScope()
    {
        m_data.arguments = m_arguments;
        m_data.argument_count = m_count;
    }

private:
    EditData& m_data;
    char** m_arguments;
    int32_t m_count;
};

int32_t fail(EditData& data, const char* text)
{
    data.error_text = text;
    return -1;
}

// Reads count argument tokens into vector[1 ..]; false with the error text set.
bool read_arguments(EditData& data, Tokenizer& tokens, TokenBlocks& blocks, char** vector,
                    int32_t count)
{
    for (int32_t i = 1; i <= count; ++i) {
        Token argument;
        if (!tokens.next(argument)) {
            data.error_text = "Bad argument";
            return false;
        }
        if (!blocks.keep_argument(argument)) {
            data.error_text = "Command too complex";
            return false;
        }
        vector[i] = argument.text;
    }
    vector[count + 1] = nullptr;
    return true;
}

// Runs a built-in command whose word was read: -1 when the line must end.
int32_t run_built_in(Object* object, EditData& data, const EditCommand& row, Tokenizer& tokens,
                     TokenBlocks& blocks)
{
    std::array<char*, 8> vector{};
    const int32_t count = std::min(row.argument_count, static_cast<int32_t>(vector.size()) - 2);
    vector[0] = const_cast<char*>(row.name);
    if (!read_arguments(data, tokens, blocks, vector.data(), count))
        return -1;
    if (!command_allowed(data, row))
        return 0;
    if ((row.flags & kCommandTakesRest) != 0) {
        if (data.pending_rest != nullptr)
            FreeStr(data.pending_rest);
        data.pending_rest = string_of(tokens.rest(), std::strlen(tokens.rest()));
        tokens.skip_rest();
    }
    if (command_state().depth == 1 && (row.flags & kCommandNoUndoGroup) == 0)
        start_undo_group(data);
    call_handler(object, data, row, vector.data(), count);
    data.last_command = const_cast<char*>(row.name);
    return (data.flags & kError) != 0 ? -1 : 0;
}

int32_t run_macro(Object* object, EditData& data, EditMacro& macro, Tokenizer& tokens,
                  TokenBlocks& blocks)
{
    std::array<char*, kMaxMacroArguments + 2> vector{};
    vector[0] = macro.name;
    if (!read_arguments(data, tokens, blocks, vector.data(), macro.argument_count))
        return -1;
    if (command_state().depth == 1)
        start_undo_group(data);
    ArgumentScope scope(data, vector.data(), macro.argument_count);
    if (play_macro(object, data, macro) != 0)
        return fail(data, "Error in macro");
    return 0;
}

// The command line's tokens one after another: 0, or -1 when one ended the line.
int32_t run_tokens(Object* object, EditData& data, char* line)
{
    Tokenizer tokens(data, line);
    TokenBlocks blocks;
    Token word;
    while (tokens.next(word)) {
        blocks.set_word(word);
        if (word.quoted) {
            if (command_state().depth == 1)
                start_undo_group(data);
            if ((data.flags & kReadOnlyAtCursor) == 0)
                type_text(object, data, word.text);
            continue;
        }
        StrLower(word.text);
        const EditCommand* row = std::islower(static_cast<unsigned char>(word.text[0])) != 0
                                     ? find_command(data, word.text)
                                     : nullptr;
        if (row != nullptr) {
            if (run_built_in(object, data, *row, tokens, blocks) != 0)
                return -1;
            blocks.release_word();
            continue;
        }
        EditMacro* macro = find_macro(data, word.text);
        if (macro == nullptr)
            return fail(data, "Unknown Command");
        if (run_macro(object, data, *macro, tokens, blocks) != 0)
            return -1;
    }
    return 0;
}

int32_t null_command(Object*, EditData&)
{
    return 0;
}

int32_t eval_command(Object*, EditData& data)
{
    evaluate(data, argument_text(data, 1));
    return 0;
}

int32_t load_macro_command(Object*, EditData&)
{
    return 0;
}

constexpr uint32_t kInLine = kCommandInCommandLine;

constexpr EditCommand kLanguageCommands[] = {
    {"source", 1, kInLine, source_command},
    {"repeat", 2, kInLine, repeat_command},
    {"null", 0, kInLine, null_command},
    {"if", 2, kInLine, if_command},
    {"ifelse", 3, kInLine, ifelse_command},
    {"while", 2, kInLine, while_command},
    {"scanf", 1, kInLine, scanf_command},
    {"eval", 1, 0, eval_command},
    {"set_env_var", 2, kInLine, set_env_var_command},
    {"del_env_var", 1, kInLine, del_env_var_command},
    {"set_var", 2, kInLine, set_var_command},
    {"del_var", 1, kInLine, del_var_command},
    {"set_macro_var", 2, 0, set_macro_var_command},
    {"del_macro_var", 1, 0, del_macro_var_command},
    {"end_macro", 0, 0, end_macro_command},
    {"set_macro", 3, 0, set_macro_command},
    {"append_macro", 2, 0, append_macro_command},
    {"del_macro", 1, 0, del_macro_command},
    {"save_macro", 1, 0, save_macro_command},
    {"load_macro", 1, 0, load_macro_command},
    {"start_macro_rec", 0, 0, start_macro_rec_command},
    {"end_macro_rec", 0, 0, end_macro_rec_command},
};

}

std::span<const EditCommand> language_commands() noexcept
{
    return kLanguageCommands;
}

int32_t run_line(Object* object, EditData& data, char* line)
{
    CommandState& state = command_state();
    if (line == nullptr)
        return 0;
    if (++state.depth > kMaxDepth) {
        --state.depth;
        return fail(data, "Recursion Too Deep!");
    }
    if (state.depth == 1 && (data.flags & kMacroRecording) != 0 && (data.flags & kCommandLine) == 0)
        record_line(data, line);
    const int32_t result = run_tokens(object, data, line);
    --state.depth;
    return result;
}

int32_t run_copy(Object* object, EditData& data, const char* line)
{
    if (line == nullptr)
        return 0;
    char* copy = string_of(line, std::strlen(line));
    if (copy == nullptr)
        return fail(data, "No Memory!");
    const int32_t result = run_line(object, data, copy);
    FreeStr(copy);
    return result;
}

void set_break_test(EditBreakTest test) noexcept
{
    command_state().break_test = test;
}

bool break_requested(Object* object, EditData& data)
{
    return command_state().break_test != nullptr && command_state().break_test(object, data);
}
}
