// The private model of list gadgets: an unnamed "modelclass" subclass that holds the
// vertical and horizontal scroll values, keeps them in range and announces every change
// to its members (the scrollers' and the list's interconnections).

#include "gui/classes/list_gadget_model.h"

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/list_gadget_internal.h"
#include "osmark/exit_list.h"
#include "osmark/gadget_classes.h"
#include "osmark/library.h"
#include "osmark/tags.h"

#include <algorithm>
#include <array>

namespace {

// Instance data of the model. A new object starts with total 1 and visible 1 in each direction and
// top and left at 0, so the range that apply clamps top and left into is just 0.
struct ModelWords {
    int32_t total = 1;
    int32_t visible = 1;
    int32_t top = 0;
    int32_t width_total = 1;
    int32_t visible_width = 1;
    int32_t left = 0;
    // Set once from GA_ID at creation and sent first in every announcement. OM_GET does not answer
    // it here; that request goes to the superclass.
    uint32_t id = 0;
};

// The instance words of object, laid out with the size make_model_class gives the class.
ModelWords* words_of(Class* cl, Object* object)
{
    return static_cast<ModelWords*>(INST_DATA(cl, object));
}

// The six values in the order they are announced.
struct Field {
    Tag tag;
    int32_t ModelWords::*word;
};
// apply, announce and OM_GET all walk this one table. Its order is the order of the announced tags
// after GA_ID. If a tag appears twice in one list, the last value wins.
constexpr std::array<Field, 6> kFields = {{
    {LISTGA_Top, &ModelWords::top},
    {LISTGA_Visible, &ModelWords::visible},
    {LISTGA_Total, &ModelWords::total},
    {LISTGA_Left, &ModelWords::left},
    {LISTGA_HorizVisible, &ModelWords::visible_width},
    {LISTGA_HorizTotal, &ModelWords::width_total},
}};

// Applies the tags and keeps top and left in range.
void apply(ModelWords& words, const TagItem* tags)
{
    // NextTagItem advances a non-const cursor, hence the cast; the list is only read.
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* tag = NextTagItem(&cursor)) {
        // Tag data is narrowed to 32 bits. A negative value sent as a sign-extended word comes
        // back negative here.
        const auto value = static_cast<int32_t>(tag->ti_Data);
        bool stepped = true;
        switch (tag->ti_Tag) {
        case LISTGA_LineUp:
            // Each step tag moves by one line (or 10 pixels for columns) only when its value is 1
            // or more and there is room that way. The step tags are not in kFields, so they are
            // never announced under their own names.
            if (value >= 1 && words.top >= 1)
                --words.top;
            break;
        case LISTGA_LineDown:
            if (value >= 1 && words.top < words.total - words.visible)
                ++words.top;
            break;
        case LISTGA_ColumnLeft:
            // Left 5 stepped left gives -5, which the clamp at the end of apply turns into 0.
            if (value >= 1 && words.left >= 1)
                words.left -= 10;
            break;
        case LISTGA_ColumnRight:
            if (value >= 1 && words.left < words.width_total - words.visible_width)
                words.left += 10;
            break;
        default:
            stepped = false;
            break;
        }
        if (stepped)
            continue;
        for (const Field& field : kFields) {
            if (field.tag == tag->ti_Tag)
                words.*field.word = value;
        }
    }
    // Clamping after all tags lets a caller set total, visible and top in any order. For example,
    // total 20, visible 5, top 30 gives top 15. Total 3 with visible 5 gives top 0, because the
    // upper bound never drops below 0.
    words.left = std::clamp(words.left, 0, std::max(0, words.width_total - words.visible_width));
    words.top = std::clamp(words.top, 0, std::max(0, words.total - words.visible));
}

