// The framework's own drag: CM_DRAG to the control under the pointer, the end on a
// release or Escape, the threshold and automatic drags.

#include "framework/forms.h"
#include "framework/stdctrls.h"
#include "platform/qt.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace framework_drag_tests {

using namespace fw;

namespace {

// A panel that logs the CM_DRAG steps it hears ("enter", "move", "leave", "drop",
// "cancel"; dmFindTarget is left out).
class TLoggedPanel : public TPanel {
public:
    TLoggedPanel(TComponent* owner, std::vector<std::string>& log) : TPanel(owner), m_log(log) {}

    void WndProc(TMessage& message) override
    {
        static const char* const kSteps[] = {"enter", "leave", "move", "drop", "cancel", nullptr};
        if (message.Msg == CM_DRAG && message.WParam < 5)
            m_log.push_back(kSteps[message.WParam]);
        TPanel::WndProc(message);
    }

private:
    std::vector<std::string>& m_log;
};

// A shown form: a source panel on the left, a target that accepts drops in the
// middle, one that refuses them on the right.
class FrameworkDrag : public ::testing::Test {
public:
    void SetUp() override
    {
        platform::test::AdvanceClock(0);
        m_form = new TForm(Application);
        m_form->AfterConstruction();
        m_form->SetBounds(40, 30, 330, 100);
        m_source = place(new TPanel(m_form), 0);
        m_target = place(new TLoggedPanel(m_form, m_target_log), 110);
        m_refusing = place(new TLoggedPanel(m_form, m_refusing_log), 220);
        m_target->OnDragOver = [this](TObject*, TObject* source, int x, int, TDragState,
                                      bool& accept) {
            EXPECT_EQ(source, m_source);
            accept = x < 80; // the right edge of the target refuses
        };
        m_target->OnDragDrop = [this](TObject*, TObject* source, int x, int y) {
            EXPECT_EQ(source, m_source);
            m_dropped_at = TPoint{x, y};
        };
        m_source->OnStartDrag = [this](TObject*) { ++m_starts; };
        m_source->OnEndDrag = [this](TObject*) { ++m_ends; };
        m_form->Show();
        Application->ProcessMessages();
        point_at(m_source, 10, 10);
    }
    void TearDown() override
    {
        Free(m_form);
        Application->ProcessMessages();
    }

    template <typename Panel>
    Panel* place(Panel* panel, int left)
    {
        panel->SetParent(m_form);
        panel->SetBounds(left, 0, 100, 100);
        return panel;
    }

    // The pointer goes to the control's client point; the source's window, which holds
    // the capture, hears it as the window system would say it.
    void point_at(TControl* control, int x, int y, UINT message = WM_MOUSEMOVE)
    {
        const TPoint screen = control->ClientToScreen(TPoint{x, y});
        SetCursorPos(screen.X, screen.Y);
        const TPoint client = m_source->ScreenToClient(screen);
        SendMessageW(m_source->Handle(), message, message == WM_MOUSEMOVE ? MK_LBUTTON : 0,
                     MAKELPARAM(client.X, client.Y));
    }

    TForm* m_form = nullptr;
    TPanel* m_source = nullptr;
    TLoggedPanel* m_target = nullptr;
    TLoggedPanel* m_refusing = nullptr;
    std::vector<std::string> m_target_log;
    std::vector<std::string> m_refusing_log;
    TPoint m_dropped_at{-1, -1};
    int m_starts = 0;
    int m_ends = 0;
};

using Log = std::vector<std::string>;

TEST_F(FrameworkDrag, TheControlUnderThePointerHearsEachStepAndTheDrop)
{
    m_source->BeginDrag(true);
    EXPECT_TRUE(m_source->Dragging());
    EXPECT_EQ(m_starts, 1);
    point_at(m_target, 20, 20);
    point_at(m_target, 30, 20);
    point_at(m_refusing, 5, 5);
    point_at(m_target, 40, 50);
    point_at(m_target, 40, 50, WM_LBUTTONUP);
    EXPECT_FALSE(m_source->Dragging());
    EXPECT_EQ(m_target_log, (Log{"enter", "move", "leave", "enter", "move", "drop"}));
    EXPECT_EQ(m_refusing_log, (Log{"enter", "leave"}));
    EXPECT_EQ(m_dropped_at, (TPoint{40, 50}));
    EXPECT_EQ(m_ends, 1);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(FrameworkDrag, EndsWithoutADropInTheseCases)
{
    struct Case {
        const char* what;
        std::function<void(FrameworkDrag&)> finish;
        Log target_log;
    };
    const Case cases[] = {
        {"Escape",
         [](FrameworkDrag& t) { SendMessageW(t.m_target->Handle(), WM_KEYDOWN, VK_ESCAPE, 1); },
         {"enter", "cancel"}},
        {"a release where the target refuses",
         [](FrameworkDrag& t) {
             t.point_at(t.m_target, 90, 20);
             t.point_at(t.m_target, 90, 20, WM_LBUTTONUP);
         },
         {"enter", "move", "move", "leave"}},
        {"the mouse taken away", [](FrameworkDrag&) { ReleaseCapture(); }, {"enter", "cancel"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        m_target_log.clear();
        m_ends = 0;
        point_at(m_source, 10, 10);
        m_source->BeginDrag(true);
        point_at(m_target, 20, 20);
        row.finish(*this);
        EXPECT_FALSE(m_source->Dragging());
        EXPECT_EQ(m_target_log, row.target_log);
        EXPECT_EQ(m_dropped_at, (TPoint{-1, -1}));
        EXPECT_EQ(m_ends, 1);
    }
}

TEST_F(FrameworkDrag, ADragWaitsForItsThresholdAndAnAutomaticDragForItsPress)
{
    m_source->BeginDrag(false, 5);
    point_at(m_source, 13, 12);
    EXPECT_EQ(m_starts, 0) << "within the threshold";
    EXPECT_TRUE(m_target_log.empty());
    point_at(m_target, 20, 20);
    EXPECT_EQ(m_starts, 1);
    EXPECT_EQ(m_target_log, (Log{"enter"}));
    SendMessageW(m_source->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);

    // A press on an automatic control is the start of its drag, not a click.
    int presses = 0;
    m_source->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++presses; };
    m_source->SetDragMode(dmAutomatic);
    point_at(m_source, 10, 10);
    SendMessageW(m_source->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_TRUE(m_source->Dragging());
    EXPECT_EQ(presses, 0);
    // Released before the threshold: no drag began, so none ends either.
    m_ends = 0;
    point_at(m_source, 11, 10, WM_LBUTTONUP);
    EXPECT_FALSE(m_source->Dragging());
    EXPECT_EQ(m_ends, 0);
    EXPECT_EQ(m_starts, 1);
}

TEST_F(FrameworkDrag, ASourceFreedDuringItsDragCancelsIt)
{
    m_source->BeginDrag(true);
    point_at(m_target, 20, 20);
    Free(m_source);
    EXPECT_EQ(m_target_log, (Log{"enter", "cancel"}));
    EXPECT_EQ(GetCapture(), nullptr);
    m_source = nullptr;
}

}

}
