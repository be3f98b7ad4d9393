/*
 * Forwards each call to an x_pointer::PointerScript it owns, keeping that include out of the
 * header. Steps are queued by move, glide, press and release, then start begins playback and
 * finished reports its end.
 */
#include "prop_gadgets_pointer.h"

#include "test_support/x_pointer.h"

namespace prop_gadgets_pointer {

Script::Script() : m_script(std::make_unique<x_pointer::PointerScript>())
{
}

Script::~Script() = default;

bool Script::available() const
{
    return m_script->available();
}

void Script::move(int x, int y)
{
    m_script->move(x, y);
}

void Script::glide(int from_x, int from_y, int to_x, int to_y, int steps)
{
    m_script->glide(from_x, from_y, to_x, to_y, steps);
}

void Script::press()
{
    m_script->press();
}

void Script::release()
{
    m_script->release();
}

void Script::start()
{
    m_script->start();
}

bool Script::finished() const
{
    return m_script->finished();
}

}
