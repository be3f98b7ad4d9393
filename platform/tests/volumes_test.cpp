// The one drive, volume information, the error mode and the empty network.

#include "platform/volumes.h"

#include "files_test_support.h"
#include "test_support/files.h"
#include "test_support/scripted_network.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace volumes_tests {

namespace {

TEST(Volumes, OneDriveWhoseRootIsTheRoot)
{
    char buffer[16];
    // The buffer is filled with 'x' so the test can tell whether a call that fails for lack of
    // room wrote anything into it.
    std::memset(buffer, 'x', sizeof buffer);
    // The list "C:\" needs its own NUL plus the NUL that closes the list, which is 5 characters. A
    // size of 4 is too small, so the call writes nothing and returns the size needed.
    EXPECT_EQ(GetLogicalDriveStringsA(4, buffer), 5u) << "too small: the size needed";
    EXPECT_EQ(buffer[0], 'x');
    // With enough room the return counts the characters written without the list's final NUL, so 4
    // here.
    ASSERT_EQ(GetLogicalDriveStringsA(sizeof buffer, buffer), 4u);
    // The five bytes are the drive string, its NUL and the NUL that ends the list. The literal's
    // own terminator supplies the fifth byte.
    EXPECT_EQ(std::string(buffer, 5), std::string("C:\\\0", 5));

    EXPECT_EQ(GetDriveTypeA("C:\\"), DRIVE_FIXED);
    // A null root is expected to answer exactly as the current directory does.
    EXPECT_EQ(GetDriveTypeA(nullptr), GetDriveTypeA("."));
    // A root that does not exist, and a plain file, both get DRIVE_NO_ROOT_DIR rather than a drive
    // type.
    EXPECT_EQ(GetDriveTypeA("C:\\no such folder\\"), DRIVE_NO_ROOT_DIR);
    const test_support::TempFolder folder;
    test_support::write_file(folder.path("file"), "");
    EXPECT_EQ(GetDriveTypeA(folder.path("file").c_str()), DRIVE_NO_ROOT_DIR);
}

TEST(Volumes, InformationOnTheFileSystem)
{
    // The label starts as "x" so the expected empty label proves the call overwrote it.
    char label[64] = "x";
    char file_system[64] = "";
    DWORD serial = 0;
    DWORD longest = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetVolumeInformationA("C:\\", label, sizeof label, &serial, &longest, &flags,
                                      file_system, sizeof file_system));
    EXPECT_STREQ(label, "");
    EXPECT_GT(std::strlen(file_system), 0u);
    EXPECT_EQ(longest, 255u);
    EXPECT_TRUE(flags & FILE_CASE_PRESERVED_NAMES);
    // A null root and every out parameter null must still succeed, so each output is optional.
    EXPECT_TRUE(GetVolumeInformationA(nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));

