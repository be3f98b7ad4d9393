// The X test extension's pointer for Osmark's screenshot programs, behind a small
// interface: the X headers' names (Window among them) clash with Osmark's, so only
// screenshot_pointer.cpp sees them.
#ifndef OSMARK_TESTS_SCREENSHOT_POINTER_H
#define OSMARK_TESTS_SCREENSHOT_POINTER_H

#include <functional>
#include <memory>

namespace screenshot {

// A script of pointer moves, presses and releases, played one step per turn of Qt's
// event loop once started.
class PointerScript {
public:
    PointerScript();
    ~PointerScript();
    PointerScript(const PointerScript&) = delete;
    PointerScript& operator=(const PointerScript&) = delete;

    // Whether the display has the test extension.
    bool available() const;
    void move(int x, int y);
    // Moves in even steps from one point to the other.
    void glide(int from_x, int from_y, int to_x, int to_y, int steps = 12);
    void press();
    void release();
    // Clicks in one step (x_pointer::PointerScript::click): one click is not a held
    // button, and two stay a double click, however busy the machine.
    void click(int count = 1);
    // Holds the steps after it until the condition holds, checked at each turn
    // (x_pointer::PointerScript::wait_for).
    void wait_for(std::function<bool()> condition);
    void start();
    bool finished() const;

private:
    struct Script;
    std::unique_ptr<Script> m_script;
};

}

#endif
