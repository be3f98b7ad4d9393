// The registry's store files: reading, writing and locking.

#include "registry/registry_store.h"

#include "kernel/make_win32_error.h"
#include "kernel/unique_fd.h"
#include "shell/xdg_folders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>

namespace platform::registry {

namespace {

// First line of every store file written; any other first line makes the whole file read as an
// empty store.
constexpr std::string_view kFormatLine = "tarvek-registry 1";
// Token for the empty name; '@' is escaped in every other name, so a name "@" is written as "%40"
// and cannot clash.
constexpr std::string_view kEmptyName = "@";
constexpr char kHexDigits[] = "0123456789abcdef";
// ERROR_REGISTRY_CORRUPT: the code under which damage in a store file is traced. The
// reader never fails (what does not parse is passed over), so it is never returned.
constexpr LSTATUS kStoreDamaged = 1015;

// Traces damage in a store file; the code is never returned, since the reader goes on.
void trace_damage(platform::SourceSite where = platform::SourceSite::current()) noexcept
{
    (void)platform::make_win32_status(kStoreDamaged, where);
}

// ASCII-only lower-casing that ignores the locale; bytes above 0x7F are left as they are.
char fold(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// ---- Names ------------------------------------------------------------------------

// Bytes that a name token writes as "%xx": everything that is not printable ASCII, and
// the three bytes that would make the token ambiguous.
bool needs_escape(unsigned char c)
{
    // Space is 0x20, so it is escaped too, which keeps tokens free of the blank that separates
    // them.
    return c <= 0x20 || c >= 0x7F || c == '%' || c == '@';
}

void append_name(std::string& out, std::string_view name)
{
    // An empty token is refused by parse_name, so the empty name is written as the '@' token
    // instead.
    if (name.empty()) {
        out += kEmptyName;
        return;
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (needs_escape(byte)) {
            out += '%';
            // Example: a tab (0x09) becomes "%09", and the UTF-8 bytes 0xC3 0xA9 become "%c3%a9".
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 15];
        } else {
            out += c;
        }
    }
}

// Accepts either case, though the writer only emits lower case; -1 for anything else.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> parse_name(std::string_view token)
{
    if (token == kEmptyName)
        return std::string();
    if (token.empty())
        return std::nullopt;
    std::string name;
    for (size_t i = 0; i < token.size(); ++i) {
        if (token[i] != '%') {
            // Bytes that append_name would have escaped are refused when they appear raw.
            if (needs_escape(static_cast<unsigned char>(token[i])))
                return std::nullopt;
            name += token[i];
            continue;
        }
        // A '%' needs two more characters, so "ab%4" is refused.
        if (token.size() - i < 3)
            return std::nullopt;
        const int high = hex_value(token[i + 1]);
        const int low = hex_value(token[i + 2]);
        // "%00" is refused, so a name read back never holds a NUL byte.
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        name += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Measured after decoding, so "%41%42" counts as 2 bytes, not 6.
    if (name.size() > kMaxNameLength)
        return std::nullopt;
    return name;
}

std::optional<std::vector<uint8_t>> parse_data(std::string_view token)
{
    // A data token is 'x' then an even number of hex digits: "x" alone is empty data, and "x0a1"
    // is refused for its odd length.
    if (token.empty() || token[0] != 'x' || (token.size() - 1) % 2 != 0 ||
        (token.size() - 1) / 2 > kMaxValueSize)
        return std::nullopt;
    std::vector<uint8_t> data;
    data.reserve((token.size() - 1) / 2);
    for (size_t i = 1; i < token.size(); i += 2) {
        const int high = hex_value(token[i]);
        const int low = hex_value(token[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        data.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return data;
}

std::optional<DWORD> parse_type(std::string_view token)
{
    DWORD type = 0;
    // from_chars takes no sign or leading blank and fails on values beyond DWORD range; the end
    // check refuses trailing text such as "4x".
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), type);
    if (error != std::errc() || end != token.data() + token.size())
        return std::nullopt;
    return type;
}

// Splits a line at single blanks into at most four tokens; false for more.
bool split_tokens(std::string_view line, std::vector<std::string_view>& tokens)
{
    // Each blank splits, so two blanks in a row give an empty token, which the parsers then
    // refuse; "value @ 1 x00" gives four tokens.
    tokens.clear();
    while (true) {
        const size_t blank = line.find(' ');
        tokens.push_back(line.substr(0, blank));
        // Stops as soon as a fifth token appears, without splitting the rest of the line.
        if (tokens.size() > 4)
            return false;
        if (blank == std::string_view::npos)
            return true;
        line.remove_prefix(blank + 1);
    }
}

// ---- Files ------------------------------------------------------------------------

const char* hive_file_name(Hive hive)
{
    return hive == Hive::CurrentUser ? "current_user" : "local_machine";
}

std::optional<std::string> store_folder()
{
    // Without a config home there is no store folder: reads then see an empty store and writes
    // fail.
    std::optional<std::string> config = xdg_config_home();
    if (!config)
        return std::nullopt;
    return *config + "/tarvek/registry";
}

std::optional<std::string> read_file(const std::string& path)
{
    // O_CLOEXEC keeps the descriptor out of child processes started meanwhile.
    const UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return std::nullopt;
    struct stat status {};
    // Only regular files are read, and an oversized file is refused by its size before any byte is
    // read.
    if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<uint64_t>(status.st_size) > kMaxStoreFileSize)
        return std::nullopt;
    std::string text;
    char chunk[8192];
    while (true) {
        const ssize_t count = read(file.get(), chunk, sizeof chunk);
        // An interrupted read is retried; any other error makes the whole file count as
        // unreadable.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            return text;
        text.append(chunk, static_cast<size_t>(count));
        // The file may grow while it is read; the limit holds all the same.
        if (text.size() > kMaxStoreFileSize)
            return std::nullopt;
    }
}

[[nodiscard]] bool write_all(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t count = write(descriptor, text.data(), text.size());
        if (count < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, so the loop cannot spin without progress.
        if (count <= 0)
            return false;
        text.remove_prefix(static_cast<size_t>(count));
    }
    return true;
}

// Keeps temporary names apart between threads of one process; the pid keeps them apart between
// processes.
std::atomic<uint32_t> g_temporary_counter{0};

}

// ---- Keys and values --------------------------------------------------------------

std::string normalise_path(std::string_view path)
{
    // Empty components are dropped, so leading, trailing and doubled separators vanish: "\a\\b\"
    // becomes "a\b".
    std::string result;
    while (!path.empty()) {
        const size_t separator = path.find('\\');
        const std::string_view component = path.substr(0, separator);
        if (!component.empty()) {
            if (!result.empty())
                result += '\\';
            result += component;
        }
        if (separator == std::string_view::npos)
            break;
        path.remove_prefix(separator + 1);
    }
    return result;
}

std::string join_paths(std::string_view parent, std::string_view child)
{
    std::string path(parent);
    const std::string tail = normalise_path(child);
    // The separator goes in only when both sides are non-empty: "" and "a" give "a", and "x" and
    // "" give "x".
    if (!path.empty() && !tail.empty())
        path += '\\';
    path += tail;
    return path;
}

std::string folded_name(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        c = fold(c);
    return folded;
}

const Value* Key::find_value(std::string_view name) const
{
    // Lookups go through the folded name, so "Path" and "PATH" find the same value.
    const auto found = m_index.find(folded_name(name));
    return found != m_index.end() ? &m_values[found->second] : nullptr;
}

void Key::set_value(std::string_view name, DWORD type, std::vector<uint8_t> data)
{
    std::string folded = folded_name(name);
    const auto found = m_index.find(folded);
    // Overwriting keeps the value's first-set name and its position, changing only type and data.
    if (found != m_index.end()) {
        m_values[found->second].type = type;
        m_values[found->second].data = std::move(data);
        return;
    }
    m_values.push_back(Value{std::string(name), type, std::move(data)});
    // m_index maps folded names to positions in m_values; values are only ever appended, so the
    // positions stay valid.
    m_index.emplace(std::move(folded), m_values.size() - 1);
}

Store::Store()
{
    // The root key, with the empty path, is present from the start at position 0, so find("")
    // always succeeds.
    m_keys.emplace_back(std::string());
    m_index.emplace(std::string(), 0);
}

Key* Store::find(std::string_view path)
{
    const auto found = m_index.find(folded_name(path));
    return found != m_index.end() ? &m_keys[found->second] : nullptr;
}

const Key* Store::find(std::string_view path) const
{
    // Shares the non-const lookup, which does not modify the store.
    return const_cast<Store*>(this)->find(path);
}

Key& Store::ensure(std::string_view path)
{
    // The keys above first, so that the store never holds a key without its parent.
    size_t separator = path.find('\\');
    // Walks each prefix of a normalised path: for "a\b\c" it checks "a", then "a\b", then "a\b\c",
    // adding each that is missing.
    while (true) {
        const std::string_view level = path.substr(0, separator);
        std::string folded = folded_name(level);
        if (m_index.find(folded) == m_index.end()) {
            m_keys.emplace_back(std::string(level));
            m_index.emplace(std::move(folded), m_keys.size() - 1);
        }
        if (separator == std::string_view::npos)
            return *find(path);
        separator = path.find('\\', separator + 1);
    }
}

// ---- The text form ----------------------------------------------------------------

std::string format_store(const Store& store)
{
    std::string text(kFormatLine);
    text += '\n';
    // Keys come out in the order they were added, and ensure adds parents first, so each parent
    // precedes its children when read back.
    for (const Key& key : store.keys()) {
        text += "key ";
        append_name(text, key.path());
        text += '\n';
        for (const Value& value : key.values()) {
            text += "value ";
            append_name(text, value.name);
            text += ' ';
            text += std::to_string(value.type);
            // Data is written as 'x' and lower-case hex: bytes 1 and 255 become "x01ff", and empty
            // data is just "x".
            text += " x";
            for (const uint8_t byte : value.data) {
                text += kHexDigits[byte >> 4];
                text += kHexDigits[byte & 15];
            }
            text += '\n';
        }
    }
    return text;
}

// Never fails: a damaged line is traced and skipped while the lines around it still load; after a
// bad key line its value lines are dropped too, since in_key is false until the next good key
// line.
Store parse_store(std::string_view text)
{
    Store store;
    if (text.size() > kMaxStoreFileSize) {
        trace_damage();
        return store;
    }
    const size_t first_end = text.find('\n');
    // A missing or wrong format line drops the whole file, leaving only the root key.
    if (text.substr(0, first_end) != kFormatLine) {
        trace_damage();
        return store;
    }
    text.remove_prefix(first_end == std::string_view::npos ? text.size() : first_end + 1);

    std::vector<std::string_view> tokens;
    std::string current_key;
    bool in_key = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!split_tokens(line, tokens)) {
            trace_damage();
            continue;
        }
        // A key line must have exactly two tokens, a value line exactly four.
        if (tokens[0] == "key" && tokens.size() == 2) {
            const std::optional<std::string> path = parse_name(tokens[1]);
            // A path read from the file is normalised like any other, so that "a\\b"
            // cannot hide beside "a\b".
            in_key = path.has_value();
            if (in_key) {
                current_key = normalise_path(*path);
                // Parents missing from the file are created too, so a file listing only "a\b"
                // still yields "a".
                store.ensure(current_key);
            } else {
                trace_damage();
            }
            continue;
        }
        if (tokens[0] != "value" || tokens.size() != 4 || !in_key) {
            trace_damage();
            continue;
        }
        std::optional<std::string> name = parse_name(tokens[1]);
        const std::optional<DWORD> type = parse_type(tokens[2]);
        std::optional<std::vector<uint8_t>> data = parse_data(tokens[3]);
        if (!name || !type || !data) {
            trace_damage();
            continue;
        }
        // current_key was ensured when its key line was read, so find cannot return null here; a
        // later line with the same folded name overwrites the earlier value.
        store.find(current_key)->set_value(*name, *type, std::move(*data));
    }
    return store;
}

