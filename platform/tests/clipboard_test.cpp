// The clipboard as other programs fill it (the offscreen platform's in-process clipboard
// stands in for the desktop's) and the numbers of registered formats.

#include "platform/clipboard.h"

#include "test_support/child_process.h"

#include <QtCore/QByteArray>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace clipboard_tests {

namespace {

// Puts the text on the clipboard as another program would: nothing of this
// process's stays held.
void put_foreign(const QByteArray& bytes)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard()); // also brings up the platform's Qt application
    ASSERT_TRUE(CloseClipboard());
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/plain"), bytes);
    QGuiApplication::clipboard()->setMimeData(mime);
}

std::string clipboard_bytes(UINT format)
{
    if (!OpenClipboard(nullptr))
        return "(not open)";
    std::string bytes = "(none)";
    if (HANDLE block = GetClipboardData(format); block != nullptr) {
        const SIZE_T size = GlobalSize(block);
        const char* memory = static_cast<const char*>(GlobalLock(block));
        bytes = memory != nullptr ? std::string(memory, size) : "(no memory)";
        GlobalUnlock(block);
    }
    CloseClipboard();
    return bytes;
}

}

TEST(Clipboard, TextOfAnotherProgramEndsInAZero)
{
    struct Row {
        const char* what;
        QByteArray offered;
        std::string text;
    };
    const Row rows[] = {
        {"no zero", "abc", std::string("abc\0", 4)},
        {"four bytes", "abcd", std::string("abcd\0", 5)},
        {"nothing", "", std::string(1, '\0')},
        {"its own zero", QByteArray("ab\0", 3), std::string("ab\0", 3)},
        {"a zero inside", QByteArray("a\0b", 3), std::string("a\0b\0", 4)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        put_foreign(row.offered);
        EXPECT_EQ(clipboard_bytes(CF_TEXT), row.text);
    }
    // Text this process put there reads back byte for byte.
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 2);
    std::memcpy(GlobalLock(block), "hi", 2);
    GlobalUnlock(block);
    ASSERT_EQ(SetClipboardData(CF_TEXT, block), block);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(clipboard_bytes(CF_TEXT), "hi");
}

// Registered formats are numbers from 0xC000 to 0xFFFF, which every format record
// holds in 16 bits: a name past that range is refused, as a failed registration is,
// rather than given a number that wraps onto CF_TEXT, CF_DIB or CF_HDROP. The run
// fills the process's range, so it runs in a child of its own.
TEST(ClipboardFormats, NamesPastTheRegisteredRangeAreRefused)
{
    const int status = test_support::run_in_child([] {
        const auto fail = [](const char* what, UINT number) {
            std::fprintf(stderr, "%s: %#x\n", what, number);
            return 1;
        };
        const UINT first = RegisterClipboardFormatA("First Of The Test");
        if (first < 0xC000 || first > 0xFFFF)
            return fail("first number", first);
        UINT previous = first;
        UINT number = first;
        char name[32];
        for (int index = 0; index < 0x5000; ++index) {
            std::snprintf(name, sizeof name, "filler %d", index);
            number = RegisterClipboardFormatA(name);
            if (number == 0)
                break;
            if (number <= previous || number > 0xFFFF)
                return fail("number past the range or given twice", number);
            previous = number;
        }
        if (number != 0 || previous != 0xFFFF)
            return fail("the range did not end at 0xFFFF", previous);
        if (RegisterClipboardFormatW(u"Another Name") != 0)
            return fail("a UTF-16 name got a number", 0);
        // What was registered keeps its number.
        if (RegisterClipboardFormatA("first of the test") != first)
            return fail("a known name lost its number", first);
        if (RegisterClipboardFormatA("filler 0") != first + 1)
            return fail("a filler lost its number", first + 1);
        return 0;
    });
    EXPECT_EQ(status, 0);
}

}
