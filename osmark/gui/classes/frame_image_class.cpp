// "frameiclass": a frame of the catalogue, or of a look's own set, drawn round the
// image's box in a state, with colour overrides of the frame's palette kept as runs of
// palette entries. Also the seventeen frame images that the gadget classes share.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/frame_images.h"
#include "gui/classes/image_classes_internal.h"
#include "osmark/raster_ports.h"
#include "osmark/testing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <vector>

namespace {

using osmark::ImageInstance;
using osmark::kLookFrameCount;
using osmark::word_value;

constexpr uint32_t kRaised = 0x1;
constexpr uint32_t kRecessed = 0x2;
constexpr uint32_t kOwnMargins = 0x80000000u;
constexpr uint32_t kDefaultOptions = FRAMEOPT_EDGES | FRAMEOPT_FILL;
constexpr int32_t kPaletteEnd = 256; // runs keep to the palette indices 0 to 255

// Palette entries of the pen attributes; the fill pen has one in each state.
constexpr int32_t kHighlightEntry = 0;
constexpr int32_t kDarkEntry = 1;
constexpr int32_t kLightEntry = 2;
constexpr int32_t kShadowEntry = 3;
constexpr int32_t kFillEntries[] = {4, 7, 10, 13};

// Colours that override the palette from its first index on.
struct PaletteRun {
    int32_t first;
    std::vector<Colour> colours;
    int32_t end() const { return first + static_cast<int32_t>(colours.size()); }
    bool holds(int32_t index) const { return first <= index && index < end(); }
};

struct FrameImageInstance {
    uint32_t flags = 0;
    uint32_t options = kDefaultOptions;
    uint16_t line_width = 1;
    int32_t frame_id = 0;
    std::array<int32_t, 4> margins{};
    std::vector<PaletteRun> runs; // in ascending order of first index, never overlapping
};

FrameImageInstance* frame_instance(Class* cl, Object* object)
{
    return static_cast<FrameImageInstance*>(INST_DATA(cl, object));
}

// Puts colours over the palette entries first .. first + count - 1. The run that holds
// first or ends right before it and the run that holds the end grow to one run with
// every run between or under the new range, so no entry is held by two runs and a read
// answers the colour that a draw shows. Runs keep to the entries 0 to 255. When memory
// runs out the runs stay as they were.
void set_palette_run(FrameImageInstance& frame, int64_t first, int64_t count, const Colour* colours)
{
    if (count <= 0 || colours == nullptr || first < 0 || first >= kPaletteEnd)
        return;
    const auto from = static_cast<int32_t>(first);
    const auto to = static_cast<int32_t>(std::min<int64_t>(first + count, kPaletteEnd));
    int32_t low = from;
    int32_t high = to;
    for (const PaletteRun& run : frame.runs) {
        if (run.first <= from && from <= run.end())
            low = run.first;
        if (run.holds(to))
            high = run.end();
    }
    try {
        PaletteRun merged{low, std::vector<Colour>(static_cast<size_t>(high - low))};
        std::vector<PaletteRun> kept;
        kept.reserve(frame.runs.size() + 1);
        for (PaletteRun& run : frame.runs) {
            if (run.first < high && run.end() > low) {
                std::copy(run.colours.begin(), run.colours.end(),
                          merged.colours.begin() + (run.first - low));
                continue;
            }
            kept.push_back(std::move(run));
        }
        std::copy(colours, colours + (to - from), merged.colours.begin() + (from - low));
        const auto at = std::find_if(kept.begin(), kept.end(),
                                     [&](const PaletteRun& run) { return run.first > low; });
        kept.insert(at, std::move(merged));
        frame.runs = std::move(kept);
    } catch (const std::bad_alloc&) {
        // Only the two allocations above throw, before any run has moved.
    }
}

void set_entry(FrameImageInstance& frame, int32_t entry, uintptr_t colour)
{
    const auto value = static_cast<Colour>(colour);
    set_palette_run(frame, entry, 1, &value);
}

// Stores the tags of this class in list order, so that of two tags that set the
// options the later wins.
void apply_frame_tags(FrameImageInstance& frame, TagItem* tags)
{
    TagItem* cursor = tags;
    while (const TagItem* item = NextTagItem(&cursor)) {
        const uintptr_t data = item->ti_Data;
        switch (item->ti_Tag) {
        case IA_BGPen:
            set_entry(frame, kHighlightEntry, data);
            break;
        case IA_FGPen:
            set_entry(frame, kDarkEntry, data);
            break;
        case IA_LightPen:
            set_entry(frame, kLightEntry, data);
            break;
        case IA_ShadowPen:
            set_entry(frame, kShadowEntry, data);
            break;
        case IA_FillPen:
            for (const int32_t entry : kFillEntries)
                set_entry(frame, entry, data);
            break;
        case IA_LineWidth:
            frame.line_width = static_cast<uint16_t>(data);
            break;
        case IA_Recessed:
            frame.flags = data != 0 ? frame.flags | kRecessed : frame.flags & ~kRecessed;
            break;
        case IA_Raised:
            frame.flags = data != 0 ? frame.flags | kRaised : frame.flags & ~kRaised;
            break;
        case IA_EdgesOnly:
            frame.options =
                data != 0 ? frame.options & ~FRAMEOPT_FILL : frame.options | FRAMEOPT_FILL;
            break;
        case IA_FrameEdges:
            frame.options = static_cast<uint32_t>(data);
            break;
        case IA_FrameType:
            frame.frame_id = word_value(data);
            break;
        case IA_FrameMargins:
            if (const auto* margins = reinterpret_cast<const int32_t*>(data)) {
                std::copy_n(margins, 4, frame.margins.begin());
                frame.flags |= kOwnMargins;
            } else {
                frame.flags &= ~kOwnMargins;
            }
            break;
        default:
            break;
        }
    }
}

// One palette entry as a look shows it: an override of the image, else the look-11
// fallback frame's entry, else the catalogue frame's; ColourNone where none has one.
Colour palette_entry(const FrameImageInstance& frame, int32_t look, int64_t index)
{
    for (const PaletteRun& run : frame.runs) {
        if (run.first <= index && index < run.end())
            return run.colours[static_cast<size_t>(index - run.first)];
    }
    Colour colour = ColourNone;
    if (const Frame* fallback = osmark::look_11_fallback(look, frame.frame_id)) {
        if (index >= 0 && index < fallback->fr_PaletteCount && fallback->fr_Palette != nullptr)
            colour = fallback->fr_Palette[index];
    } else if (index >= 0 && index <= UINT32_MAX) {
        GetFramePalette(static_cast<uint32_t>(frame.frame_id), static_cast<uint32_t>(index), 1,
                        &colour);
    }
    return colour;
}

std::array<int32_t, 4> margins_of(const FrameImageInstance& frame, int32_t look)
{
    if ((frame.flags & kOwnMargins) != 0)
        return frame.margins;
    std::array<int32_t, 4> margins{};
    if (const Frame* fallback = osmark::look_11_fallback(look, frame.frame_id))
        std::copy_n(fallback->fr_Margins, 4, margins.begin());
    else
        FrameBoxMargins(static_cast<uint32_t>(frame.frame_id), margins.data());
    return margins;
}

// The frame state of an image state, by whether the frame is recessed, raised or plain.
uint32_t frame_state(const FrameImageInstance& frame, uintptr_t state)
{
    static constexpr uint8_t kPlain[] = {0, 1, 2, 0, 4, 3, 6};
    static constexpr uint8_t kRaisedStates[] = {0, 0, 2, 0, 0, 2, 2};
    static constexpr uint8_t kRecessedStates[] = {1, 1, 3, 1, 1, 3, 3};
    const uint8_t* table = (frame.flags & kRecessed) != 0 ? kRecessedStates
                           : (frame.flags & kRaised) != 0 ? kRaisedStates
                                                          : kPlain;
    return state < std::size(kPlain) ? table[state] : table[0];
}

void draw_catalogue_frame(const FrameImageInstance& image, RastPort* port, const SizeBox& box,
                          uint32_t state)
{
    Frame* frame = GetFrame(static_cast<uint32_t>(image.frame_id));
    if (frame == nullptr)
        return;
    if (image.runs.empty() || frame->fr_Palette == nullptr) {
        DrawFrame(port, &box, frame, state, image.options);
        return;
    }
    // The overrides go into the catalogue frame's palette for this one draw.
    const uint32_t count = std::min<uint32_t>(frame->fr_PaletteCount, kPaletteEnd);
    std::array<Colour, kPaletteEnd> saved{};
    std::copy_n(frame->fr_Palette, count, saved.begin());
    for (const PaletteRun& run : image.runs) {
        if (static_cast<uint32_t>(run.first) >= count)
            break;
        const uint32_t shown = std::min<uint32_t>(static_cast<uint32_t>(run.colours.size()),
                                                  count - static_cast<uint32_t>(run.first));
        std::copy_n(run.colours.begin(), shown, frame->fr_Palette + run.first);
    }
    DrawFrame(port, &box, frame, state, image.options);
    std::copy_n(saved.begin(), count, frame->fr_Palette);
}

void draw_frame_image(const FrameImageInstance& frame, const ImageInstance& image,
                      const ImageDrawMsg& message)
{
    RastPort* port = message.imd_RPort;
    if (port == nullptr)
        return;
    const osmark::DrawBox area = osmark::draw_box(image, message);
    const SizeBox box{area.x, area.y, area.width, area.height};
    const uint32_t state = frame_state(frame, message.imd_State);
    APenData saved{};
    GetAPenData(port, &saved);
    SetDrMd(port, DrawModeTransparent);
    const APenData pen = {0, 1, 0};
    SetAPenData(port, &pen);
    const int32_t look = word_value(message.imd_Look);
    if (Frame* look_frame = osmark::look_frame(look, frame.frame_id))
        DrawFrame(port, &box, look_frame, state, frame.options);
    else
        draw_catalogue_frame(frame, port, box, state);
    SetAPenData(port, &saved);
}

uintptr_t frame_box(const FrameImageInstance& frame, const ImageFrameBoxMsg& message)
{
    const SizeBox* content = message.imf_ContentsBox;
    SizeBox* result = message.imf_FrameBox;
    if (content == nullptr || result == nullptr)
        return 0;
    const std::array<int32_t, 4> margins = margins_of(frame, word_value(message.imf_Look));
    if ((message.imf_Flags & 1) == 0) {
        *result =
            SizeBox{osmark::add_coordinates(content->sb_Left, -int64_t{margins[0]}),
                    osmark::add_coordinates(content->sb_Top, -int64_t{margins[1]}),
                    osmark::add_coordinates(content->sb_Width, int64_t{margins[0]} + margins[2]),
                    osmark::add_coordinates(content->sb_Height, int64_t{margins[1]} + margins[3])};
        return 1;
    }
    // Centred on the content, but never closer to it than the margin.
    auto centred = [](int32_t content_start, int32_t content_size, int32_t size, int32_t margin) {
        const int64_t room = (int64_t{size} - content_size) / 2;
        return osmark::add_coordinates(content_start, -std::max<int64_t>(room, margin));
    };
    result->sb_Left = centred(content->sb_Left, content->sb_Width, result->sb_Width, margins[0]);
    result->sb_Top = centred(content->sb_Top, content->sb_Height, result->sb_Height, margins[1]);
    return 1;
}

// Look 11 draws a disabled state of its own where its base look's frame has one; other
// looks draw the frame of the catalogue.
uintptr_t supports_disable(const FrameImageInstance& frame, int32_t look)
{
    if (frame.frame_id >= 0 && frame.frame_id < kLookFrameCount) {
        const Frame* fallback = osmark::look_11_fallback(look, frame.frame_id);
        return fallback != nullptr && fallback->fr_Programs[FRAME_DISABLED] != nullptr ? 1 : 0;
    }
    const Frame* catalogue = GetFrame(static_cast<uint32_t>(frame.frame_id));
    return catalogue != nullptr && catalogue->fr_Programs[FRAME_DISABLED] != nullptr ? 1 : 0;
}

uintptr_t get_frame_attribute(Class* cl, Object* object, Msg* message)
{
    const FrameImageInstance& frame = *frame_instance(cl, object);
    auto* get = reinterpret_cast<GetAttrMsg*>(message);
    uintptr_t value = 0;
    switch (get->gm_AttrID) {
    case IA_FGPen:
        value = palette_entry(frame, 0, kDarkEntry);
        break;
    case IA_BGPen:
        value = palette_entry(frame, 0, kHighlightEntry);
        break;
    case IA_LightPen:
        value = palette_entry(frame, 0, kLightEntry);
        break;
    case IA_ShadowPen:
        value = palette_entry(frame, 0, kShadowEntry);
        break;
    case IA_FillPen:
        value = palette_entry(frame, 0, kFillEntries[0]);
        break;
    case IA_LineWidth:
        value = frame.line_width;
        break;
    case IA_Recessed:
        value = frame.flags & kRecessed;
        break;
    case IA_Raised:
        value = frame.flags & kRaised;
        break;
    case IA_EdgesOnly:
        value = (frame.options & FRAMEOPT_FILL) == 0 ? 1 : 0;
        break;
    case IA_FrameType:
        value = static_cast<uint32_t>(frame.frame_id);
        break;
    case IA_FrameMargins: {
        // The margins that a frame box in the default look uses.
        if (get->gm_Storage == nullptr)
            return 0;
        const std::array<int32_t, 4> margins = margins_of(frame, 0);
        std::copy(margins.begin(), margins.end(), reinterpret_cast<int32_t*>(get->gm_Storage));
        return 1;
    }
    case IA_SupportsDisable:
        if (get->gm_Storage == nullptr)
            return 0;
        return supports_disable(frame, word_value(*get->gm_Storage));
    default:
        return DoSuperMethodA(cl, object, message);
    }
    if (get->gm_Storage != nullptr)
        *get->gm_Storage = value;
    return 1;
}

uintptr_t read_palette(const FrameImageInstance& frame, const ImagePaletteMsg& message)
{
    if (message.imp_Colours == nullptr)
        return 1;
    const int32_t look = word_value(message.imp_Look);
    const int64_t first = word_value(message.imp_First);
    const int64_t count = word_value(message.imp_Count);
    for (int64_t i = 0; i < count; ++i)
        message.imp_Colours[i] = palette_entry(frame, look, first + i);
    return 1;
}

uintptr_t new_frame_image(Class* cl, Object* object, Msg* message)
{
    return osmark::new_instance<FrameImageInstance>(
        cl, object, message, [](Object* image, FrameImageInstance& frame, TagItem* tags) {
            ImageInstance& base = *osmark::image_instance(image);
            if (FindTagItem(IA_FGPen, tags) == nullptr)
                base.foreground = 0x80000015;
            if (FindTagItem(IA_BGPen, tags) == nullptr)
                base.background = 0x80000014;
            apply_frame_tags(frame, tags);
        });
}

uintptr_t dispatch_frame_image(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return new_frame_image(cl, object, message);
    case OM_DISPOSE:
        frame_instance(cl, object)->~FrameImageInstance();
        return DoSuperMethodA(cl, object, message);
    case OM_SET:
        DoSuperMethodA(cl, object, message);
        apply_frame_tags(*frame_instance(cl, object),
                         reinterpret_cast<SetMsg*>(message)->sm_AttrList);
        return 0;
    case OM_GET:
        return get_frame_attribute(cl, object, message);
    case IM_DRAW:
    case IM_DRAWFRAME:
        draw_frame_image(*frame_instance(cl, object), *osmark::image_instance(object),
                         *reinterpret_cast<ImageDrawMsg*>(message));
        return 0;
    case IM_FRAMEBOX:
        return frame_box(*frame_instance(cl, object),
                         *reinterpret_cast<ImageFrameBoxMsg*>(message));
    case IM_HITFRAME: {
        const auto* hit = reinterpret_cast<ImageHitMsg*>(message);
        const SizeBox box{0, 0, word_value(hit->imh_Width), word_value(hit->imh_Height)};
        return static_cast<uint32_t>(
            PointInFrame(word_value(hit->imh_X), word_value(hit->imh_Y), &box,
                         static_cast<uint32_t>(frame_instance(cl, object)->frame_id), 0, 0));
    }
    case IM_FRAMEPALETTE:
        return read_palette(*frame_instance(cl, object),
                            *reinterpret_cast<ImagePaletteMsg*>(message));
    case IM_SETPALETTE: {
        const auto* set = reinterpret_cast<ImagePaletteMsg*>(message);
        set_palette_run(*frame_instance(cl, object), word_value(set->imp_First),
                        word_value(set->imp_Count), set->imp_Colours);
        return 1;
    }
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

// One frame image per look frame id, made by the class's set-up for every gadget to
// share and disposed by its clean-up. GUI thread only (gui/gui_thread.h), like every
// image.
struct SharedFrames {
    std::array<Object*, kLookFrameCount> images;
};

SharedFrames& shared_frames()
{
    constinit static SharedFrames frames{};
    return frames;
}

void free_shared_frames() noexcept
{
    for (Object*& image : shared_frames().images) {
        DisposeObject(image);
        image = nullptr;
    }
    osmark::free_look_frame_sets();
    osmark::built_in_classes().frame_image = nullptr;
}

}

namespace osmark {

Object* shared_frame_image(int32_t id) noexcept
{
    return id >= 0 && id < kLookFrameCount ? shared_frames().images[static_cast<size_t>(id)]
                                           : nullptr;
}

void SetupFrameIClass() noexcept
{
    Class* cl = setup_public_class("frameiclass", "imageclass", sizeof(FrameImageInstance),
                                   dispatch_frame_image);
    if (cl == nullptr)
        return;
    osmark::built_in_classes().frame_image = cl;
    // Without memory for the looks' frames the class is set up all the same, as before.
    (void)make_look_frame_sets();
    for (int32_t id = 0; id < kLookFrameCount; ++id) {
        const TagItem tags[] = {{IA_FrameType, static_cast<uintptr_t>(id)}, {TagEnd, 0}};
        shared_frames().images[static_cast<size_t>(id)] = NewObjectA(cl, nullptr, tags);
    }
    add_class_clean_up(free_shared_frames);
}

}

extern "C" {

OSMARK_TESTING_API uint32_t osmark_testing_frame_palette_runs(Object* image, int32_t* firsts,
                                                              int32_t* counts,
                                                              uint32_t max) noexcept
{
    if (image == nullptr || osmark::built_in_classes().frame_image == nullptr)
        return 0;
    const std::vector<PaletteRun>& runs =
        frame_instance(osmark::built_in_classes().frame_image, image)->runs;
    for (size_t i = 0; i < runs.size() && i < max; ++i) {
        firsts[i] = runs[i].first;
        counts[i] = static_cast<int32_t>(runs[i].colours.size());
    }
    return static_cast<uint32_t>(runs.size());
}
}
