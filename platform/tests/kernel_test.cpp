#include "platform/kernel.h"
#include "platform/heap_idle.h"
#include "platform/process_support.h"
#include "platform/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace kernel_tests {

namespace {

std::string build_line(const std::vector<const char*>& arguments)
{
    const size_t length =
        platform_build_command_line(arguments.data(), arguments.size(), nullptr, 0);
    std::string line(length, '\0');
    platform_build_command_line(arguments.data(), arguments.size(), line.data(), length + 1);
    return line;
}

TEST(CommandLine, QuotesArgumentsAsWin32SplitsThem)
{
    struct Row {
        std::vector<const char*> arguments;
        const char* line;
    };
    const Row rows[] = {
        {{"prog"}, "prog"},
        {{"/opt/my tools/prog", "a b", "w"}, "\"/opt/my tools/prog\" \"a b\" w"},
        {{"prog", ""}, "prog \"\""},
        {{"prog", "tab\there"}, "prog \"tab\there\""},
        {{"prog", "say \"hi\""}, "prog \"say \\\"hi\\\"\""},
        {{"prog", "dir\\ x\\"}, "prog \"dir\\ x\\\\\""},
        {{"prog", "C:\\plain\\path"}, "prog C:\\plain\\path"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(build_line(row.arguments), row.line);
    }
}

TEST(CommandLine, CutsToTheBufferWithANul)
{
    const char* arguments[] = {"program", "argument"};
    char buffer[8];
    EXPECT_EQ(platform_build_command_line(arguments, 2, buffer, sizeof buffer), 16u);
    EXPECT_STREQ(buffer, "program");
}

TEST(CommandLine, ProcessLineBeginsWithTheProgram)
{
    const char* line = GetCommandLineA();
    ASSERT_NE(line, nullptr);
    EXPECT_NE(std::strstr(line, "platform_test"), nullptr);
    EXPECT_EQ(GetCommandLineA(), line) << "one buffer for the life of the process";
}

TEST(CommandLine, WideLineIsTheSameLineInUtf16)
{
    const char* line = GetCommandLineA();
    const WCHAR* wide = GetCommandLineW();
    ASSERT_NE(wide, nullptr);
    // The test's command line is ASCII: unit for byte.
    size_t i = 0;
    for (; line[i] != '\0'; ++i)
        ASSERT_EQ(wide[i], static_cast<WCHAR>(static_cast<unsigned char>(line[i]))) << "at " << i;
    EXPECT_EQ(wide[i], 0);
    EXPECT_EQ(GetCommandLineW(), wide) << "one buffer for the life of the process";
}

TEST(Modules, ProgramFileNameAndItsCut)
{
    char path[4096];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::strlen(path), length);
    EXPECT_EQ(path[0], '/');
    EXPECT_NE(std::strstr(path, "platform_test"), nullptr);

    char small[6];
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), sizeof small);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), std::string(path, 5));
}

TEST(Modules, HandleFromAnAddressNamesItsLibrary)
{
    HMODULE module = nullptr;
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                       GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCSTR>(&GetCommandLineA), &module));
    char path[4096];
    ASSERT_GT(GetModuleFileNameA(module, path, sizeof path), 0u);
    EXPECT_NE(std::strstr(path, "libplatform.so"), nullptr) << path;

    HMODULE program = nullptr;
    static int anchor_in_program;
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                   reinterpret_cast<LPCSTR>(&anchor_in_program), &program));
    EXPECT_EQ(program, GetModuleHandleA(nullptr));
    EXPECT_EQ(GetModuleHandleA("no-such-module.so"), nullptr);
}

TEST(LastError, ErrnoValuesBecomeWin32Numbers)
{
    struct Row {
        int error_number;
        DWORD win32_error;
    };
    const Row rows[] = {{0, 0},           {ENOENT, 2}, {EACCES, 5}, {EEXIST, 183}, {ENOSPC, 112},
                        {ENOTEMPTY, 145}, {EBADF, 6},  {ENOMEM, 8}, {EPIPE, 109},  {99999, 31}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error_number);
        EXPECT_EQ(platform_win32_error_from_errno(row.error_number), row.win32_error);
    }
    errno = ENOENT;
    EXPECT_EQ(platform_set_last_error_from_errno(), 2u);
    EXPECT_EQ(GetLastError(), 2u);
}

TEST(Heap, ZeroedBlocksAndReallocationKeepContents)
{
    HANDLE heap = GetProcessHeap();
    ASSERT_NE(heap, nullptr);
    auto* block = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 32));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(block[i], 0);
    block[31] = 7;
    block = static_cast<unsigned char*>(HeapReAlloc(heap, 0, block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[31], 7);
    EXPECT_TRUE(HeapFree(heap, 0, block));
    EXPECT_EQ(HeapAlloc(nullptr, 0, 8), nullptr);
}

