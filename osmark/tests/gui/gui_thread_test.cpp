// The GUI thread rule as builds with tests check it: windows, gadgets, menus, pointers,
// the class registry and the objects of gadget and image classes are used on the thread
// that started the library; called from another thread, each entry reports itself (to
// the test hook, or on standard error before it aborts). What other threads may use
// (streams, a requester without a window) goes unreported.

#include "osmark/classes.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/gadgets.h"
#include "osmark/gui_services.h"
#include "osmark/image_drawing.h"
#include "osmark/menus.h"
#include "osmark/pointers.h"
#include "osmark/requesters.h"
#include "osmark/testing.h"
#include "osmark/windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gui_thread_tests {

namespace {

// Collects the entries reported while it lives.
class ReportedEntries {
public:
    ReportedEntries() { osmark_testing_gui_thread_hook(&ReportedEntries::note, this); }
    ~ReportedEntries() { osmark_testing_gui_thread_hook(nullptr, nullptr); }
    ReportedEntries(const ReportedEntries&) = delete;
    ReportedEntries& operator=(const ReportedEntries&) = delete;

    std::vector<std::string> taken()
    {
        const std::lock_guard lock(m_lock);
        return std::exchange(m_entries, {});
    }

private:
    static void note(const char* function, void* data)
    {
        auto* self = static_cast<ReportedEntries*>(data);
        const std::lock_guard lock(self->m_lock);
        self->m_entries.emplace_back(function);
    }

    std::mutex m_lock;
    std::vector<std::string> m_entries;
};

void on_second_thread(const std::function<void()>& call)
{
    std::thread worker(call);
    worker.join();
}

struct Entry {
    const char* name; // as the check reports it
    std::function<void()> call;
};

// Calls that change nothing (NULL windows, gadgets and menus, a class that is not
// public), so that they may run on either thread once reported.
std::vector<Entry> harmless_calls(Object* button)
{
    return {
        {"RefreshGList", [] { RefreshGList(nullptr, nullptr, 1); }},
        {"AddGList", [] { AddGList(nullptr, nullptr, 0, 1); }},
        {"GadgetRender", [] { GadgetRender(nullptr, nullptr, 0); }},
        {"WindowToFront", [] { WindowToFront(nullptr, 0); }},
        {"GetFirstWindow", [] { GetFirstWindow(); }},
        {"GetMenuItem", [] { GetMenuItem(nullptr, 1); }},
        {"ApplyPointer", [] { ApplyPointer(nullptr); }},
        {"DrawImage", [] { DrawImage(nullptr, nullptr, 0, 0); }},
        {"RemoveClass", [] { RemoveClass(nullptr); }},
        {"GetClassPath", [] { GetClassPath(); }},
        // Set up already: a second run leaves the classes as they are.
        {"InitialiseClasses", [] { InitialiseClasses(); }},
        {"DoMethodA",
         [button] {
             uintptr_t id = 0;
             GetAttr(GA_ID, button, &id);
         }},
    };
}

class GuiThreadRule : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_button = NewObject(nullptr, "buttongclass", GA_ID, 7);
        ASSERT_NE(m_button, nullptr);
    }
    void TearDown() override { DisposeObject(m_button); }

    Object* m_button = nullptr;
};

TEST_F(GuiThreadRule, EachEntryCalledFromAnotherThreadReportsItself)
{
    ReportedEntries reported;
    for (const Entry& entry : harmless_calls(m_button)) {
        SCOPED_TRACE(entry.name);
        on_second_thread(entry.call);
        // The entry itself first; what it calls in turn may report too.
        const std::vector<std::string> entries = reported.taken();
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.front(), entry.name);
    }
}

TEST_F(GuiThreadRule, TheSameEntriesOnTheGuiThreadReportNothing)
{
    ReportedEntries reported;
    for (const Entry& entry : harmless_calls(m_button))
        entry.call();
    EXPECT_TRUE(reported.taken().empty());
}

TEST_F(GuiThreadRule, StreamsAndRequestersWithoutAWindowMayRunOnAnyThread)
{
    ReportedEntries reported;
    Class* memory_class = ObtainClass("memorysclass");
    ASSERT_NE(memory_class, nullptr);
    on_second_thread([memory_class] {
        Object* stream = NewObject(memory_class, nullptr);
        EXPECT_NE(stream, nullptr);
        DisposeObject(stream);
        // Off the Qt thread a requester answers on standard error without a window.
        EXPECT_EQ(EasyRequest(nullptr, "Title", "Body", "Yes|No"), 1);
    });
    EXPECT_TRUE(reported.taken().empty());
}

TEST_F(GuiThreadRule, ALookupByNameIsTheRegistrysAndReportsItself)
{
    ReportedEntries reported;
    on_second_thread([] { DisposeObject(NewObject(nullptr, "memorysclass")); });
    const std::vector<std::string> entries = reported.taken();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), "NewObjectA");
}

TEST_F(GuiThreadRule, WithoutAHookTheProcessStopsNamingTheEntry)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(on_second_thread([] { RefreshGList(nullptr, nullptr, 1); }),
                 "RefreshGList called off the GUI thread");
}

}

}
