// GDI objects on two threads at once: a pen, brush or font that a DC on one thread lets
// go of while another thread deletes it is freed exactly once, whichever comes first,
// and neither thread reads it after it is gone.
//
// scripts/tsan_test.sh runs these tests under ThreadSanitizer as well.

#include "platform/gdi.h"
#include "platform/gdi_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

namespace gdi_threads_tests {

namespace {

enum class Kind {
    Pen,
    Brush,
    Font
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
    }
    return WHITE_BRUSH;
}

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

}
