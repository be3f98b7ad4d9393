// "slidergclass": a value slider built as a group of a number field ("strgclass") and
// a "propgclass" knob in slider mode. A private model owns the level and its range: it
// clamps whatever either part tells it and announces the result to both parts and to
// the slider's own target.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/gadget_classes_internal.h"
#include "gui/classes/prop_groups_internal.h"

#include "osmark/classes.h"
#include "osmark/composite_gadgets.h"
#include "osmark/fonts.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadgets.h"
#include "osmark/lists.h"
#include "osmark/notify_classes.h"
#include "osmark/prop_gadgets.h"
#include "osmark/raster_ports.h"
#include "osmark/tags.h"
#include "osmark/windows.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace {

using osmark::prop_groups::filtered_copy;
using osmark::prop_groups::forward_tags;
using osmark::prop_groups::render_after_set;
using osmark::prop_groups::send_set;
using osmark::prop_groups::word;

constexpr int32_t kDefaultSliderWidth = 50;
constexpr int32_t kDefaultSliderHeight = 24;
// A knob side below this is not worth showing beside a number field.
constexpr int32_t kLeastKnob = 8;
// The number field's height beyond its font, and without a font to measure.
constexpr int32_t kNumberPadding = 4;
constexpr int32_t kNumberHeightWithoutFont = 14;
// The number field keeps one byte of its size for the terminator; the longest level,
// "-2147483648", is eleven characters.
constexpr uintptr_t kNumberMaxChars = 11 + 1;
constexpr uint32_t kKnobId = 1;
constexpr uint32_t kNumberId = 2;

// The number field's attributes.
constexpr Tag kStringMaxChars = 0x80032001u;
constexpr Tag kStringJustification = 0x80032012u;
constexpr Tag kStringLongVal = 0x80032013u;
constexpr Tag kStringSelectOnHit = 0x80032019u;
constexpr Tag kKnobTags = 0x80031000u;
constexpr Tag kNumberTags = 0x80032000u;

// Kept places: the low three bits.
constexpr uint32_t kPlaceLeft = 0;
constexpr uint32_t kPlaceRight = 1;
constexpr uint32_t kPlaceAbove = 2;
constexpr uint32_t kPlaceBelow = 4;

constexpr TagItem kNumberToLevel[] = {{kStringLongVal, SLIDERA_Level}, {TagEnd, 0}};
constexpr TagItem kLevelToNumber[] = {{SLIDERA_Level, kStringLongVal}, {TagEnd, 0}};
constexpr Tag kModelTags[] = {SLIDERA_Min,  SLIDERA_Max, SLIDERA_Level, GA_Increment,
                              GA_Decrement, PGA_Top,     PGA_Total,     PGA_Visible,
                              GA_ID,        ICNA_Target, ICNA_Map,      TagEnd};

using osmark::gadget_of;
using osmark::NotifyingGadget;

// ---- The model -------------------------------------------------------------------------

struct SliderModelData {
    uint32_t id;
    int32_t level;
    int32_t minimum;
    int32_t maximum;
};

Class* model_class()
{
    return osmark::built_in_classes().slider != nullptr
               ? reinterpret_cast<Class*>(osmark::built_in_classes().slider->cl_UserData)
               : nullptr;
}

SliderModelData& model_of(Class* cl, Object* object)
{
    return *static_cast<SliderModelData*>(INST_DATA(cl, object));
}

struct Changes {
    bool minimum;
    bool maximum;
    bool level;
    bool any() const { return minimum || maximum || level; }
};

// The knob counts its positions in 32 signed bits. A range that fits is its total, and a
// level's distance from the minimum its top. A wider range (up to 2^32 - 1 apart) is
// scaled onto the largest count: a level's top rounds down and a top's level rounds up,
// so only the maximum shows the knob at its end, both ends are reached, and the level a
// top places shows at that same top.
constexpr int64_t kKnobCounts = INT32_MAX;

