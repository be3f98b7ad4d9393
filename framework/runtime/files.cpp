// Files and folders by name, through the platform's file functions.

#include "framework/sysutils.h"

#include "platform/files.h"
#include "runtime/calendar.h"

#include <cstdint>
#include <string>

namespace fw {

namespace {

DWORD attributes_of(const QString& path)
{
    // An empty name never reaches the platform call; both FileExists and DirectoryExists then give
    // false.
    if (path.isEmpty())
        return INVALID_FILE_ATTRIBUTES;
    // The name goes over as UTF-8 bytes, so bytes escaped by PathFromUtf8 reach the call as the
    // original bytes.
    return GetFileAttributesA(PathToUtf8(path).c_str());
}

}

bool FileExists(const QString& path)
{
    const DWORD attributes = attributes_of(path);
    // A folder does not count as a file.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const QString& path)
{
    const DWORD attributes = attributes_of(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool ForceDirectories(const QString& path)
{
    // Trailing separators go so that ExtractFilePath below yields the parent: "a/b/" becomes
    // "a/b", whose parent is "a/".
    const QString folder = ExcludeTrailingPathDelimiter(path);
    // An empty folder means the path was a separator alone, such as "/": that root is never made,
    // only checked.
    if (folder.isEmpty())
        return !path.isEmpty() && DirectoryExists(path); // the root
    if (DirectoryExists(folder))
        return true;
    // The parent keeps its separator, and the recursive call strips it again; recursion ends at a
    // parent that exists, or at a relative first part such as "a", whose parent is empty.
    const QString parent = ExtractFilePath(folder);
    if (!parent.isEmpty() && !ForceDirectories(parent))
        return false;
    // Another process may make the folder meanwhile: that counts as made.
    return CreateDirectoryA(PathToUtf8(folder).c_str(), nullptr) != FALSE ||
           DirectoryExists(folder);
}

bool DeleteFile(const QString& path)
{
    return !path.isEmpty() && DeleteFileA(PathToUtf8(path).c_str()) != FALSE;
}

QString GetCurrentDir()
{
    // With a zero size the call reports the size it needs, terminator included, and 0 on failure.
    const DWORD needed = GetCurrentDirectoryA(0, nullptr);
    if (needed == 0)
        return {};
    std::string buffer(needed, '\0');
    const DWORD length = GetCurrentDirectoryA(needed, buffer.data());
    // A length of needed or more means the current folder grew between the two calls; the result
    // is then an empty string rather than a cut-off name.
    if (length == 0 || length >= needed)
        return {};
    buffer.resize(length);
    return PathFromUtf8(buffer);
}

bool SetCurrentDir(const QString& path)
{
    return !path.isEmpty() && SetCurrentDirectoryA(PathToUtf8(path).c_str()) != FALSE;
}

// Bits 25..31 hold years from 1980, 21..24 the month, 16..20 the day, 11..15 the hour, 5..10 the
// minute and 0..4 the seconds / 2: 0x00210000 is 1 January 1980, midnight.
TDateTime FileDateToDateTime(int32_t file_date)
{
    const uint32_t packed = static_cast<uint32_t>(file_date);
    const int year = static_cast<int>(packed >> 25) + 1980;
    const int month = static_cast<int>((packed >> 21) & 0x0Fu);
    const int day = static_cast<int>((packed >> 16) & 0x1Fu);
    const int hour = static_cast<int>((packed >> 11) & 0x1Fu);
    const int minute = static_cast<int>((packed >> 5) & 0x3Fu);
    const int second = static_cast<int>(packed & 0x1Fu) * 2;
    // The day is only checked against 1 .. 31 (five bits), not against the month's length; seconds
    // of 60 or 62 fail here, and any failure gives 0.
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return 0;
    // The time of day is added as a fraction of a day: 12:00:00 adds 0.5.
    return static_cast<double>(detail::days_since_1899(year, month, day)) +
           (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

}
