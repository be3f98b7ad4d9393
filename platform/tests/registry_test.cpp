/*
 * Exercises the registry calls against stores kept as text files, one per root, under
 * tarvek/registry in a folder that XDG_CONFIG_HOME points to. The fixture gives each test a fresh
 * folder in SetUp and restores the environment in TearDown, so SetUp must run before any registry
 * call. set_string and get_string wrap create-and-set and open-and-query, so a test can check a
 * value in one line. read_store and write_store bypass the registry calls to check the file format
 * byte for byte and to feed it hand-made or damaged files. The tests cover name lookup without
 * case, the two separate roots, value order, access rights on handles, tolerance of bad files, and
 * two threads writing at once.
 */
#include "platform/registry.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace registry_tests {

namespace {

// Every test gets a registry of its own: XDG_CONFIG_HOME points into a fresh folder.
class Registry : public ::testing::Test {
protected:
    // Records whether XDG_CONFIG_HOME was set, so that unset can be told apart from empty, then
    // points it at this test's folder. The ASSERT stops the test before the variable changes if
    // the folder could not be made.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.ok());
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_old_config = old != nullptr ? old : "";
        m_had_config = old != nullptr;
        setenv("XDG_CONFIG_HOME", m_folder.path().c_str(), 1);
    }

    // Puts the variable back exactly as SetUp found it, so no later test inherits this folder: a
    // variable that was unset is unset again.
    void TearDown() override
    {
        if (m_had_config)
            setenv("XDG_CONFIG_HOME", m_old_config.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    // For example, "current_user" becomes <folder>/tarvek/registry/current_user.
    std::string store_path(const char* root) const
    {
        return m_folder.path("tarvek/registry/") + root;
    }

    std::string read_store(const char* root) const
    {
        // Binary mode keeps the line ends byte for byte as the registry wrote them.
        std::ifstream file(store_path(root), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    void write_store(const char* root, const std::string& text) const
    {
        // The folder is made first because no registry call may have created it yet when a test
        // writes a store by hand.
        std::filesystem::create_directories(m_folder.path("tarvek/registry"));
        std::ofstream(store_path(root), std::ios::binary) << text;
    }

    // The type parameter lets a caller store text under another type, and REG_SZ is the default.
    static void set_string(HKEY root, const char* key, const char* name, const char* value,
                           DWORD type = REG_SZ)
    {
        HKEY handle = nullptr;
        // An ASSERT here returns only from this helper, but gtest still marks the test as failed.
        ASSERT_EQ(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        // The length is strlen + 1, so the terminating NUL is part of the stored data. For "user"
        // that is 5 bytes.
        ASSERT_EQ(RegSetValueExA(handle, name, 0, type, reinterpret_cast<const BYTE*>(value),
                                 static_cast<DWORD>(std::strlen(value) + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(handle);
    }

    // The string value, or "<missing>" when the key or value cannot be read.
    static std::string get_string(HKEY root, const char* key, const char* name)
    {
        HKEY handle = nullptr;
        if (RegOpenKeyExA(root, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
            return "<missing>";
        char buffer[256] = {};
        // One byte less than the buffer keeps the last byte zero, so std::string(buffer) always
        // ends even if the stored data has no NUL.
        DWORD size = sizeof buffer - 1;
        const LSTATUS status = RegQueryValueExA(handle, name, nullptr, nullptr,
                                                reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(handle);
        return status == ERROR_SUCCESS ? std::string(buffer) : "<missing>";
    }

    // The folder is made when the fixture is constructed, before SetUp, which checks ok() before
    // using it.
    const test_support::TempFolder m_folder;
    std::string m_old_config;
    bool m_had_config = false;
};

TEST_F(Registry, CreatesSetsAndQueriesValues)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\osmark\\env", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    // The folder is fresh, so this key and the keys above it cannot exist yet.
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // sizeof path is 17: the 16 characters plus the NUL, which is the byte count stored and later
    // reported.
    const char path[] = "/data/Osmark/Env";
    ASSERT_EQ(RegSetValueExA(key, "basepath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                             sizeof path),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // Names compare without case; the key is there with the keys above it.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Osmark\\ENV", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD type = 0;
    DWORD size = 0;
    // Null data with a size pointer asks only for the type and the size needed.
    EXPECT_EQ(RegQueryValueExA(key, "BasePath", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, sizeof path);

    // 4 bytes are short of 17, so the call must report ERROR_MORE_DATA, set size to 17 and leave
    // every 'x' in place.
    char small[4] = {'x', 'x', 'x', 'x'};
    size = sizeof small;
    EXPECT_EQ(
        RegQueryValueExA(key, "basepath", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
        ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof path) << "the size needed";
    EXPECT_EQ(small[0], 'x') << "nothing written";

    char buffer[64];
    size = sizeof buffer;
    EXPECT_EQ(
        RegQueryValueExA(key, "basepath", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof path);
    EXPECT_STREQ(buffer, path);
    EXPECT_EQ(RegQueryValueExA(key, "missing", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);

    // The intermediate key exists even though only the full path was ever created.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Osmark", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // A trailing separator and a different case still name the existing key, so the disposition
    // says it was opened.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\OSMARK\\env\\", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
}

TEST_F(Registry, KeepsTheTwoRootsApart)
{
    // Each root has its own store, so a value under one root is never visible under the other.
    set_string(HKEY_CURRENT_USER, "software\\osmark\\env", "basepath", "user");
    EXPECT_EQ(get_string(HKEY_CURRENT_USER, "software\\osmark\\env", "basepath"), "user");
    EXPECT_EQ(get_string(HKEY_LOCAL_MACHINE, "software\\osmark\\env", "basepath"), "<missing>");
    set_string(HKEY_LOCAL_MACHINE, "software\\osmark\\env", "basepath", "machine");
    EXPECT_EQ(get_string(HKEY_CURRENT_USER, "software\\osmark\\env", "basepath"), "user");
    EXPECT_EQ(get_string(HKEY_LOCAL_MACHINE, "software\\osmark\\env", "basepath"), "machine");
}

TEST_F(Registry, WritesTheDocumentedFileFormat)
{
    // The empty name is the key's default value, which the file writes as @.
    set_string(HKEY_CURRENT_USER, "Software\\My App", "", "a b");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\my app", 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    const uint8_t number[] = {1, 0, 0, 0};
    ASSERT_EQ(RegSetValueExA(key, "50%@", 0, REG_DWORD, number, sizeof number), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    RegCloseKey(key);
    // The file starts with the format line, then every key with its ancestors from the root "@"
    // down, keeping the case "Software\\My App" as created. Names are %-escaped: a space becomes
    // %20, '%' becomes %25 and '@' becomes %40. Each value line holds the name, the type number
    // and x plus the hex data. For example, "a b" with its NUL is 61 20 62 00, REG_DWORD (4) holds
    // 1 little-endian, and empty REG_BINARY (3) is a bare x.
    EXPECT_EQ(read_store("current_user"), "tarvek-registry 1\n"
                                          "key @\n"
                                          "key Software\n"
                                          "key Software\\My%20App\n"
                                          "value @ 1 x61206200\n"
                                          "value 50%25%40 4 x01000000\n"
                                          "value Empty 3 x\n");
    // The write goes through a temporary file that is renamed: none stays behind.
    std::vector<std::string> names;
    // After the rename, only the store and its lock file may remain in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.path("tarvek/registry")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"current_user", "current_user.lock"}));
}

TEST_F(Registry, ReplacesAValueWhereItStandsAndEnumeratesInOrder)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "k", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // Each value takes 6 bytes read from its own name: "First" and "Third" include their NUL,
    // "Second" fills all 6 bytes without one.
    for (const char* name : {"First", "Second", "Third"})
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(name), 6),
                  ERROR_SUCCESS);
    // "SECOND" matches "Second" without case, so only the type and data change: the stored
    // spelling and the middle position stay, giving "Second:3:2".
    ASSERT_EQ(RegSetValueExA(key, "SECOND", 0, REG_BINARY, reinterpret_cast<const BYTE*>("xy"), 2),
              ERROR_SUCCESS);

    std::vector<std::string> seen;
    // Indices are read upward until ERROR_NO_MORE_ITEMS. The returned name_size counts the
    // characters without the NUL.
    for (DWORD index = 0;; ++index) {
        char name[16];
        DWORD name_size = sizeof name;
        BYTE data[16];
        DWORD size = sizeof data;
        DWORD type = 0;
        const LSTATUS status =
            RegEnumValueA(key, index, name, &name_size, nullptr, &type, data, &size);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(status, ERROR_SUCCESS);
        EXPECT_EQ(name_size, std::strlen(name));
        seen.push_back(std::string(name) + ":" + std::to_string(type) + ":" + std::to_string(size));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"First:1:6", "Second:3:2", "Third:1:6"}));

    // A 6-character buffer cannot hold "Second" plus its NUL, which takes 7.
    char name[6];
    DWORD name_size = sizeof name;
    EXPECT_EQ(RegEnumValueA(key, 1, name, &name_size, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA)
        << "\"Second\" needs 7 characters";
    // The name fits, but a 1-byte data buffer is short for First's 6 bytes. The call fails and
    // reports 6 as the size needed.
    BYTE data[1];
    DWORD size = sizeof data;
    name_size = 16;
    char long_name[16];
    EXPECT_EQ(RegEnumValueA(key, 0, long_name, &name_size, nullptr, nullptr, data, &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    RegCloseKey(key);
}

TEST_F(Registry, ChecksHandlesAndAccessRights)
{
    HKEY key = nullptr;
    // A failed open must leave the output handle null.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "no\\such\\key", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    // Truncating 0x80000000 to int32_t and then widening it sign-extends, which forms the handle
    // value the name classes_root stands for. The registry serves only the two roots, so it
    // rejects this handle.
    const HKEY classes_root =
        reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<int32_t>(0x80000000u)));
    EXPECT_EQ(RegOpenKeyExA(classes_root, "x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "x", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);

    // The key exists, but this handle holds only KEY_READ, so a write through it is denied.
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, "a\\b", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2),
              ERROR_ACCESS_DENIED);
    // A key opened from an open key, and a second handle of the same key.
    HKEY parent = nullptr;
    // "A" finds the key created as "a". The child is opened relative to the parent with only
    // KEY_SET_VALUE, so it may write but not query.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A", 0, KEY_WRITE, &parent), ERROR_SUCCESS);
    HKEY child = nullptr;
    ASSERT_EQ(RegOpenKeyExA(parent, "B", 0, KEY_SET_VALUE, &child), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(child, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2),
              ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(child, "v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    // The read-only handle opened earlier sees the value written through the child: 2 bytes, "x"
    // plus its NUL.
    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 2u);
    HKEY same = nullptr;
    // A null subkey opens the same key again as a new, distinct handle.
    ASSERT_EQ(RegOpenKeyExA(key, nullptr, 0, KEY_READ, &same), ERROR_SUCCESS);
    EXPECT_NE(same, key);

    for (HKEY handle : {key, parent, child, same})
        EXPECT_EQ(RegCloseKey(handle), ERROR_SUCCESS);
    // Each handle was closed once above, so a second close and any use of a closed handle must
    // both fail.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE) << "closed twice";
    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    // The reserved argument must be null, and any pointer passed there is rejected.
    EXPECT_EQ(RegQueryValueExA(HKEY_CURRENT_USER, "v", reinterpret_cast<LPDWORD>(&size), nullptr,
                               nullptr, &size),
              ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, ReadsOnlyWhatParsesFromADamagedFile)
{
    // Each row becomes the whole current_user store, and the test then reads value v of key k.
    struct Row {
        const char* why;
        std::string text;
        const char* expected; // the value "v" of key "k", or "<missing>"
    };
    // The data x6f6b00 is "ok" plus its NUL, which get_string returns as "ok". Likewise x6e6f00
    // gives "no".
    const std::string good = "key k\nvalue v 1 x6f6b00\n";
    const Row rows[] = {
        {"a good file", "tarvek-registry 1\n" + good, "ok"},
        {"no final line end", "tarvek-registry 1\nkey k\nvalue v 1 x6f6b00", "ok"},
        {"another format", "tarvek-registry 2\n" + good, "<missing>"},
        {"no format line", good, "<missing>"},
        {"empty file", "", "<missing>"},
        {"value before any key", "tarvek-registry 1\nvalue v 1 x6f6b00\nkey k\n", "<missing>"},
        {"odd hex digits", "tarvek-registry 1\nkey k\nvalue v 1 x6f6b0\n", "<missing>"},
        {"bad hex digit", "tarvek-registry 1\nkey k\nvalue v 1 x6g6b00\n", "<missing>"},
        {"data without x", "tarvek-registry 1\nkey k\nvalue v 1 6f6b00\n", "<missing>"},
        {"type not a number", "tarvek-registry 1\nkey k\nvalue v one x6f6b00\n", "<missing>"},
        {"type too large", "tarvek-registry 1\nkey k\nvalue v 99999999999 x6f6b00\n", "<missing>"},
        {"extra token", "tarvek-registry 1\nkey k\nvalue v 1 x6f6b00 x\n", "<missing>"},
        {"cut escape", "tarvek-registry 1\nkey k%4\nvalue v 1 x6f6b00\n", "<missing>"},
        {"NUL escape", "tarvek-registry 1\nkey k\nvalue v%00 1 x6f6b00\n", "<missing>"},
        {"bad line, then good", "tarvek-registry 1\ngarbage\n\n" + good, "ok"},
        {"bad key line ends the key", "tarvek-registry 1\n" + good + "key %zz\nvalue v 1 x6e6f00\n",
         "ok"},
        {"later value wins", "tarvek-registry 1\n" + good + "value V 1 x6e6f00\n", "no"},
        {"key written twice", "tarvek-registry 1\nkey k\nkey K\nvalue v 1 x6f6b00\n", "ok"},
        {"doubled separators", "tarvek-registry 1\nkey \\\\k\\\nvalue v 1 x6f6b00\n", "ok"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Each write replaces the previous row's file completely, so rows do not affect each
        // other.
        write_store("current_user", row.text);
        EXPECT_EQ(get_string(HKEY_CURRENT_USER, "k", "v"), row.expected);
    }

    // A file beyond the size limit reads as empty, and a write replaces it.
    write_store("current_user", "tarvek-registry 1\n" + good + std::string(size_t{17} << 20, '#'));
    EXPECT_EQ(get_string(HKEY_CURRENT_USER, "k", "v"), "<missing>");
    // The write rebuilds the store from that empty view. A result under 100 bytes shows the
    // padding was not carried over.
    set_string(HKEY_CURRENT_USER, "k", "v", "new");
    EXPECT_EQ(get_string(HKEY_CURRENT_USER, "k", "v"), "new");
    EXPECT_LT(read_store("current_user").size(), 100u);
}

TEST_F(Registry, ConcurrentWritersLoseNoValue)
{
    // Creates the shared key first, because the writer only opens it and returns silently on
    // failure, which would show up only as missing values below.
    set_string(HKEY_CURRENT_USER, "shared", "seed", "0");
    constexpr int kWrites = 15;
    // Two threads write disjoint names into one store, 15 each. All 30 must survive, so no write
    // may replace the file with a copy that lacks the other thread's recent values.
    auto writer = [](char prefix) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "shared", 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
            return;
        for (int i = 0; i < kWrites; ++i) {
            const std::string name = prefix + std::to_string(i);
            EXPECT_EQ(
                RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2),
                ERROR_SUCCESS);
        }
        RegCloseKey(key);
    };
    std::thread first(writer, 'a');
    std::thread second(writer, 'b');
    first.join();
    second.join();
    for (char prefix : {'a', 'b'}) {
        for (int i = 0; i < kWrites; ++i) {
            const std::string name = prefix + std::to_string(i);
            EXPECT_EQ(get_string(HKEY_CURRENT_USER, "shared", name.c_str()), "1") << name;
        }
    }
}

}

}