    // The file-system name is not empty, as the earlier check shows, so a one-byte buffer cannot
    // hold it together with its NUL, and the call must fail.
    char tiny[1];
    EXPECT_FALSE(
        GetVolumeInformationA("C:\\", nullptr, 0, nullptr, nullptr, nullptr, tiny, sizeof tiny));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_FALSE(GetVolumeInformationA("C:\\no such folder\\", label, sizeof label, nullptr,
                                       nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Volumes, ErrorModeIsKept)
{
    // SetErrorMode returns the previous mode. Setting the old mode back returns the one just set,
    // which proves it was stored, and also restores the process state.
    const UINT before = SetErrorMode(SEM_FAILCRITICALERRORS);
    EXPECT_EQ(SetErrorMode(before), SEM_FAILCRITICALERRORS);
}

TEST(Network, ListsNothingAndNoPathIsOnIt)
{
    HANDLE enumeration = nullptr;
    ASSERT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, nullptr, &enumeration),
              static_cast<DWORD>(ERROR_SUCCESS));
    // An all-ones count asks for as many records as fit. An empty network answers
    // ERROR_NO_MORE_ITEMS and sets the count to 0.
    DWORD count = 0xFFFFFFFFu;
    char buffer[16384];
    DWORD size = sizeof buffer;
    EXPECT_EQ(WNetEnumResourceA(enumeration, &count, buffer, &size),
              static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(WNetCloseEnum(enumeration), static_cast<DWORD>(ERROR_SUCCESS));
    // A handle that has already been closed is no longer known, so a second close reports an
    // invalid handle.
    EXPECT_EQ(WNetCloseEnum(enumeration), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A scope value that the call does not accept is refused before any handle is made.
    EXPECT_EQ(WNetOpenEnumA(9, 0, 0, nullptr, &enumeration),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    char name[1024];
    size = sizeof name;
    // A local drive path has no network connection behind it, so no universal name exists for it.
    EXPECT_EQ(WNetGetUniversalNameA("C:\\data", UNIVERSAL_NAME_INFO_LEVEL, name, &size),
              static_cast<DWORD>(ERROR_NOT_CONNECTED));
}

TEST(TestSeams, ADriveLaidOverAFolder)
{
    const test_support::TempFolder folder;
    test_support::write_file(folder.path("sub/file"), "on d");
    // This maps drive d onto the temporary folder as a removable drive until it is cleared again.
    platform_set_drive_for_testing('d', folder.path().c_str(), DRIVE_REMOVABLE);

    char buffer[16];
    // The list is now "C:\", NUL, "D:\", NUL and the closing NUL. That is 8 characters returned
    // and 9 bytes compared.
    ASSERT_EQ(GetLogicalDriveStringsA(sizeof buffer, buffer), 8u);
    EXPECT_EQ(std::string(buffer, 9), std::string("C:\\\0D:\\\0", 9));
    EXPECT_EQ(GetDriveTypeA("D:\\"), DRIVE_REMOVABLE);
    // The drive letter is matched without regard to case, and a missing folder on the laid-over
    // drive is still DRIVE_NO_ROOT_DIR.
    EXPECT_EQ(GetDriveTypeA("d:\\no such folder"), DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(GetFileAttributesA("D:\\sub\\file"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    // "D:sub" has no backslash after the colon and still resolves inside the folder that stands
    // for D:.
    EXPECT_EQ(GetFileAttributesA("D:sub"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

    // An upper-case letter clears what the lower-case one set, and a null folder removes the
    // mapping.
    platform_set_drive_for_testing('D', nullptr, 0);
    EXPECT_EQ(GetLogicalDriveStringsA(sizeof buffer, buffer), 4u);
    // After the mapping is removed, the path no longer reaches the file in the temporary folder.
    EXPECT_EQ(GetFileAttributesA("D:\\sub\\file"), INVALID_FILE_ATTRIBUTES)
        << "D: is the root again";
}

TEST(TestSeams, AScriptedNetwork)
{
    const test_support::ScriptedNetwork network;
    // The existing comments name the scripted roles: entry 0 is the domain, entry 1 a server with
    // a share, and entry 3 the locked server.
    const PlatformNetworkEntry* const entries = network.entries;

    // The domain lists its two servers, one record at a time when asked so.
    NETRESOURCEA container = entries[0].resource;
    HANDLE enumeration = nullptr;
    ASSERT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, &container, &enumeration), 0u);
    alignas(NETRESOURCEA) char buffer[512];
    DWORD count = 1;
    // Room for exactly one record leaves no room for its strings. The call reports ERROR_MORE_DATA
    // and sets size to the bytes one full record needs.
    DWORD size = sizeof(NETRESOURCEA);
    EXPECT_EQ(WNetEnumResourceA(enumeration, &count, buffer, &size),
              static_cast<DWORD>(ERROR_MORE_DATA));
    // The needed size is the record plus the server name, so the strings are packed into the
    // caller's buffer after the record.
    EXPECT_EQ(size, sizeof(NETRESOURCEA) + sizeof network.server_name);
    count = 1;
    size = sizeof buffer;
    ASSERT_EQ(WNetEnumResourceA(enumeration, &count, buffer, &size), 0u);
    ASSERT_EQ(count, 1u);
    const auto* record = reinterpret_cast<const NETRESOURCEA*>(buffer);
    EXPECT_STREQ(record->lpRemoteName, network.server_name);
    EXPECT_EQ(record->lpComment, nullptr);
    // The name pointer must point into the caller's buffer, past the record itself, and not into
    // memory owned by the enumeration.
    EXPECT_GE(record->lpRemoteName, buffer + sizeof(NETRESOURCEA));
    EXPECT_LT(record->lpRemoteName, buffer + sizeof buffer);
    // After one record has been read, asking for all of them returns only the one server left.
    count = 0xFFFFFFFFu;
    ASSERT_EQ(WNetEnumResourceA(enumeration, &count, buffer, &size), 0u);
    EXPECT_EQ(count, 1u);
    EXPECT_STREQ(record->lpRemoteName, network.locked_name);
    EXPECT_EQ(WNetEnumResourceA(enumeration, &count, buffer, &size),
              static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    WNetCloseEnum(enumeration);

    // The server lists its share with the comment; the locked server refuses.
    container = entries[1].resource;
    ASSERT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, &container, &enumeration), 0u);
    count = 0xFFFFFFFFu;
    size = sizeof buffer;
    ASSERT_EQ(WNetEnumResourceA(enumeration, &count, buffer, &size), 0u);
    EXPECT_STREQ(record->lpComment, network.comment);
    WNetCloseEnum(enumeration);
    container = entries[3].resource;
    EXPECT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, &container, &enumeration),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));

    platform_set_network_for_testing(nullptr, 0);
    ASSERT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, nullptr, &enumeration), 0u);
    // Once the scripted network is cleared, the root enumeration is empty again. The count still
    // holds a value from earlier and does not change the result.
    EXPECT_EQ(WNetEnumResourceA(enumeration, &count, buffer, &size),
              static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    WNetCloseEnum(enumeration);
}
}

}