int64_t span_of(const SliderModelData& model)
{
    return int64_t{model.maximum} - model.minimum;
}

int32_t knob_total(const SliderModelData& model)
{
    return static_cast<int32_t>(std::min(span_of(model), kKnobCounts));
}

// The knob's top for a level, held within the range.
int32_t knob_top(const SliderModelData& model, int64_t level)
{
    const int64_t span = span_of(model);
    const int64_t distance = std::clamp<int64_t>(level - model.minimum, 0, span);
    // Below 2^32 times below 2^31: the product stays below 2^63.
    return static_cast<int32_t>(span <= kKnobCounts ? distance : distance * kKnobCounts / span);
}

// The level that a knob's top places, within the range.
int64_t level_of_knob_top(const SliderModelData& model, int64_t top)
{
    const int64_t span = span_of(model);
    const int64_t total = knob_total(model);
    const int64_t counts = std::clamp<int64_t>(top, 0, total);
    if (span <= kKnobCounts)
        return model.minimum + counts;
    return model.minimum + (counts * span + total - 1) / total;
}

// Takes a range and a level from the tags; the maximum never below the minimum, the
// level within them.
Changes apply_model_tags(SliderModelData& model, const TagItem* tags)
{
    const SliderModelData before = model;
    model.minimum = static_cast<int32_t>(GetTagData(SLIDERA_Min, word(model.minimum), tags));
    model.maximum = static_cast<int32_t>(GetTagData(SLIDERA_Max, word(model.maximum), tags));
    model.maximum = std::max(model.maximum, model.minimum);
    int64_t level = static_cast<int32_t>(GetTagData(SLIDERA_Level, word(model.level), tags));
    if (static_cast<intptr_t>(GetTagData(GA_Increment, 0, tags)) > 0)
        ++level;
    if (static_cast<intptr_t>(GetTagData(GA_Decrement, 0, tags)) > 0)
        --level;
    if (const TagItem* top = FindTagItem(PGA_Top, tags)) {
        // The knob repeats the top it was told. Over a range wider than it counts, several
        // levels share that top: it must not move the level. Any other top places it.
        const int64_t given = static_cast<int32_t>(top->ti_Data);
        if (given != knob_top(model, level))
            level = level_of_knob_top(model, given);
    }
    level = std::clamp<int64_t>(level, model.minimum, model.maximum);
    model.level = static_cast<int32_t>(level);
    return Changes{model.minimum != before.minimum, model.maximum != before.maximum,
                   model.level != before.level};
}

void notify_model(Object* object, const SliderModelData& model, const Changes& changes,
                  GadgetContext* context, uintptr_t flags)
{
    const bool range = changes.minimum || changes.maximum;
    const int32_t total = knob_total(model);
    const int32_t top = knob_top(model, model.level);
    const TagItem tags[] = {{GA_ID, model.id},
                            {changes.minimum ? SLIDERA_Min : Tag{TagIgnore}, word(model.minimum)},
                            {changes.maximum ? SLIDERA_Max : Tag{TagIgnore}, word(model.maximum)},
                            {SLIDERA_Level, word(model.level)},
                            {range ? PGA_Total : Tag{TagIgnore}, word(total)},
                            {PGA_Top, word(top)},
                            {TagEnd, 0}};
    UpdateMsg notify{OM_NOTIFY, const_cast<TagItem*>(tags), context, flags};
    DoMethodA(object, reinterpret_cast<Msg*>(&notify));
}

