// The X test extension's pointer behind screenshot_pointer.h.

#include "screenshot_pointer.h"

#include "test_support/x_pointer.h"

#include <utility>

namespace screenshot {

// Holds the x_pointer::PointerScript by value; every member function of PointerScript below
// forwards to it with its arguments unchanged and adds nothing.
struct PointerScript::Script {
    x_pointer::PointerScript pointer;
};

// Copying is deleted and no move is declared, so m_script is set for the object's whole life and
// the forwarding functions use it without a null check.
PointerScript::PointerScript() : m_script(std::make_unique<Script>())
{
}

// Defaulted here, where Script is a complete type, because the unique_ptr must see the full type
// to destroy it.
PointerScript::~PointerScript() = default;

bool PointerScript::available() const
{
    return m_script->pointer.available();
}

void PointerScript::move(int x, int y)
{
    m_script->pointer.move(x, y);
}

void PointerScript::glide(int from_x, int from_y, int to_x, int to_y, int steps)
{
    m_script->pointer.glide(from_x, from_y, to_x, to_y, steps);
}

void PointerScript::press()
{
    m_script->pointer.press();
}

void PointerScript::release()
{
    m_script->pointer.release();
}

void PointerScript::click(int count)
{
    m_script->pointer.click(count);
}

void PointerScript::wait_for(std::function<bool()> condition)
{
    // The condition is moved on to the script rather than copied.
    m_script->pointer.wait_for(std::move(condition));
}

void PointerScript::start()
{
    m_script->pointer.start();
}

bool PointerScript::finished() const
{
    return m_script->pointer.finished();
}

}