// ---- Files ------------------------------------------------------------------------

Store read_store(Hive hive)
{
    // A missing folder or unreadable file reads as an empty store, not as an error.
    const std::optional<std::string> folder = store_folder();
    if (!folder)
        return Store();
    const std::optional<std::string> text = read_file(*folder + '/' + hive_file_name(hive));
    return text ? parse_store(*text) : Store();
}

// The exclusive lock is on a separate ".lock" file, since write_store replaces the store file by
// rename and a lock on the old file would not cover the new one.
StoreLock::StoreLock(Hive hive)
{
    const std::optional<std::string> folder = store_folder();
    // When the folder or lock file cannot be made, the object holds no descriptor and locks
    // nothing; the destructor then does nothing.
    if (!folder || !make_folders(*folder))
        return;
    const std::string path = *folder + '/' + hive_file_name(hive) + ".lock";
    UniqueFd file(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (file.get() < 0)
        return;
    int locked;
    // flock blocks until other holders release the lock; an interrupted wait is restarted.
    while ((locked = flock(file.get(), LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked == 0)
        m_descriptor = std::move(file);
}

StoreLock::~StoreLock()
{
    if (m_descriptor)
        flock(m_descriptor.get(), LOCK_UN);
}

bool write_store(Hive hive, const Store& store)
{
    const std::optional<std::string> folder = store_folder();
    if (!folder || !make_folders(*folder))
        return false;
    const std::string path = *folder + '/' + hive_file_name(hive);
    // Example: for pid 4242 and counter 7, "current_user" is written first as
    // "current_user.tmp.4242.7".
    const std::string temporary = path + ".tmp." + std::to_string(getpid()) + '.' +
                                  std::to_string(g_temporary_counter.fetch_add(1));
    const std::string text = format_store(store);
    UniqueFd file(open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (file.get() < 0)
        return false;
    // fsync before the rename, so the store's name never points at data not yet on disk.
    const bool written = write_all(file.get(), text) && fsync(file.get()) == 0;
    // close's own result is checked, since a failing close can report a lost write.
    const bool closed = close(file.release()) == 0;
    // rename replaces the store file in one step, so a reader sees the old file or the new one; on
    // any failure the temporary is removed and the old file stands.
    if (!written || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}
