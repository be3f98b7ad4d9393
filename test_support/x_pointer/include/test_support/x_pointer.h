// The pointer of a real X display driven by the X test extension, for tests that drag
// between programs under Xvfb: a script of moves, presses, releases and waits for what
// the test needs to have happened, played one step per turn of Qt's event loop timer, so
// that it goes on inside modal loops (a drag's) of the program under test. rest_drag_on
// brings a drag that another program runs to rest on a drop point that its target heard.
#ifndef TEST_SUPPORT_X_POINTER_H
#define TEST_SUPPORT_X_POINTER_H

#include "test_support/run_until.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <functional>
#include <utility>
#include <vector>

namespace x_pointer {

class PointerScript final : public QObject {
public:
    // Opens its own connection to the display; available() says whether the display
    // has the test extension.
    PointerScript()
    {
        m_display = XOpenDisplay(nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        m_available = m_display != nullptr &&
                      XTestQueryExtension(m_display, &event, &error, &major, &minor) != 0;
        m_timer.setInterval(kStepMilliseconds);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
    }
    ~PointerScript() override
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    PointerScript(const PointerScript&) = delete;
    PointerScript& operator=(const PointerScript&) = delete;

    bool available() const { return m_available; }

    void move(int x, int y)
    {
        m_steps.push_back([this, x, y] {
            XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
            return true;
        });
    }
    // Moves in even steps, as a hand would (drag protocols need several positions).
    void glide(int from_x, int from_y, int to_x, int to_y, int steps = 12)
    {
        for (int i = 1; i <= steps; ++i)
            move(from_x + (to_x - from_x) * i / steps, from_y + (to_y - from_y) * i / steps);
    }
    void press() { button(true); }
    void release() { button(false); }
    // Clicks, each a press and its release, all in one step: the program gets them in one
    // go, so that nothing that runs on while a button is held (a scroll bar's repeat)
    // starts, and several clicks stay a double click, however late the program comes to
    // them.
    void click(int count = 1)
    {
        m_steps.push_back([this, count] {
            for (int i = 0; i < count; ++i) {
                XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
                XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
            }
            return true;
        });
    }
    // A notch of the wheel where the pointer is then, as a hand turns it: button 4 away
    // from the user, 5 towards.
    void turn_wheel(bool away)
    {
        m_steps.push_back([this, away] {
            const unsigned int wheel = away ? 4 : 5;
            XTestFakeButtonEvent(m_display, wheel, True, CurrentTime);
            XTestFakeButtonEvent(m_display, wheel, False, CurrentTime);
            return true;
        });
    }
    // Holds the script until the condition holds: the steps after it wait for what the
    // program has to hear first (checked at each turn, so also inside the program's modal
    // loops, where the test's own waits do not run). After the hang bound the script goes
    // on all the same, and gave_up() says so.
    void wait_for(std::function<bool()> condition)
    {
        m_steps.push_back([this, condition = std::move(condition)] {
            if (!m_waiting.isValid())
                m_waiting.start();
            if (!condition() && m_waiting.elapsed() <= test_support::kHangMilliseconds)
                return false;
            m_gave_up = m_gave_up || !condition();
            m_waiting.invalidate();
            return true;
        });
    }
    // Runs the script; finished() tells when the last step is done.
    void start() { m_timer.start(); }
    bool finished() const { return m_next >= m_steps.size(); }
    // Whether a wait of the script ended by the hang bound rather than by its condition.
    bool gave_up() const { return m_gave_up; }

private:
    static constexpr int kStepMilliseconds = 40;

    void button(bool down)
    {
        m_steps.push_back([this, down] {
            XTestFakeButtonEvent(m_display, 1, down ? True : False, CurrentTime);
            return true;
        });
    }
    void step()
    {
        if (finished()) {
            m_timer.stop();
            return;
        }
        if (m_steps[m_next]())
            ++m_next;
        XFlush(m_display);
    }

    Display* m_display = nullptr;
    bool m_available = false;
    QTimer m_timer;
    // Each step is done when it answers true; a wait is tried again at the next turn.
    std::vector<std::function<bool()>> m_steps;
    size_t m_next = 0;
    QElapsedTimer m_waiting;
    bool m_gave_up = false;
};

// Places on the screen, in the order a drop target heard them.
using Places = std::vector<std::pair<int, int>>;

// Brings a drag that another program runs (its button held through the script) to rest
// on (x, y) so that the drop target heard (x, y) last, and no other place is still on its
// way to it: a release then drops there. False when that did not come within the wait.
//
// A drag source of the X drag protocol tells the target the pointer's place only when
// the pointer moves, and (Qt's does so) only once the target answered the place before:
// a move that comes while the source waits for that answer is never told if the pointer
// then rests, and the target keeps an older place. So the pointer is moved off (x, y) to
// a place of its own, one never used before, and once the target heard that, back onto
// (x, y): a place heard after that one can only be the move back, the last step. The
// move back follows the target's answer to the place off, so the source has that answer
// before the move; a move that is lost all the same (its place is not heard) is followed
// by another round, ever more patiently, so that a slow source is waited for in the end.
inline bool rest_drag_on(PointerScript& pointer, int x, int y, const std::function<Places()>& heard,
                         int wait_milliseconds = test_support::kHangMilliseconds)
{
    const std::pair<int, int> drop{x, y};
    std::pair<int, int> off;
    bool going_back = false;
    int round = 0;
    size_t seen = heard().size();
    QElapsedTimer quiet;
    int patience = 1000;
    const auto move_off = [&] {
        // Distinct places in a box beside the drop point, one per round.
        ++round;
        off = {x + 1 + round % 16, y + 1 + round / 16 % 16};
        pointer.move(off.first, off.second);
        pointer.start();
        going_back = false;
        quiet.restart();
    };
    move_off();
    return run_until(
        [&] {
            if (!pointer.finished())
                return false;
            const Places places = heard();
            const bool news = places.size() > seen;
            seen = places.size();
            if (news && going_back && places.back() == drop)
                return true;
            if (news && !going_back && places.back() == off) {
                pointer.move(x, y);
                pointer.start();
                going_back = true;
                quiet.restart();
                return false;
            }
            // Nothing of the last move heard for long: it was lost (or its place is slow
            // to come), so once more from another place, with more patience.
            if (quiet.elapsed() > patience) {
                patience *= 2;
                move_off();
            }
            return false;
        },
        wait_milliseconds);
}

}

#endif
