// GDI objects on two threads at once: a pen, brush or font that a DC on one thread lets
// go of while another thread deletes it is freed exactly once, whichever comes first,
// and neither thread reads it after it is gone. So is an object selected, read
// (GetObjectA) or selected after its delete on one thread while another deletes it or
// lets go of it: each call either is refused or finds the object whole. So is a bitmap
// or region that a call reads or writes on one thread while another deletes it.
//
// scripts/tsan_test.sh runs these tests under ThreadSanitizer as well.

#include "platform/gdi.h"
#include "platform/gdi_support.h"
#include "platform/image_lists.h"
#include "platform/kernel.h"
#include "platform/user_icons.h"
#include "platform/user_paint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstdint>
#include <thread>

namespace gdi_threads_tests {

namespace {

enum class Kind {
    Pen,
    Brush,
    Font,
    Bitmap
};

HGDIOBJ make(Kind kind, int round)
{
    const auto colour = static_cast<COLORREF>(round & 0xFFFFFF);
    switch (kind) {
    case Kind::Pen:
        return CreatePen(PS_SOLID, 1, colour);
    case Kind::Brush:
        return CreateSolidBrush(colour);
    case Kind::Font: {
        LOGFONTA record{};
        record.lfHeight = 10 + round % 7;
        return CreateFontIndirectA(&record);
    }
    case Kind::Bitmap:
        return CreateBitmap(4 + round % 5, 3, 1, 32, nullptr);
    }
    return nullptr;
}

int stock_of(Kind kind)
{
    switch (kind) {
    case Kind::Pen:
        return BLACK_PEN;
    case Kind::Brush:
        return WHITE_BRUSH;
    case Kind::Font:
        return SYSTEM_FONT;
    case Kind::Bitmap:
        break;
    }
    return WHITE_BRUSH;
}

// What GetObjectA gives for an object that make() made in the round: the field that
// differs from round to round.
long made_field(Kind kind, int round)
{
    switch (kind) {
    case Kind::Pen:
    case Kind::Brush:
        return round & 0xFFFFFF;
    case Kind::Font:
        return 10 + round % 7;
    case Kind::Bitmap:
        return 4 + round % 5;
    }
    return 0;
}

// The size of the record GetObjectA gives for the kind, and in `field` the field that
// make() varies; 0 when the call is refused.
int read_object(HGDIOBJ object, Kind kind, long& field)
{
    switch (kind) {
    case Kind::Pen: {
        LOGPEN record{};
        const int size = GetObjectA(object, sizeof record, &record);
        field = static_cast<long>(record.lopnColor);
        return size == static_cast<int>(sizeof record) ? size : (size == 0 ? 0 : -1);
    }
    case Kind::Brush: {
        LOGBRUSH record{};
        const int size = GetObjectA(object, sizeof record, &record);
        field = static_cast<long>(record.lbColor);
        return size == static_cast<int>(sizeof record) ? size : (size == 0 ? 0 : -1);
    }
    case Kind::Font: {
        LOGFONTA record{};
        const int size = GetObjectA(object, sizeof record, &record);
        field = record.lfHeight;
        return size == static_cast<int>(sizeof record) ? size : (size == 0 ? 0 : -1);
    }
    case Kind::Bitmap: {
        BITMAP record{};
        const int size = GetObjectA(object, sizeof record, &record);
        field = record.bmWidth;
        return size == static_cast<int>(sizeof record) ? size : (size == 0 ? 0 : -1);
    }
    }
    return -1;
}

// Runs the rounds: each round `prepare` on this thread, then `first` and `second` on two
// threads of their own, started together (each spins until the round is given out, so
// that neither waits to be woken), then `finish` on this thread once both are done.
// Nothing else orders the two threads' calls: what they share is the GDI's own.
template <typename Prepare, typename First, typename Second, typename Finish>
void race(int rounds, Prepare prepare, First first, Second second, Finish finish)
{
    std::atomic<int> started{-1};
    std::atomic<int> done{0};
    const auto run = [&](auto& work) {
        for (int round = 0; round < rounds; ++round) {
            while (started.load(std::memory_order_acquire) != round)
                std::this_thread::yield();
            work(round);
            done.fetch_add(1, std::memory_order_acq_rel);
        }
    };
    std::thread one([&] { run(first); });
    std::thread two([&] { run(second); });
    for (int round = 0; round < rounds; ++round) {
        prepare(round);
        started.store(round, std::memory_order_release);
        while (done.load(std::memory_order_acquire) != 2 * (round + 1))
            std::this_thread::yield();
        finish(round);
    }
    one.join();
    two.join();
}

constexpr Kind kAllKinds[] = {Kind::Pen, Kind::Brush, Kind::Font, Kind::Bitmap};

// How the DC lets go of the object.
enum class LetGo {
    SelectStock,
    RestoreDC,
    DeleteDC
};

}

// Each round the main thread selects a fresh object into a DC; then one thread lets go
// of it (the stock object selected back, the DC restored to a level saved before, or the
// DC deleted) while the other deletes it, calling DeleteObject until the handle is
// refused. Whichever of them the object's last moment falls to frees it.
TEST(GdiObjectsOnTwoThreads, AnObjectLetGoWhileAnotherThreadDeletesItIsFreedOnce)
{
    constexpr int kRounds = 900;
    constexpr Kind kKinds[] = {Kind::Pen, Kind::Brush, Kind::Font};
    constexpr LetGo kWays[] = {LetGo::SelectStock, LetGo::RestoreDC, LetGo::DeleteDC};
    const size_t live = platform_gdi_object_count();

    // Written by the main thread between rounds; the barrier orders them for the others.
    HDC dc = nullptr;
    HGDIOBJ object = nullptr;
    Kind kind = Kind::Pen;
    LetGo way = LetGo::SelectStock;

    std::barrier<> round_edge(3);
    // Relaxed: an order between the two threads would hide from ThreadSanitizer what it
    // is to find. It only bounds the deleting loop should an object outlive its DC's hold.
    std::atomic<bool> let_go{false};
    int wrong_answers = 0;
    int refused_at_once = 0;
    int kept_after_let_go = 0;
    std::thread letting_go([&] {
        for (int round = 0; round < kRounds; ++round) {
            round_edge.arrive_and_wait();
            switch (way) {
            case LetGo::SelectStock:
                if (SelectObject(dc, GetStockObject(stock_of(kind))) != object)
                    ++wrong_answers;
                break;
            case LetGo::RestoreDC:
                if (!RestoreDC(dc, -1))
                    ++wrong_answers;
                break;
            case LetGo::DeleteDC:
                if (!DeleteDC(dc))
                    ++wrong_answers;
                break;
            }
            let_go.store(true, std::memory_order_relaxed);
            round_edge.arrive_and_wait();
        }
    });
    std::thread deleting([&] {
        for (int round = 0; round < kRounds; ++round) {
            round_edge.arrive_and_wait();
            // The handle is live when the round starts: the first delete is always taken.
            // Once the DC has let go, the object is gone by the next delete at the latest.
            int taken = 0;
            int taken_after_let_go = 0;
            while (DeleteObject(object)) {
                ++taken;
                if (let_go.load(std::memory_order_relaxed) && ++taken_after_let_go > 2) {
                    ++kept_after_let_go;
                    break;
                }
            }
            if (taken == 0)
                ++refused_at_once;
            round_edge.arrive_and_wait();
        }
    });

    int still_live = 0;
    int failed_setups = 0;
    for (int round = 0; round < kRounds; ++round) {
        kind = kKinds[round % 3];
        way = kWays[round / 3 % 3];
        dc = CreateCompatibleDC(nullptr);
        if (way == LetGo::RestoreDC && SaveDC(dc) != 1)
            ++failed_setups;
        object = make(kind, round);
        let_go.store(false, std::memory_order_relaxed);
        if (object == nullptr || SelectObject(dc, object) == nullptr)
            ++failed_setups;
        round_edge.arrive_and_wait();
        round_edge.arrive_and_wait();
        if (GetObjectA(object, 0, nullptr) != 0)
            ++still_live;
        if (way != LetGo::DeleteDC)
            DeleteDC(dc);
    }
    letting_go.join();
    deleting.join();
    EXPECT_EQ(failed_setups, 0);
    EXPECT_EQ(wrong_answers, 0);
    EXPECT_EQ(refused_at_once, 0);
    EXPECT_EQ(kept_after_let_go, 0);
    EXPECT_EQ(still_live, 0);
    EXPECT_EQ(platform_gdi_object_count(), live);
}

// Each round a fresh object is selected into a DC on one thread while another deletes it
// once. The select either comes first, and the DC holds the object (a pen, brush or font
// is then freed as the DC goes, a bitmap is refused to DeleteObject), or it is refused:
// never does it take up an object that the delete freed. Every other round the DC
// selects back what it had at once, letting go while the delete may run.
TEST(GdiObjectsOnTwoThreads, AnObjectSelectedWhileAnotherThreadDeletesItIsEitherHeldOrRefused)
{
    constexpr int kRounds = 8000;
    const size_t live = platform_gdi_object_count();
    HDC dc = nullptr;
    HGDIOBJ object = nullptr;
    Kind kind = Kind::Pen;
    HGDIOBJ previous = nullptr;
    BOOL deleted = FALSE;
    bool selected_back = false;
    int failed_setups = 0;
    int wrong_answers = 0;
    int still_live = 0;
    race(
        kRounds,
        [&](int round) {
            kind = kAllKinds[round % 4];
            dc = CreateCompatibleDC(nullptr);
            object = make(kind, round);
            if (dc == nullptr || object == nullptr)
                ++failed_setups;
            selected_back = false;
        },
        [&](int round) {
            previous = SelectObject(dc, object);
            if (previous != nullptr && round / 4 % 2 == 1)
                selected_back = SelectObject(dc, previous) == object;
        },
        [&](int) { deleted = DeleteObject(object); },
        [&](int round) {
            if (kind == Kind::Bitmap) {
                // Both at once only when the DC had let go before the delete.
                if (previous != nullptr && deleted && !selected_back)
                    ++wrong_answers;
                if (previous == nullptr && !deleted)
                    ++wrong_answers;
            } else if (!deleted) {
                // A live pen, brush or font is always taken by DeleteObject.
                ++wrong_answers;
            }
            if (previous != nullptr && round / 4 % 2 == 1 && !selected_back)
                ++wrong_answers;
            DeleteDC(dc);
            if (!deleted && !DeleteObject(object))
                ++wrong_answers;
            if (GetObjectA(object, 0, nullptr) != 0)
                ++still_live;
        });
    EXPECT_EQ(failed_setups, 0);
    EXPECT_EQ(wrong_answers, 0);
    EXPECT_EQ(still_live, 0);
    EXPECT_EQ(platform_gdi_object_count(), live);
}

// Each round GetObjectA reads a fresh object on one thread, again and again until it is
// refused, while another thread deletes it: each call either gives the record the object
// was made with or is refused.
TEST(GdiObjectsOnTwoThreads, AnObjectReadWhileAnotherThreadDeletesItIsReadWholeOrRefused)
{
    constexpr int kRounds = 2400;
    const size_t live = platform_gdi_object_count();
    HGDIOBJ object = nullptr;
    Kind kind = Kind::Pen;
    bool torn = false;
    BOOL deleted = FALSE;
    int failed_setups = 0;
    int wrong_answers = 0;
    race(
        kRounds,
        [&](int round) {
            kind = kAllKinds[round % 4];
            object = make(kind, round);
            if (object == nullptr)
                ++failed_setups;
        },
        [&](int round) {
            // Ends once the delete is done: the object is not selected, so it goes at once.
            long field = 0;
            int size = 0;
            torn = false;
            while ((size = read_object(object, kind, field)) != 0) {
                if (size < 0 || field != made_field(kind, round))
                    torn = true;
            }
        },
        [&](int) { deleted = DeleteObject(object); },
        [&](int) {
            if (torn || !deleted)
                ++wrong_answers;
        });
    EXPECT_EQ(failed_setups, 0);
    EXPECT_EQ(wrong_answers, 0);
    EXPECT_EQ(platform_gdi_object_count(), live);
}

// Each round a pen, brush or font is deleted while one DC holds it; then that DC lets go
// of it (the stock object selected back, RestoreDC, DeleteDC) on one thread, which frees
// it, while another thread selects it into a second DC. A deleted object is not taken up
// again, whether the first DC has let go yet or not.
TEST(GdiObjectsOnTwoThreads, ADeletedObjectSelectedWhileItsLastHolderLetsGoIsRefused)
{
    constexpr int kRounds = 3600;
    constexpr Kind kKinds[] = {Kind::Pen, Kind::Brush, Kind::Font};
    constexpr LetGo kWays[] = {LetGo::SelectStock, LetGo::RestoreDC, LetGo::DeleteDC};
    const size_t live = platform_gdi_object_count();
    HDC holder = nullptr;
    HDC other = nullptr;
    HGDIOBJ object = nullptr;
    Kind kind = Kind::Pen;
    LetGo way = LetGo::SelectStock;
    HGDIOBJ taken = nullptr;
    bool let_go = false;
    int failed_setups = 0;
    int wrong_answers = 0;
    race(
        kRounds,
        [&](int round) {
            kind = kKinds[round % 3];
            way = kWays[round / 3 % 3];
            holder = CreateCompatibleDC(nullptr);
            other = CreateCompatibleDC(nullptr);
            if (way == LetGo::RestoreDC && SaveDC(holder) != 1)
                ++failed_setups;
            object = make(kind, round);
            if (object == nullptr || SelectObject(holder, object) == nullptr ||
                !DeleteObject(object))
                ++failed_setups;
        },
        [&](int) {
            switch (way) {
            case LetGo::SelectStock:
                let_go = SelectObject(holder, GetStockObject(stock_of(kind))) == object;
                break;
            case LetGo::RestoreDC:
                let_go = RestoreDC(holder, -1) != FALSE;
                break;
            case LetGo::DeleteDC:
                let_go = DeleteDC(holder) != FALSE;
                break;
            }
        },
        [&](int) { taken = SelectObject(other, object); },
        [&](int) {
            if (taken != nullptr || !let_go)
                ++wrong_answers;
            if (way != LetGo::DeleteDC)
                DeleteDC(holder);
            DeleteDC(other);
            if (GetObjectA(object, 0, nullptr) != 0)
                ++wrong_answers;
        });
    EXPECT_EQ(failed_setups, 0);
    EXPECT_EQ(wrong_answers, 0);
    EXPECT_EQ(platform_gdi_object_count(), live);
}

// The things a call on a bitmap or region needs besides the object, made once.
struct CallFixture {
    HDC dc = CreateCompatibleDC(nullptr);
    HRGN other = CreateRectRgn(5, 5, 20, 20);
    HRGN destination = CreateRectRgn(0, 0, 1, 1);
    HIMAGELIST list = nullptr;
    BITMAPINFO info{};
    uint32_t pixels[16 * 16] = {};
    CallFixture()
    {
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = 16;
        info.bmiHeader.biHeight = -16;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
    }
    CallFixture(const CallFixture&) = delete;
    CallFixture& operator=(const CallFixture&) = delete;
    ~CallFixture()
    {
        DeleteDC(dc);
        DeleteObject(other);
        DeleteObject(destination);
    }
};

// A call that uses the object of the round: true when it answered as on a live object
// or as on a deleted one, nothing else.
struct ObjectCall {
    const char* name;
    bool region; // the object is a region; a 16-by-16 DIB section otherwise
    bool (*call)(CallFixture& fixture, HGDIOBJ object);
};

const ObjectCall kObjectCalls[] = {
    {"GetDIBits", false,
     [](CallFixture& f, HGDIOBJ object) {
         const int read = GetDIBits(f.dc, static_cast<HBITMAP>(object), 0, 16, f.pixels, &f.info,
                                    DIB_RGB_COLORS);
         return read == 16 || read == 0;
     }},
    {"SetDIBits", false,
     [](CallFixture& f, HGDIOBJ object) {
         const int written = SetDIBits(f.dc, static_cast<HBITMAP>(object), 0, 16, f.pixels, &f.info,
                                       DIB_RGB_COLORS);
         return written == 16 || written == 0;
     }},
    {"ImageList_Add", false,
     [](CallFixture& f, HGDIOBJ object) {
         const int index = ImageList_Add(f.list, static_cast<HBITMAP>(object), nullptr);
         return index == 0 || index == -1;
     }},
    {"ImageList_AddMasked", false,
     [](CallFixture& f, HGDIOBJ object) {
         const int index = ImageList_AddMasked(f.list, static_cast<HBITMAP>(object), 0);
         return index == 0 || index == -1;
     }},
    {"CopyImage", false,
     [](CallFixture&, HGDIOBJ object) {
         const HANDLE copy = CopyImage(object, IMAGE_BITMAP, 0, 0, 0);
         return copy == nullptr || DeleteObject(copy) != FALSE;
     }},
    {"CreateIconIndirect", false,
     [](CallFixture&, HGDIOBJ object) {
         ICONINFO info{TRUE, 0, 0, static_cast<HBITMAP>(object), static_cast<HBITMAP>(object)};
         const HICON icon = CreateIconIndirect(&info);
         return icon == nullptr || DestroyIcon(icon) != FALSE;
     }},
    {"CombineRgn", true,
     [](CallFixture& f, HGDIOBJ object) {
         const int kind = CombineRgn(f.destination, static_cast<HRGN>(object), f.other, RGN_OR);
         return kind == COMPLEXREGION || kind == ERROR;
     }},
    {"CombineRgn into", true,
     [](CallFixture& f, HGDIOBJ object) {
         const int kind = CombineRgn(static_cast<HRGN>(object), f.other, nullptr, RGN_COPY);
         return kind == SIMPLEREGION || kind == ERROR;
     }},
    {"RectInRegion", true,
     [](CallFixture&, HGDIOBJ object) {
         const RECT rect{1, 1, 2, 2};
         SetLastError(0);
         // Inside the region: FALSE only when the handle is refused.
         const BOOL inside = RectInRegion(static_cast<HRGN>(object), &rect);
         return inside == TRUE || GetLastError() == ERROR_INVALID_HANDLE;
     }},
    {"SelectClipRgn", true,
     [](CallFixture& f, HGDIOBJ object) {
         const int kind = SelectClipRgn(f.dc, static_cast<HRGN>(object));
         return kind == SIMPLEREGION || kind == ERROR;
     }},
    {"ExtSelectClipRgn", true,
     [](CallFixture& f, HGDIOBJ object) {
         const int kind = ExtSelectClipRgn(f.dc, static_cast<HRGN>(object), RGN_OR);
         return kind == SIMPLEREGION || kind == COMPLEXREGION || kind == ERROR;
     }},
    {"GetClipRgn", true,
     [](CallFixture& f, HGDIOBJ object) {
         const int found = GetClipRgn(f.dc, static_cast<HRGN>(object));
         return found == 1 || found == -1;
     }},
};

// Each round a fresh bitmap or region is used by a call on one thread while another
// thread deletes it once. The delete is always taken, and the call either finds the
// object whole or is refused; the object is freed once, when the later of the two ends.
TEST(GdiObjectsOnTwoThreads, ABitmapOrRegionUsedWhileAnotherThreadDeletesItIsFreedOnce)
{
    constexpr int kRounds = 600;
    const size_t live = platform_gdi_object_count();
    for (const ObjectCall& row : kObjectCalls) {
        SCOPED_TRACE(row.name);
        {
            CallFixture fixture;
            // The clip that GetClipRgn gives and ExtSelectClipRgn combines with.
            HRGN clip = CreateRectRgn(2, 2, 8, 8);
            SelectClipRgn(fixture.dc, clip);
            DeleteObject(clip);
            HGDIOBJ object = nullptr;
            BOOL deleted = FALSE;
            bool answered = true;
            int failed_setups = 0;
            int wrong_answers = 0;
            race(
                kRounds,
                [&](int) {
                    if (row.region) {
                        object = CreateRectRgn(0, 0, 10, 10);
                    } else {
                        void* bits = nullptr;
                        object = CreateDIBSection(nullptr, &fixture.info, DIB_RGB_COLORS, &bits,
                                                  nullptr, 0);
                    }
                    fixture.list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
                    if (object == nullptr || fixture.list == nullptr)
                        ++failed_setups;
                },
                [&](int) { answered = row.call(fixture, object); },
                [&](int) { deleted = DeleteObject(object); },
                [&](int) {
                    if (!answered || !deleted)
                        ++wrong_answers;
                    ImageList_Destroy(fixture.list);
                });
            EXPECT_EQ(failed_setups, 0);
            EXPECT_EQ(wrong_answers, 0);
        }
        EXPECT_EQ(platform_gdi_object_count(), live);
    }
}

}