// Blocks keep their contents through reallocation within their kind and to and from the
// other kinds: large blocks, mapped on their own, and medium blocks (16 KB up to 1 MB),
// pages of the shared arenas. A block that still fits its pages, and would not leave
// most of them empty, stays where it is; a cleared block is cleared.
TEST(Heap, BlocksKeepTheirContentsAcrossReallocation)
{
    HANDLE heap = GetProcessHeap();
    constexpr size_t kLarge = size_t{3} << 20;
    constexpr size_t kMedium = size_t{64} << 10;
    struct Step {
        size_t size;
        bool stays;
        const char* what;
    };
    struct Row {
        const char* kind;
        size_t size;
        DWORD flags;
        std::vector<Step> steps;
    };
    const Row rows[] = {
        {"large",
         kLarge,
         HEAP_ZERO_MEMORY,
         {
             {kLarge, true, "same size stays"},
             {size_t{5} << 20, false, "larger mapping"},
             {size_t{4} << 20, true, "shrinks in place"},
             {1000, false, "to a small block"},
             {size_t{2} << 20, false, "back to a mapping"},
         }},
        {"medium",
         kMedium,
         0,
         {
             {kMedium - 100, true, "a little smaller stays"},
             {kMedium, true, "back to its pages stays"},
             {3 * kMedium, false, "larger than its pages"},
             {kMedium, false, "less than half of them"},
             {100, false, "to a small block"},
             {kMedium / 2, false, "back to a medium block"},
             {size_t{3} << 20, false, "to a mapping"},
             {kMedium, false, "back from a mapping"},
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        auto* block = static_cast<unsigned char*>(HeapAlloc(heap, row.flags, row.size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        if (row.flags & HEAP_ZERO_MEMORY) {
            for (size_t i = 0; i < row.size; i += 4093)
                ASSERT_EQ(block[i], 0) << i;
        }
        for (size_t i = 0; i < row.size; ++i)
            block[i] = static_cast<unsigned char>(i * 13);
        size_t kept = row.size;
        for (const Step& step : row.steps) {
            SCOPED_TRACE(step.what);
            unsigned char* const before = block;
            block = static_cast<unsigned char*>(HeapReAlloc(heap, 0, block, step.size));
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(!step.stays || block == before);
            kept = std::min(kept, step.size);
            for (size_t i = 0; i < kept; i += 331)
                ASSERT_EQ(block[i], static_cast<unsigned char>(i * 13)) << i;
            ASSERT_EQ(block[kept - 1], static_cast<unsigned char>((kept - 1) * 13));
            // The whole new size is writable.
            block[step.size - 1] = static_cast<unsigned char>((step.size - 1) * 13);
        }
        EXPECT_TRUE(HeapFree(heap, 0, block));
    }

    // The pages of a freed medium block serve the next request of its size, cleared when asked.
    auto* dirty = static_cast<unsigned char*>(HeapAlloc(heap, 0, kMedium));
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xA5, kMedium);
    HeapFree(heap, 0, dirty);
    auto* cleared = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, kMedium));
    ASSERT_NE(cleared, nullptr);
    EXPECT_EQ(cleared, dirty);
    for (size_t i = 0; i < kMedium; i += 509)
        ASSERT_EQ(cleared[i], 0) << i;
    EXPECT_EQ(cleared[kMedium - 1], 0);
    HeapFree(heap, 0, cleared);

    SetLastError(0);
    EXPECT_EQ(HeapAlloc(heap, 0, SIZE_MAX - 4096), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));

    // Large blocks are taken and freed on several threads at once.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([heap, t] {
            for (int round = 0; round < 16; ++round) {
                auto* mine = static_cast<unsigned char*>(
                    HeapAlloc(heap, 0, (size_t{1} << 20) + 4096 * round));
                if (mine == nullptr)
                    return;
                std::memset(mine, t, 4096);
                if (mine[4095] != t)
                    ADD_FAILURE() << "thread " << t;
                HeapFree(heap, 0, mine);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

// Large blocks a thread frees are kept for its own next requests of about their size,
// within the bound, and come back cleared when asked; other threads and other sizes take
// fresh memory.
TEST(Heap, AThreadTakesTheLargeBlocksItFreedAgain)
{
    HANDLE heap = GetProcessHeap();
    // On a thread of its own, whose cache starts empty.
    std::thread([heap] {
        auto statistics = [] {
            PlatformHeapStatistics now{};
            platform_heap_thread_statistics(&now);
            return now;
        };
        constexpr size_t kMegabyte = size_t{1} << 20;
        constexpr size_t kBlock = 4 * kMegabyte;
        auto* first = static_cast<unsigned char*>(HeapAlloc(heap, 0, kBlock));
        ASSERT_NE(first, nullptr);
        std::memset(first, 0x5A, kBlock);
        const PlatformHeapStatistics taken = statistics();
        EXPECT_GT(taken.fresh_bytes, kBlock);
        EXPECT_EQ(taken.kept_bytes, 0u);

        struct Row {
            size_t size;
            DWORD flags;
            bool reused;
            const char* what;
        };
        const Row rows[] = {
            {kBlock, 0, true, "the same size"},
            {kBlock / 2 + 4096, HEAP_ZERO_MEMORY, true, "a little over half, cleared"},
            {kBlock / 2 - 4096, 0, false, "less than half of it"},
            {2 * kBlock, 0, false, "larger"},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            HeapFree(heap, 0, first);
            const PlatformHeapStatistics before = statistics();
            EXPECT_GT(before.kept_bytes, kBlock);
            auto* block = static_cast<unsigned char*>(HeapAlloc(heap, row.flags, row.size));
            ASSERT_NE(block, nullptr);
            const PlatformHeapStatistics after = statistics();
            EXPECT_EQ(after.fresh_bytes == before.fresh_bytes, row.reused);
            EXPECT_EQ(after.reused_bytes > before.reused_bytes, row.reused);
            EXPECT_EQ(block == first, row.reused);
            if (row.flags & HEAP_ZERO_MEMORY) {
                EXPECT_EQ(block[0], 0);
                EXPECT_EQ(block[row.size - 1], 0);
            }
            block[row.size - 1] = 1;
            if (!row.reused) {
                HeapFree(heap, 0, block);
                block = static_cast<unsigned char*>(HeapAlloc(heap, 0, kBlock));
                ASSERT_EQ(block, first);
            }
            first = block;
        }
        HeapFree(heap, 0, first);

        // More than the bound: the oldest go back, and the rest on request.
        std::vector<void*> blocks;
        for (int i = 0; i < 80; ++i)
            blocks.push_back(HeapAlloc(heap, 0, kMegabyte));
        for (void* block : blocks)
            HeapFree(heap, 0, block);
        const PlatformHeapStatistics full = statistics();
        EXPECT_LE(full.kept_bytes, size_t{64} << 20);
        EXPECT_GT(full.returned_bytes, 0u);
        EXPECT_EQ(platform_heap_release_thread_cache(), full.kept_bytes);
        EXPECT_EQ(statistics().kept_bytes, 0u);
        EXPECT_EQ(statistics().returned_bytes, full.returned_bytes + full.kept_bytes);
    }).join();
}

// A thread gives back what it keeps only when it has been idle as long as asked, and
// only its own: another thread's kept blocks stay with it.
TEST(Heap, AnIdleThreadGivesBackTheBlocksItKeptAndNoOtherThreads)
{
    HANDLE heap = GetProcessHeap();
    constexpr size_t kBlock = size_t{2} << 20;
    const auto kept_bytes = [] {
        PlatformHeapStatistics now{};
        platform_heap_thread_statistics(&now);
        return now.kept_bytes;
    };
    std::thread([&] {
        void* block = HeapAlloc(heap, 0, kBlock);
        ASSERT_NE(block, nullptr);
        HeapFree(heap, 0, block);
        const unsigned long long kept = kept_bytes();
        ASSERT_GT(kept, kBlock);
        // Just used: not idle for the longest time a DWORD holds.
        EXPECT_EQ(platform_heap_release_idle_thread_cache(UINT32_MAX), 0u);
        EXPECT_EQ(kept_bytes(), kept);

        std::thread([&] {
            EXPECT_EQ(platform_heap_release_idle_thread_cache(0), 0u);
            EXPECT_EQ(kept_bytes(), 0u);
        }).join();
        EXPECT_EQ(kept_bytes(), kept);

        EXPECT_EQ(platform_heap_release_idle_thread_cache(0), kept);
        EXPECT_EQ(kept_bytes(), 0u);
        EXPECT_EQ(platform_heap_release_idle_thread_cache(0), 0u);
        // A block taken again after that is a fresh one, and is kept again when freed.
        block = HeapAlloc(heap, 0, kBlock);
        ASSERT_NE(block, nullptr);
        HeapFree(heap, 0, block);
        EXPECT_EQ(kept_bytes(), kept);
        EXPECT_EQ(platform_heap_release_thread_cache(), kept);
    }).join();
}

// Medium blocks are shared by every thread: one freed by another thread than the one
// that took it serves the next request without new pages, and requests beyond what
// the arenas hold still get sound blocks (from the C library), as they would when an
// arena cannot be mapped.
TEST(Heap, MediumBlocksServeEveryThreadAndOverflowSoundly)
{
    HANDLE heap = GetProcessHeap();
    constexpr size_t kMedium = size_t{512} << 10;
    const auto fresh_bytes = [] {
        PlatformHeapStatistics now{};
        platform_heap_thread_statistics(&now);
        return now.fresh_bytes;
    };
    std::vector<unsigned char*> blocks;
    std::thread([&] {
        // More than the arenas hold.
        for (int i = 0; i < 24; ++i) {
            auto* block = static_cast<unsigned char*>(HeapAlloc(heap, 0, kMedium));
            ASSERT_NE(block, nullptr);
            std::memset(block, i, kMedium);
            blocks.push_back(block);
        }
    }).join();
    ASSERT_EQ(blocks.size(), 24u);
    for (size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(blocks[i][0], static_cast<unsigned char>(i));
        EXPECT_EQ(blocks[i][kMedium - 1], static_cast<unsigned char>(i));
        for (size_t j = 0; j < i; ++j)
            ASSERT_NE(blocks[i], blocks[j]);
    }
    unsigned char* const first = blocks[0];
    for (unsigned char* block : blocks)
        EXPECT_TRUE(HeapFree(heap, 0, block));

    const unsigned long long before = fresh_bytes();
    auto* again = static_cast<unsigned char*>(HeapAlloc(heap, 0, kMedium));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, first);
    EXPECT_EQ(fresh_bytes(), before);
    HeapFree(heap, 0, again);
}

#if defined(__SANITIZE_ADDRESS__)
// A large block kept after it was freed is still freed memory to the sanitizer.
TEST(HeapDeathTest, UsingAKeptLargeBlockIsReported)
{
    HANDLE heap = GetProcessHeap();
    constexpr size_t kLarge = size_t{1} << 20;
    auto* block = static_cast<volatile unsigned char*>(HeapAlloc(heap, 0, kLarge));
    ASSERT_NE(block, nullptr);
    block[100] = 1;
    HeapFree(heap, 0, const_cast<unsigned char*>(block));
    EXPECT_DEATH(block[100] = 2, "use-after-poison");
}

// A large block freed twice is reported, kept by the thread or not.
TEST(HeapDeathTest, FreeingALargeBlockTwiceIsReported)
{
    HANDLE heap = GetProcessHeap();
    constexpr size_t kLarge = size_t{1} << 20;
    void* block = HeapAlloc(heap, 0, kLarge);
    ASSERT_NE(block, nullptr);
    HeapFree(heap, 0, block);
    EXPECT_DEATH(HeapFree(heap, 0, block), "AddressSanitizer");
}

// A medium block's pages are freed memory to the sanitizer once it is freed, and its
// end is seen as a small block's is.
TEST(HeapDeathTest, UsingOrRunningPastAMediumBlockIsReported)
{
    HANDLE heap = GetProcessHeap();
    constexpr size_t kMedium = (size_t{64} << 10) + 100;
    auto* block = static_cast<volatile unsigned char*>(HeapAlloc(heap, 0, kMedium));
    ASSERT_NE(block, nullptr);
    block[kMedium - 1] = 1;
    EXPECT_DEATH(block[kMedium] = 1, "use-after-poison");
    HeapFree(heap, 0, const_cast<unsigned char*>(block));
    EXPECT_DEATH(block[100] = 2, "use-after-poison");
    EXPECT_DEATH(HeapFree(heap, 0, const_cast<unsigned char*>(block)), "AddressSanitizer");
}

// The sanitizer sees the end of a large block as it sees a small block's.
TEST(HeapDeathTest, RunningPastALargeBlockIsReported)
{
    HANDLE heap = GetProcessHeap();
    constexpr size_t kLarge = (size_t{2} << 20) + 100;
    auto* block = static_cast<volatile unsigned char*>(HeapAlloc(heap, 0, kLarge));
    ASSERT_NE(block, nullptr);
    block[kLarge - 1] = 1;
    EXPECT_DEATH(block[kLarge] = 1, "use-after-poison");
    HeapFree(heap, 0, const_cast<unsigned char*>(block));
}
#endif

// The libraries' own modal windows follow the message boxes: none can be answered on the
// offscreen platform, and none on a thread other than the Qt application's.
TEST(MessageBox, TheLibrariesAreToldWhereModalWindowsCanBeAnswered)
{
    EXPECT_EQ(platform_message_boxes_are_dialogs(), FALSE);
    BOOL dialogs = TRUE;
    BOOL qt_thread = TRUE;
    std::thread worker([&] {
        dialogs = platform_message_boxes_are_dialogs();
        qt_thread = platform_on_qt_thread();
    });
    worker.join();
    EXPECT_EQ(dialogs, FALSE);
    EXPECT_EQ(qt_thread, FALSE);
}

TEST(MessageBox, HeadlessAnswersTheDefaultButton)
{
    struct Row {
        UINT type;
        int answer;
    };
    const Row rows[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_RETRYCANCEL, IDRETRY},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(nullptr, "body", "Caption", row.type), row.answer);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: body\n");
    }
}

}

}
