// The X test extension's pointer for the proportional gadgets' screenshot program, behind
// a wall: the X headers' names (Window among them) must not meet Osmark's.
#ifndef OSMARK_TESTS_PROP_GADGETS_POINTER_H
#define OSMARK_TESTS_PROP_GADGETS_POINTER_H

#include <memory>

namespace x_pointer {
class PointerScript;
}

namespace prop_gadgets_pointer {

// A script of pointer steps in screen coordinates, played one step per turn of Qt's event
// loop once started.
class Script {
public:
    Script();
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // Whether the display has the test extension.
    bool available() const;
    void move(int x, int y);
    void glide(int from_x, int from_y, int to_x, int to_y, int steps);
    void press();
    void release();
    void start();
    bool finished() const;

private:
    std::unique_ptr<x_pointer::PointerScript> m_script;
};

}

#endif
