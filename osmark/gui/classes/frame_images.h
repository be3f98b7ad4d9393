// What the frame image classes share with each other and with the gadget classes: the
// frames of the looks and the shared frame images.
#ifndef OSMARK_GUI_CLASSES_FRAME_IMAGES_H
#define OSMARK_GUI_CLASSES_FRAME_IMAGES_H

#include "osmark/classes.h"
#include "osmark/frames.h"
#include "osmark/image_drawing.h"

#include <cstdint>

namespace osmark {

// Frame ids 0 to 16 have a frame in every look set.
constexpr int32_t kLookFrameCount = 17;

// Makes the frames of the looks 10, 11, 20, 30 and 40; false when short of memory (the
// sets are then left unmade). free_look_frame_sets undoes it.
[[nodiscard]] bool make_look_frame_sets() noexcept;
void free_look_frame_sets() noexcept;

// The frame that a look draws for a frame id: look 11 has a set of its own, the other
// looks that of their base look 10, 20, 30 or 40. NULL for the default looks, for ids
// outside 0 to 16 and while the sets are not made.
Frame* look_frame(int32_t look, int32_t id) noexcept;
// For look 11 with a frame for the id, the frame of its base look's set: where a frame
// image in look 11 takes its margins and palette from. NULL otherwise.
Frame* look_11_fallback(int32_t look, int32_t id) noexcept;

// The shared frameiclass image of a frame id 0 to 16 (ids 10 and 11 for check boxes and
// mutual-exclude gadgets, 9 for sliders, 13 for cycle gadgets); NULL otherwise.
Object* shared_frame_image(int32_t id) noexcept;

}

#endif
