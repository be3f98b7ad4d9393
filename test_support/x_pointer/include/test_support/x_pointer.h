// The pointer of a real X display driven by the X test extension, for tests that drag
// between programs under Xvfb: a script of moves, presses and releases played one step
// per turn of Qt's event loop timer, so that it goes on inside modal loops (a drag's)
// of the program under test.
#ifndef TEST_SUPPORT_X_POINTER_H
#define TEST_SUPPORT_X_POINTER_H

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <functional>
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
        m_steps.push_back([this, x, y] { XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime); });
    }
    // Moves in even steps, as a hand would (drag protocols need several positions).
    void glide(int from_x, int from_y, int to_x, int to_y, int steps = 12)
    {
        for (int i = 1; i <= steps; ++i)
            move(from_x + (to_x - from_x) * i / steps, from_y + (to_y - from_y) * i / steps);
    }
    void press() { button(true); }
    void release() { button(false); }
    // Runs the script; finished() tells when the last step is done.
    void start() { m_timer.start(); }
    bool finished() const { return m_next >= m_steps.size(); }

private:
    static constexpr int kStepMilliseconds = 40;

    void button(bool down)
    {
        m_steps.push_back(
            [this, down] { XTestFakeButtonEvent(m_display, 1, down ? True : False, CurrentTime); });
    }
    void step()
    {
        if (finished()) {
            m_timer.stop();
            return;
        }
        m_steps[m_next++]();
        XFlush(m_display);
    }

    Display* m_display = nullptr;
    bool m_available = false;
    QTimer m_timer;
    std::vector<std::function<void()>> m_steps;
    size_t m_next = 0;
};

}

#endif
