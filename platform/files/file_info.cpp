/*
 * Turns Linux file status into the attributes, FILETIMEs, size and identity that Win32 callers
 * expect, and converts between FILETIME ticks and timespec. info_of_path and info_of_descriptor
 * both ask statx for the basic stats plus the birth time. Both then hand the result to
 * fill_from_statx, which derives every FileInfo field through attributes_from and file_time_from.
 * FILETIME counts 100-nanosecond ticks since 1601, so each conversion shifts by kEpochDifference
 * and clamps or rejects values outside the signed 64-bit tick range.
 */
#include "files/file_info.h"

#include "files/path_translation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

namespace {

// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = 116444736000000000LL;
constexpr int64_t kFileTimeTicksPerSecond = 10000000LL;

FILETIME from_ticks(int64_t ticks)
{
    // Negative tick counts become 0; the 64 bits are then split into the low and high halves that
    // FILETIME keeps.
    const auto value = static_cast<uint64_t>(ticks < 0 ? 0 : ticks);
    return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

timespec from_statx(const struct statx_timestamp& stamp)
{
    timespec time{};
    time.tv_sec = stamp.tv_sec;
    time.tv_nsec = stamp.tv_nsec;
    return time;
}

void fill_from_statx(const struct statx& status, std::string_view name, platform::FileInfo& info)
{
    const mode_t mode = status.stx_mode;
    info.attributes = platform::attributes_from(mode, name);
    info.last_access_time = platform::file_time_from(from_statx(status.stx_atime));
    info.last_write_time = platform::file_time_from(from_statx(status.stx_mtime));
    // When the file system reports no birth time (STATX_BTIME unset in stx_mask), the last-write
    // time stands in for creation.
    info.creation_time = (status.stx_mask & STATX_BTIME)
                             ? platform::file_time_from(from_statx(status.stx_btime))
                             : info.last_write_time;
    // Folders report size 0 whatever stx_size holds.
    info.size = S_ISDIR(mode) ? 0 : status.stx_size;
    // statx gives the device's major and minor numbers apart; makedev joins them so the value
    // compares with st_dev from stat.
    info.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    info.inode = status.stx_ino;
}

constexpr unsigned kWanted = STATX_BASIC_STATS | STATX_BTIME;

}

namespace platform {

DWORD attributes_from(mode_t mode, std::string_view name)
{
    DWORD attributes = 0;
    if (S_ISDIR(mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    // A leading point marks a name hidden, except "." (size 1) and ".."; ".profile" is hidden,
    // "a.txt" is not.
    if (name.size() > 1 && name.front() == '.' && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (S_ISREG(mode))
        attributes |= FILE_ATTRIBUTE_ARCHIVE;
    // An entry with none of these bits, such as a writable device node, reports
    // FILE_ATTRIBUTE_NORMAL rather than 0.
    return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

FILETIME file_time_from(const timespec& time)
{
    // Far past 1601 or the year 30828 the tick count would overflow: clamp first.
    constexpr int64_t kLowest = -kEpochDifference / kFileTimeTicksPerSecond;
    // kLowest is 1601-01-01 in Unix seconds (tick 0); kHighest keeps seconds * 10^7 + tv_nsec /
    // 100 + kEpochDifference below INT64_MAX.
    constexpr int64_t kHighest = (INT64_MAX - kEpochDifference) / kFileTimeTicksPerSecond - 1;
    const int64_t seconds = time.tv_sec;
    if (seconds < kLowest)
        return FILETIME{0, 0};
    if (seconds > kHighest)
        return from_ticks(INT64_MAX);
    // Example: tv_sec 0 and tv_nsec 150 give 0 + 1 + 116444736000000000 ticks; nanoseconds below a
    // whole tick are dropped.
    return from_ticks(seconds * kFileTimeTicksPerSecond + time.tv_nsec / 100 + kEpochDifference);
}

bool timespec_from(const FILETIME& file_time, timespec& time)
{
    const uint64_t ticks =
        (static_cast<uint64_t>(file_time.dwHighDateTime) << 32) | file_time.dwLowDateTime;
    // A count with the top bit set cannot be held as a signed tick count, so it is rejected.
    if (ticks > static_cast<uint64_t>(INT64_MAX))
        return false;
    const int64_t since_epoch = static_cast<int64_t>(ticks) - kEpochDifference;
    int64_t seconds = since_epoch / kFileTimeTicksPerSecond;
    int64_t remainder = since_epoch % kFileTimeTicksPerSecond;
    // Division truncates toward zero, so times before 1970 leave a negative remainder; borrowing
    // one second keeps tv_nsec in 0..999999999. since_epoch -5 gives seconds -1, remainder
    // 9999995, tv_nsec 999999500.
    if (remainder < 0) {
        remainder += kFileTimeTicksPerSecond;
        --seconds;
    }
    time.tv_sec = static_cast<time_t>(seconds);
    time.tv_nsec = static_cast<long>(remainder * 100);
    return true;
}

bool info_of_path(const std::string& native, FileInfo& info)
{
    struct statx status;
    const std::string name = last_component(native);
    // Without flags statx follows a symbolic link to its target.
    if (statx(AT_FDCWD, native.c_str(), 0, kWanted, &status) != 0) {
        const int error_number = errno;
        // A link that leads nowhere is still an entry of its folder.
        if (error_number != ENOENT ||
            statx(AT_FDCWD, native.c_str(), AT_SYMLINK_NOFOLLOW, kWanted, &status) != 0) {
            // The second statx may overwrite errno; restoring the first error keeps the reason
            // callers read.
            errno = error_number;
            return false;
        }
    }
    fill_from_statx(status, name, info);
    return true;
}

bool info_of_descriptor(int descriptor, std::string_view name, FileInfo& info)
{
    struct statx status;
    // An empty path with AT_EMPTY_PATH makes statx describe the descriptor itself.
    if (statx(descriptor, "", AT_EMPTY_PATH, kWanted, &status) != 0)
        return false;
    fill_from_statx(status, name, info);
    return true;
}

}