// Announces the values that differ from before (the others as ignored items); an
// interim update that changed nothing announces nothing.
void announce(Object* object, const ModelWords& before, const ModelWords& after,
              GadgetContext* context, uintptr_t flags)
{
    // One slot for GA_ID, one per field and one for TagEnd. Unchanged fields keep their slots as
    // TagIgnore, so each tag stays at a fixed index.
    std::array<TagItem, kFields.size() + 2> tags{};
    tags[0] = {GA_ID, after.id};
    bool changed = false;
    for (size_t i = 0; i < kFields.size(); ++i) {
        const Field& field = kFields[i];
        if (before.*field.word != after.*field.word) {
            tags[i + 1] = {field.tag,
                           static_cast<uintptr_t>(static_cast<intptr_t>(after.*field.word))};
            changed = true;
        } else {
            tags[i + 1] = {TagIgnore, 0};
        }
    }
    tags[kFields.size() + 1] = {TagEnd, 0};
    // An OM_SET or a final update (no interim flag) is announced even when nothing changed. It
    // then carries only GA_ID and ignored items.
    if (!changed && (flags & UPDATE_INTERIM) != 0)
        return;
    // Sent to the object itself; dispatch_model hands OM_NOTIFY on to the superclass through its
    // default case.
    UpdateMsg notify{OM_NOTIFY, tags.data(), context, flags};
    DoMethodA(object, reinterpret_cast<Msg*>(&notify));
}

uintptr_t dispatch_model(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        // The instance words start from the ModelWords defaults, and then the lambda applies the
        // creation tags. GA_ID defaults to 0.
        return osmark::new_instance<ModelWords>(
            cl, object, message, [](ModelWords& words, TagItem* tags) {
                words.id = static_cast<uint32_t>(GetTagData(GA_ID, 0, tags));
                apply(words, tags);
            });
    case OM_SET:
    case OM_UPDATE: {
        // An update is not passed on to "modelclass": that would hand the incoming values
        // to the members before they are clamped.
        if (message->MethodID == OM_SET)
            DoSuperMethodA(cl, object, message);
        const auto* update = reinterpret_cast<UpdateMsg*>(message);
        // OM_SET carries no flags, so its announcement always counts as final.
        const uintptr_t flags = message->MethodID == OM_UPDATE ? update->um_Flags : 0;
        ModelWords& words = *words_of(cl, object);
        // This copy, taken before apply, is what announce compares against to find changed values.
        const ModelWords before = words;
        apply(words, update->um_AttrList);
        announce(object, before, words, update->um_Context, flags);
        return 0;
    }
    case OM_GET: {
        auto* get = reinterpret_cast<GetAttrMsg*>(message);
        const ModelWords& words = *words_of(cl, object);
        for (const Field& field : kFields) {
            if (field.tag != get->gm_AttrID)
                continue;
            // A known field answers 1 even when there is no storage to write into.
            if (get->gm_Storage != nullptr)
                *get->gm_Storage = static_cast<uintptr_t>(static_cast<intptr_t>(words.*field.word));
            return 1;
        }
        return DoSuperMethodA(cl, object, message);
    }
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

void free_model_class() noexcept
{
    // The pointer is cleared only when FreeClass reports success, so a class that could not be
    // freed stays recorded and is returned again by make_model_class.
    if (osmark::built_in_classes().list_model != nullptr &&
        FreeClass(osmark::built_in_classes().list_model) != 0)
        osmark::built_in_classes().list_model = nullptr;
}

}

namespace osmark::list {

Class* make_model_class() noexcept
{
    // The class is made only once. Later calls return the same class, and only the call that made
    // it registers the exit procedure.
    if (osmark::built_in_classes().list_model != nullptr)
        return osmark::built_in_classes().list_model;
    osmark::built_in_classes().list_model =
        MakeClass(nullptr, "modelclass", nullptr, sizeof(ModelWords));
    if (osmark::built_in_classes().list_model == nullptr)
        return nullptr;
    osmark::built_in_classes().list_model->cl_Dispatcher = dispatch_model;
    AddExitProc(&LibraryExitList, free_model_class);
    return osmark::built_in_classes().list_model;
}

}