uintptr_t dispatch_model(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<SliderModelData>(
            cl, object, message,
            [](SliderModelData& model, TagItem* tags) { apply_model_tags(model, tags); });
    case OM_GET: {
        auto* get = reinterpret_cast<GetAttrMsg*>(message);
        const SliderModelData& model = model_of(cl, object);
        int32_t value = 0;
        switch (get->gm_AttrID) {
        case SLIDERA_Level:
            value = model.level;
            break;
        case SLIDERA_Min:
            value = model.minimum;
            break;
        case SLIDERA_Max:
            value = model.maximum;
            break;
        default:
            return DoSuperMethodA(cl, object, message);
        }
        if (get->gm_Storage != nullptr)
            *get->gm_Storage = word(value);
        return 1;
    }
    case OM_SET:
    case OM_UPDATE: {
        auto* set = reinterpret_cast<SetMsg*>(message);
        SliderModelData& model = model_of(cl, object);
        uintptr_t flags = 0;
        if (message->MethodID == OM_SET) {
            DoSuperMethodA(cl, object, message);
            model.id = static_cast<uint32_t>(GetTagData(GA_ID, model.id, set->sm_AttrList));
        } else {
            flags = reinterpret_cast<UpdateMsg*>(message)->um_Flags;
        }
        const Changes changes = apply_model_tags(model, set->sm_AttrList);
        if (!changes.any())
            return 0;
        notify_model(object, model, changes, set->sm_Context, flags);
        return 1;
    }
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

void free_model_class() noexcept
{
    if (osmark::built_in_classes().slider == nullptr)
        return;
    FreeClass(model_class());
    osmark::built_in_classes().slider->cl_UserData = 0;
}

// ---- The slider ------------------------------------------------------------------------

struct SliderData {
    Object* model;
    int32_t number_width;
    uint32_t number_place;
};

SliderData& slider_data(Object* object)
{
    return *static_cast<SliderData*>(INST_DATA(osmark::built_in_classes().slider, object));
}

int32_t number_width_of(const TagItem* tags)
{
    const auto digits = static_cast<int32_t>(GetTagData(SLIDERA_NumberDigits, 0, tags));
    const auto least = static_cast<int32_t>(GetTagData(SLIDERA_NumberWidth, 0, tags));
    int32_t width = 0;
    if (digits > 0)
        width = TextLength(__GetRastPort(), "0", 1) * (digits + 1);
    return std::max(width, least);
}

Object* interconnection(Object* target, const TagItem* map)
{
    return NewObject(nullptr, "icclass", ICNA_Target, target, ICNA_Map, map);
}

void add_to(Object* owner, Object* member)
{
    if (member == nullptr)
        return;
    MemberMsg add{OM_ADDMEMBER, member};
    DoMethodA(owner, reinterpret_cast<Msg*>(&add));
}

[[nodiscard]] bool build_slider_parts(Object* slider, const TagItem* tags)
{
    SliderData& data = slider_data(slider);
    Gadget& gadget = *gadget_of(slider);
    gadget.gg_Flags |= GFLG_TABCYCLE;
    const auto height = static_cast<int32_t>(GetTagData(GA_Height, kDefaultSliderHeight, tags));
    const auto width = static_cast<int32_t>(GetTagData(GA_Width, kDefaultSliderWidth, tags));
    data.model = NewObjectA(model_class(), nullptr, nullptr);
    if (data.model == nullptr)
        return false;
    // Without the string class the slider works without its number field.
    Object* number =
        NewObject(nullptr, "strgclass", OBJA_NoRequester, 1, GA_Left, 0, GA_Width,
                  data.number_width, GA_Height, height, GA_ID, kNumberId, ICNA_Target, data.model,
                  ICNA_Map, kNumberToLevel, kStringMaxChars, kNumberMaxChars, kStringLongVal, 0,
                  kStringJustification, 0, kStringSelectOnHit, 1);
    if (number != nullptr) {
        add_to(slider, number);
        add_to(data.model, interconnection(number, kLevelToNumber));
    }
    Object* knob = NewObject(nullptr, "propgclass", GA_Left, data.number_width, GA_Top, 0, GA_Width,
                             width - data.number_width, GA_Height, height, GA_ID, kKnobId,
                             PGA_Visible, 1, ICNA_Target, data.model);
    if (knob != nullptr) {
        add_to(slider, knob);
        add_to(data.model, interconnection(knob, nullptr));
    }
    return true;
}

Object* member_with_id(Object* slider, uint32_t id)
{
    uintptr_t members = 0;
    if (DoSuperMethod(osmark::built_in_classes().slider, slider, OM_GET, GA_Members, &members) ==
            0 ||
        members == 0)
        return nullptr;
    Node* cursor = reinterpret_cast<List*>(members)->lh_Head;
    while (Object* member = NextObject(&cursor)) {
        if (gadget_of(member)->gg_GadgetID == id)
            return member;
    }
    return nullptr;
}

int32_t number_height(GadgetContext* context)
{
    if (context == nullptr || context->gc_RPort == nullptr)
        return kNumberHeightWithoutFont;
    const TextFont* font = GetFont(context->gc_RPort);
    return (font != nullptr ? font->tf_YSize : 0) + kNumberPadding;
}

struct Box4 {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

void place_member(Object* member, const Box4& box, bool hidden, GadgetContext* context)
{
    if (member == nullptr)
        return;
    const TagItem tags[] = {{GA_Left, word(box.x)},        {GA_Top, word(box.y)},
                            {GA_Width, word(box.width)},   {GA_Height, word(box.height)},
                            {GA_Hidden, hidden ? 1u : 0u}, {TagEnd, 0}};
    send_set(member, OM_SET, tags, context);
}

void lay_out_slider(Object* slider, GadgetContext* context)
{
    const SliderData& data = slider_data(slider);
    const Gadget& gadget = *gadget_of(slider);
    const int32_t x = gadget.gg_LeftEdge;
    const int32_t y = gadget.gg_TopEdge;
    const int32_t width = gadget.gg_Width;
    const int32_t height = gadget.gg_Height;
    const int32_t number = data.number_width;
    const int32_t number_tall = number_height(context);
    const bool beside = data.number_place == kPlaceLeft || data.number_place == kPlaceRight;
    Box4 knob{x, y, beside ? width - number : width, beside ? height : height - number_tall};
    if (knob.width < kLeastKnob && (number > 0 || data.number_place == kPlaceAbove))
        knob.width = 0;
    if (knob.height < kLeastKnob && number > 0)
        knob.height = 0;
    Box4 field{x, y, number, beside ? height : number_tall};
    switch (data.number_place) {
    case kPlaceLeft:
        knob.x = x + number;
        break;
    case kPlaceRight:
        field.x = x + width - number;
        break;
    case kPlaceAbove:
        field.x = x + (width - number) / 2;
        knob.y = y + number_tall;
        break;
    default:
        field.x = x + (width - number) / 2;
        field.y = y + height - number_tall;
        break;
    }
    place_member(member_with_id(slider, kNumberId), field, number == 0, context);
    place_member(member_with_id(slider, kKnobId), knob, knob.width == 0 || knob.height == 0,
                 context);
}

// The tags from a first one on, the others ignored; SetAttrsA without a window.
uintptr_t pass_from(Object* member, TagItem* tags, Tag first)
{
    if (member == nullptr || tags == nullptr)
        return 0;
    TagItem* copy = CloneTagItems(tags);
    if (copy == nullptr)
        return 0;
    for (TagItem* item = copy; item->ti_Tag != TagEnd; ++item) {
        if (item->ti_Tag < first && item->ti_Tag >= TagUser)
            item->ti_Tag = TagIgnore;
    }
    const uintptr_t answer = SetAttrsA(member, nullptr, copy);
    FreeTagItems(copy);
    return answer;
}

// The place of a number place value; false for values that name none.
bool kept_place(uintptr_t value, uint32_t& place)
{
    static constexpr uint32_t kPlaces[] = {kPlaceLeft, kPlaceRight, kPlaceAbove, kPlaceBelow};
    if (value >= std::size(kPlaces))
        return false;
    place = kPlaces[value];
    return true;
}

// The level goes to the model, which tells the parts and the slider's target at once;
// the parts' own attributes may move the level too. What hears of it may close the window
// of the set, and the rest goes on without it, or dispose of the slider (0), and the set
// ends there.
uintptr_t apply_slider_set_rules(Class* cl, Object* object, Msg* message,
                                 const NotifyingGadget& held)
{
    auto* set = reinterpret_cast<SetMsg*>(message);
    const bool is_new = message->MethodID == OM_NEW;
    SliderData& data = slider_data(object);
    const TagItem* tags = set->sm_AttrList;
    forward_tags(data.model, message, kModelTags);
    if (held.gadget_freed())
        return 0;
    TagItem* rest = filtered_copy(tags, kModelTags, 1);
    uintptr_t result = 0;
    if (!is_new) {
        SetMsg own{message->MethodID, rest, held.context()};
        result = DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(&own));
        if (held.gadget_freed()) {
            FreeTagItems(rest);
            return 0;
        }
    }
    bool layout = false;
    TagItem* cursor = rest;
    while (const TagItem* tag = NextTagItem(&cursor)) {
        uint32_t place = 0;
        if (tag->ti_Tag == GA_Width || tag->ti_Tag == GA_Height) {
            layout = true;
        } else if (tag->ti_Tag == SLIDERA_NumberPlace && kept_place(tag->ti_Data, place) &&
                   place != data.number_place) {
            data.number_place = place;
            layout = true;
        }
    }
    for (const auto& [id, first] :
         {std::pair{kKnobId, kKnobTags}, std::pair{kNumberId, kNumberTags}}) {
        result += pass_from(member_with_id(object, id), rest, first);
        if (held.gadget_freed()) {
            FreeTagItems(rest);
            return 0;
        }
    }
    FreeTagItems(rest);
    if (layout)
        lay_out_slider(object, is_new ? nullptr : held.context());
    return result;
}

uintptr_t dispatch_slider(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<SliderData>(
            cl, object, message, [cl, message](Object* made, SliderData& data, TagItem* tags) {
                data.number_width = number_width_of(tags);
                if (!build_slider_parts(made, tags))
                    return osmark::Parts::Missing;
                const NotifyingGadget held(nullptr, made);
                apply_slider_set_rules(cl, made, message, held);
                return osmark::Parts::Made;
            });
    case OM_DISPOSE:
        DisposeObject(slider_data(object).model);
        slider_data(object).model = nullptr;
        return DoSuperMethodA(cl, object, message);
    case OM_SET:
    case OM_UPDATE: {
        const NotifyingGadget held(reinterpret_cast<SetMsg*>(message)->sm_Context, object);
        const uintptr_t result = apply_slider_set_rules(cl, object, message, held);
        if (held.gadget_freed())
            return 0;
        return render_after_set(cl, object, held.context(), result);
    }
    case OM_GET: {
        auto* get = reinterpret_cast<GetAttrMsg*>(message);
        const auto attribute = static_cast<Tag>(get->gm_AttrID);
        if (TagInArray(attribute, kModelTags) != 0)
            return DoMethodA(slider_data(object).model, message);
        if (attribute == SLIDERA_PropObject || attribute == SLIDERA_NumberObject) {
            Object* member =
                member_with_id(object, attribute == SLIDERA_PropObject ? kKnobId : kNumberId);
            if (get->gm_Storage != nullptr)
                *get->gm_Storage = reinterpret_cast<uintptr_t>(member);
            return 1;
        }
        return DoSuperMethodA(cl, object, message);
    }
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

void SetupSliderGClass() noexcept
{
    osmark::built_in_classes().slider =
        setup_public_class("slidergclass", "groupgclass", sizeof(SliderData), dispatch_slider);
    if (osmark::built_in_classes().slider == nullptr)
        return;
    Class* model = MakeClass(nullptr, "modelclass", nullptr, sizeof(SliderModelData));
    if (model == nullptr)
        return;
    model->cl_Dispatcher = dispatch_model;
    osmark::built_in_classes().slider->cl_UserData = reinterpret_cast<uintptr_t>(model);
    add_class_clean_up(free_model_class);
}

}
