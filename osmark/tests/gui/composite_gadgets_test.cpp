// The composite gadget classes: the labelled button's layout, the check box's tags and
// image, the group's size, moves and activation across members, and the choices of a
// mutual-exclude gadget; and every gadget made of parts made whole or not at all.

#include "osmark/classes.h"
#include "osmark/composite_gadgets.h"
#include "osmark/cycle_gadgets.h"
#include "osmark/fonts.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/gadgets.h"
#include "osmark/images.h"
#include "osmark/list_gadgets.h"
#include "osmark/messages.h"
#include "osmark/testing.h"
#include "test_support/allocation_sweep.h"
#include "test_support/osmark_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace composite_gadget_tests {

namespace {

// Deleter for ObjectPtr. Every object a test makes through make() is disposed when its pointer
// leaves scope, including when an ASSERT returns from the test early.
struct Disposer {
    void operator()(Object* object) const { DisposeObject(object); }
};
using ObjectPtr = std::unique_ptr<Object, Disposer>;

// The tag vector is taken by value, so appending the TagEnd terminator never changes the caller's
// vector. That lets a row's tags be passed again on every run of a sweep. The null class pointer
// makes NewObjectA find the class by name, and a null answer becomes an empty ObjectPtr.
ObjectPtr make(const char* name, std::vector<TagItem> tags)
{
    tags.push_back({TagEnd, 0});
    return ObjectPtr(NewObjectA(nullptr, name, tags.data()));
}

// Reads the object pointer as its Gadget structure, so tests can check gg_ fields directly. It is
// only meaningful for objects of gadget classes.
Gadget& gadget(Object* object)
{
    return *reinterpret_cast<Gadget*>(object);
}

uintptr_t attribute(Object* object, uint32_t id)
{
    // Starts at 0, so an attribute that GetAttr does not write reads back as 0.
    uintptr_t value = 0;
    GetAttr(id, object, &value);
    return value;
}

// Builds a terminated OM_SET message with no GadgetInfo and passes back the dispatcher's answer.
// Only one test checks that answer, expecting it nonzero after a move.
uintptr_t set(Object* object, std::vector<TagItem> tags)
{
    tags.push_back({TagEnd, 0});
    SetMsg message{OM_SET, tags.data(), nullptr};
    return DoMethodA(object, reinterpret_cast<Msg*>(&message));
}

TEST(LabelButtonClass, PlacesItsButtonAndLabelByThePlacement)
{
    // Sizes are given for the button (bw, bh) and the label (lw, lh). The expected positions are
    // offsets from the composite's own left and top.
    struct Row {
        const char* what;
        uint32_t placement;
        int32_t bw, bh, lw, lh;
        int32_t width, height;
        int32_t button_x, button_y, label_x, label_y;
    };
    // Worked rows. For "right", the width is 62 = 16 + 6 gap + 40, the label x is 22, and the
    // label y is 3 = (16 - 10) / 2. For "above", the width is 40, the widest part, and the height
    // is 32 = 10 + 6 + 16; the button x is 12 = (40 - 16) / 2. A placement of 0 lays the label out
    // on the left. With an empty label no gap is added, and the label sits at 16, 8.
    const Row rows[] = {
        {"right", LABELPLACE_RIGHT, 16, 16, 40, 10, 62, 16, 0, 0, 22, 3},
        {"right, taller label", LABELPLACE_RIGHT, 16, 10, 40, 14, 62, 14, 0, 2, 22, 0},
        {"above", LABELPLACE_ABOVE, 16, 16, 40, 10, 40, 32, 12, 16, 0, 0},
        {"below", LABELPLACE_BELOW, 16, 16, 40, 10, 40, 32, 12, 0, 0, 22},
        {"left", 0, 16, 16, 40, 10, 62, 16, 46, 0, 0, 3},
        {"no label: no gap", LABELPLACE_RIGHT, 16, 16, 0, 0, 16, 16, 0, 0, 16, 8},
    };
    constexpr int32_t left = 10;
    constexpr int32_t top = 20;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ObjectPtr button = make("labelbuttongclass", {{GA_Left, left},
                                                      {GA_Top, top},
                                                      {GA_Width, static_cast<uintptr_t>(row.bw)},
                                                      {GA_Height, static_cast<uintptr_t>(row.bh)},
                                                      {IA_Width, static_cast<uintptr_t>(row.lw)},
                                                      {IA_Height, static_cast<uintptr_t>(row.lh)},
                                                      {GA_LabelPlace, row.placement}});
        ASSERT_NE(button, nullptr);
        Object* parts[3] = {};
        // Fills parts in this order: the button, the hit gadget, the label image. All three must
        // exist before any position is checked.
        osmark_testing_label_button_parts(button.get(), parts);
        ASSERT_NE(parts[0], nullptr);
        ASSERT_NE(parts[1], nullptr);
        ASSERT_NE(parts[2], nullptr);
        EXPECT_EQ(gadget(button.get()).gg_Width, row.width);
        EXPECT_EQ(gadget(button.get()).gg_Height, row.height);
        EXPECT_EQ(gadget(parts[0]).gg_LeftEdge, left + row.button_x);
        EXPECT_EQ(gadget(parts[0]).gg_TopEdge, top + row.button_y);
        EXPECT_EQ(static_cast<int32_t>(attribute(parts[2], IA_Left)), left + row.label_x);
        EXPECT_EQ(static_cast<int32_t>(attribute(parts[2], IA_Top)), top + row.label_y);
        // The hit gadget covers the whole composite, so a press on the label counts as a press on
        // the button.
        const Gadget& hit = gadget(parts[1]);
        EXPECT_EQ(hit.gg_LeftEdge, left);
        EXPECT_EQ(hit.gg_TopEdge, top);
        EXPECT_EQ(hit.gg_Width, row.width);
        EXPECT_EQ(hit.gg_Height, row.height);
    }
}

TEST(LabelButtonClass, InputAttributesReachTheHitButtonAndAMoveRelaysTheParts)
{
    ObjectPtr button = make("labelbuttongclass", {{GA_Width, 16},
                                                  {GA_Height, 16},
                                                  {IA_Width, 40},
                                                  {IA_Height, 10},
                                                  {GA_ID, 7},
                                                  {GA_ToggleSelect, 1}});
    ASSERT_NE(button, nullptr);
    Object* parts[3] = {};
    osmark_testing_label_button_parts(button.get(), parts);
    // GA_ID and GA_ToggleSelect, given to the composite, are expected on the hit gadget, which is
    // the part that takes input.
    EXPECT_EQ(gadget(parts[1]).gg_GadgetID, 7u);
    EXPECT_NE(gadget(parts[1]).gg_Activation & GACT_TOGGLESELECT, 0u);
    // With the default right placement and a spacing of 2, the button moves to 100. The label then
    // sits at 118 = 100 + 16 + 2, and the width shrinks to 58 = 16 + 2 + 40.
    EXPECT_NE(set(button.get(), {{GA_Left, 100}, {GA_Spacing, 2}}), 0u);
    EXPECT_EQ(gadget(parts[0]).gg_LeftEdge, 100);
    EXPECT_EQ(static_cast<int32_t>(attribute(parts[2], IA_Left)), 118);
    EXPECT_EQ(gadget(button.get()).gg_Width, 58);
}

TEST(CheckClass, MapsItsTagsAndTogglesWithTheSharedCheckImage)
{
    // CHECKA_Checked and GA_Text are the check box's own tags. They are expected to turn into the
    // composite's state and the label's text.
    ObjectPtr check =
        make("checkgclass", {{CHECKA_Checked, 1}, {GA_Text, reinterpret_cast<uintptr_t>("_Snap")}});
    ASSERT_NE(check, nullptr);
    EXPECT_NE(attribute(check.get(), CHECKA_Checked), 0u);
    EXPECT_NE(gadget(check.get()).gg_GadgetRender, nullptr) << "the shared check image";
    Object* parts[3] = {};
    // A check box answers the same three-part query as a label button. Its hit gadget is
    // toggle-select.
    osmark_testing_label_button_parts(check.get(), parts);
    EXPECT_NE(gadget(parts[1]).gg_Activation & GACT_TOGGLESELECT, 0u);
    // The underscore in the text marks the letter after it, which is read back as the label's
    // IA_Underscore.
    EXPECT_EQ(attribute(parts[2], IA_Underscore), static_cast<uintptr_t>('S'));
    set(check.get(), {{CHECKA_Checked, 0}});
    EXPECT_EQ(attribute(check.get(), CHECKA_Checked), 0u);
}

TEST(GroupClass, GrowsOverItsMembersAndMovesThemWithItself)
{
    // The GA_Width given here is expected to have no effect. The group's size comes only from its
    // members, so it is 0 while the group is empty.
    ObjectPtr group = make("groupgclass", {{GA_Left, 5}, {GA_Top, 7}, {GA_Width, 99}});
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(gadget(group.get()).gg_Width, 0);
    Object* first =
        NewObject(nullptr, "gadgetclass", GA_Left, 0, GA_Top, 0, GA_Width, 30, GA_Height, 16);
    Object* second =
        NewObject(nullptr, "gadgetclass", GA_Left, 4, GA_Top, 20, GA_Width, 20, GA_Height, 16);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Member positions are taken as offsets from the group's corner (5, 7), so the second member
    // moves from (4, 20) to (9, 27). The group then spans height 36 = 20 + 16 and width 30 = max(0
    // + 30, 4 + 20).
    DoMethod(group.get(), OM_ADDMEMBER, first);
    DoMethod(group.get(), OM_ADDMEMBER, second);
    EXPECT_EQ(gadget(group.get()).gg_Height, 36);
    EXPECT_EQ(gadget(group.get()).gg_Width, 30);
    EXPECT_EQ(gadget(second).gg_LeftEdge, 9);
    EXPECT_EQ(gadget(second).gg_TopEdge, 27);

    set(group.get(), {{GA_Left, 15}, {GA_Top, 0}});
    EXPECT_EQ(gadget(first).gg_LeftEdge, 15);
    EXPECT_EQ(gadget(first).gg_TopEdge, 0);
    EXPECT_EQ(gadget(second).gg_LeftEdge, 19);
    EXPECT_EQ(gadget(second).gg_TopEdge, 20);

    // The list pointer is read once, before the removal, and walked afterwards. That relies on
    // GA_Members answering the group's own list rather than a copy.
    const auto* members = reinterpret_cast<const List*>(attribute(group.get(), GA_Members));
    ASSERT_NE(members, nullptr);
    DoMethod(group.get(), OM_REMMEMBER, second);
    Node* cursor = members->lh_Head;
    EXPECT_EQ(NextObject(&cursor), first);
    EXPECT_EQ(NextObject(&cursor), nullptr);
    // A removed member is no longer the group's, so the test disposes of it.
    DisposeObject(second);
    // The group disposes of the first with itself.
}

// A member whose answers to the input methods a test chooses.
struct Answers {
    // Answer for GM_GOACTIVE; handle_input is the answer for GM_HANDLEINPUT.
    uintptr_t go_active;
    uintptr_t handle_input;
    // Counts the GM_GOINACTIVE calls the member receives.
    int inactive = 0;
};

Class* answering_class()
{
    // The class is made once, on first use, and kept for the rest of the run. It adds no instance
    // data to gadgetclass, so a member's answers come from its gg_UserData.
    static Class* made = [] {
        Class* cl = MakeClass(nullptr, "gadgetclass", nullptr, 0);
        if (cl != nullptr) {
            cl->cl_Dispatcher = [](Class* own, Object* object, Msg* message) -> uintptr_t {
                // OM_NEW gets the class as its object: the answers are read only for
                // the input methods.
                auto answers = [object] {
                    return reinterpret_cast<Answers*>(gadget(object).gg_UserData);
                };
                switch (message->MethodID) {
                case GM_HITTEST:
                    // Every point counts as a hit on the member. It is the group that decides, by
                    // position, which member is asked.
                    return GMR_GADGETHIT;
                case GM_GOACTIVE:
                    return answers()->go_active;
                case GM_HANDLEINPUT:
                    return answers()->handle_input;
                case GM_GOINACTIVE:
                    ++answers()->inactive;
                    return 0;
                default:
                    return DoSuperMethodA(own, object, message);
                }
            };
        }
        return cl;
    }();
    return made;
}

TEST(GroupClass, AMemberAskingForTheNextHandsOnOrTheGroupAnswersForIt)
{
    struct Row {
        const char* what;
        uintptr_t later_go_active;
        uintptr_t answer;
        bool later_active;
    };
    const Row rows[] = {
        {"no later taker", GMR_NOREUSE, GMR_NEXTACTIVE, false},
        {"the later member takes it", GMR_MEACTIVE, GMR_MEACTIVE, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The first member takes activation and then, on its first input, asks for the next
        // member.
        Answers first{GMR_MEACTIVE, GMR_NEXTACTIVE};
        Answers later{row.later_go_active, GMR_MEACTIVE};
        ObjectPtr group = make("groupgclass", {});
        ASSERT_NE(group, nullptr);
        Object* a = NewObject(answering_class(), nullptr, GA_Width, 10, GA_Height, 10, GA_UserData,
                              reinterpret_cast<uintptr_t>(&first));
        Object* b = NewObject(answering_class(), nullptr, GA_Top, 20, GA_Width, 10, GA_Height, 10,
                              GA_UserData, reinterpret_cast<uintptr_t>(&later));
        DoMethod(group.get(), OM_ADDMEMBER, a);
        DoMethod(group.get(), OM_ADDMEMBER, b);

        // The point (5, 5) lies in the first member, the 10 by 10 gadget at the corner. The later
        // member starts at top 20.
        EXPECT_EQ(DoMethod(group.get(), GM_HITTEST, 0, 5, 5, 0), GMR_GADGETHIT);
        IDCMPMsg move{};
        move.im_Class = IDCMP_MouseMoved;
        int32_t termination = 0;
        // The first member's request for the next is expected to deactivate it and offer
        // activation to the later member. If the later member answers GMR_NOREUSE, the group
        // answers GMR_NEXTACTIVE itself; if it answers GMR_MEACTIVE, the group passes that on.
        EXPECT_EQ(DoMethod(group.get(), GM_HANDLEINPUT, 0, &move, &termination, 5, 5), row.answer);
        EXPECT_EQ(first.inactive, 1);
        // Input now goes to the later member, or, with no active member, ends at once.
        later.handle_input = 0x42;
        EXPECT_EQ(DoMethod(group.get(), GM_HANDLEINPUT, 0, &move, &termination, 5, 5),
                  row.later_active ? 0x42u : GMR_NOREUSE);
    }
}

// A member that, when drawn, notes it and takes members out of its group.
struct Drawn {
    // A log shared by all three members, to which each appends its number when drawn.
    std::vector<int>* order;
    int number;
    // Set only for the member that takes others out; the rest just log.
    Object* group = nullptr;
    std::vector<Object*> take_out; // and dispose of, unless it is the member itself
};

Class* taking_out_class()
{
    static Class* made = [] {
        Class* cl = MakeClass(nullptr, "gadgetclass", nullptr, 0);
        if (cl != nullptr) {
            cl->cl_Dispatcher = [](Class* own, Object* object, Msg* message) -> uintptr_t {
                // Every method but GM_RENDER goes to gadgetclass unchanged.
                if (message->MethodID != GM_RENDER)
                    return DoSuperMethodA(own, object, message);
                auto* drawn = reinterpret_cast<Drawn*>(gadget(object).gg_UserData);
                drawn->order->push_back(drawn->number);
                // Each listed member is removed from the group. Every one but the drawing member
                // itself is also disposed of, so the group must not touch those nodes again.
                for (Object* member : drawn->take_out) {
                    DoMethod(drawn->group, OM_REMMEMBER, member);
                    if (member != object)
                        DisposeObject(member);
                }
                // Clearing the list makes a later render of the same member only log.
                drawn->take_out.clear();
                return 0;
            };
        }
        return cl;
    }();
    return made;
}

TEST(GroupClass, AMemberThatTakesMembersOutWhileDrawnEndsTheDrawingWithoutTouchingThem)
{
    struct Row {
        const char* what;
        int taker;              // 0, 1 or 2
        std::vector<int> taken; // taken out and, but for the taker, disposed of
        std::vector<int> drawn; // the members drawn, in order
        std::vector<int> left;  // the members the group still holds
    };
    // Traces. When member 0 removes 1, the drawing goes on to 2, giving {0, 2}. When 0 removes
    // itself, the walk still reaches 1 and 2, so the next member must be found without relying on
    // the removed node.
    const Row rows[] = {
        {"the first takes out the next", 0, {1}, {0, 2}, {0, 2}},
        {"the first takes out every other", 0, {1, 2}, {0}, {0}},
        {"the first takes out itself", 0, {0}, {0, 1, 2}, {1, 2}},
        {"the second takes out the first", 1, {0}, {0, 1, 2}, {1, 2}},
        {"the second takes out the last", 1, {2}, {0, 1}, {0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ObjectPtr group = make("groupgclass", {});
        ASSERT_NE(group, nullptr);
        std::vector<int> order;
        Drawn drawn[3] = {
            {&order, 0, nullptr, {}}, {&order, 1, nullptr, {}}, {&order, 2, nullptr, {}}};
        Object* members[3] = {};
        for (int i = 0; i < 3; ++i) {
            members[i] =
                NewObject(taking_out_class(), nullptr, GA_Top, 20 * i, GA_Width, 10, GA_Height, 10,
                          GA_UserData, reinterpret_cast<uintptr_t>(&drawn[i]));
            ASSERT_NE(members[i], nullptr);
            DoMethod(group.get(), OM_ADDMEMBER, members[i]);
        }
        // Only the chosen taker gets the group and its list of victims.
        drawn[row.taker].group = group.get();
        for (int taken : row.taken)
            drawn[row.taker].take_out.push_back(members[taken]);

        // A full redraw with no GadgetInfo and no RastPort; the members here draw nothing.
        gpRender render{GM_RENDER, nullptr, nullptr, GREDRAW_REDRAW};
        DoMethodA(group.get(), reinterpret_cast<Msg*>(&render));
        EXPECT_EQ(order, row.drawn);

        std::vector<int> left;
        const auto* list = reinterpret_cast<const List*>(attribute(group.get(), GA_Members));
        Node* cursor = list->lh_Head;
        while (Object* member = NextObject(&cursor))
            left.push_back(static_cast<int>(std::find(members, members + 3, member) - members));
        EXPECT_EQ(left, row.left);
        // A member that took itself out is no longer the group's to dispose of.
        if (std::find(row.taken.begin(), row.taken.end(), row.taker) != row.taken.end())
            DisposeObject(members[row.taker]);
    }
}

TEST(MXClass, PlacesItsChoicesByTheFontAndTheSpacingAndChoosesOneOrNone)
{
    static const char* const labels[] = {"One", "Two", "Three", nullptr};
    // The choices stand one font height and the spacing apart (a 13-pixel font: 0, 19,
    // 38); the height is measured, as the font system gives it.
    TextAttr font{nullptr, 13, 0, 0, 0};
    // The font is opened only to read its measured height and is closed at once. The mx object
    // keeps using the TextAttr, which lives for the whole test.
    TextFont* opened = OpenFont(&font);
    ASSERT_NE(opened, nullptr);
    const int32_t h = opened->tf_YSize;
    CloseFont(opened);
    ObjectPtr mx = make("mxgclass", {{GA_TextAttr, reinterpret_cast<uintptr_t>(&font)},
                                     {MXA_Labels, reinterpret_cast<uintptr_t>(labels)}});
    ASSERT_NE(mx, nullptr);
    const auto* members = reinterpret_cast<const List*>(attribute(mx.get(), GA_Members));
    ASSERT_NE(members, nullptr);
    std::vector<Object*> choices;
    Node* cursor = members->lh_Head;
    while (Object* member = NextObject(&cursor))
        choices.push_back(member);
    ASSERT_EQ(choices.size(), 3u);
    // Each choice stands the measured height plus 6 below the one before it.
    const int32_t tops[] = {0, h + 6, 2 * (h + 6)};
    for (size_t i = 0; i < choices.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gadget(choices[i]).gg_TopEdge, tops[i]);
        // Each choice's gadget ID is its index among the labels.
        EXPECT_EQ(gadget(choices[i]).gg_GadgetID, i);
    }
    auto selected = [&choices] {
        std::vector<bool> on;
        for (Object* choice : choices)
            on.push_back(attribute(choice, GA_Selected) != 0);
        return on;
    };
    EXPECT_EQ(attribute(mx.get(), MXA_Active), 0u);
    // With no MXA_Active given, the first choice is active and selected.
    EXPECT_EQ(selected(), (std::vector<bool>{true, false, false}));

    struct Row {
        intptr_t value;
        intptr_t active;
        std::vector<bool> on;
    };
    // Rows run in sequence on the same object, so order matters. The ignored values 3 and -2 are
    // checked against the 2 set by the row before them. Setting -1 leaves no choice selected.
    const Row rows[] = {
        {2, 2, {false, false, true}},    {3, 2, {false, false, true}}, // the count: ignored
        {-2, 2, {false, false, true}},                                 // below -1: ignored
        {-1, -1, {false, false, false}}, {1, 1, {false, true, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        set(mx.get(), {{MXA_Active, static_cast<uintptr_t>(row.value)}});
        EXPECT_EQ(static_cast<intptr_t>(attribute(mx.get(), MXA_Active)), row.active);
        EXPECT_EQ(selected(), row.on);
    }

    // A hit chooses the member under the point.
    EXPECT_EQ(DoMethod(mx.get(), GM_HITTEST, 0, 2, tops[2] + 2, 0), GMR_GADGETHIT);
    // The hit test at (2, tops[2] + 2) falls inside the third choice, which becomes active.
    EXPECT_EQ(attribute(mx.get(), MXA_Active), 2u);
}

using test_support::live_blocks;

// Takes every message off the calling thread's queue.
void drain_messages()
{
    IDCMPMsg message{};
    // The loop has no body, because each PeekMsg call takes one message into message, where it is
    // discarded. The loop ends when PeekMsg answers 0.
    while (PeekMsg(&message, nullptr, 0, 1) != 0) {
    }
}

// Drains the queue when it goes.
struct Drained {
    Drained() = default;
    // Copying is deleted, so each Drained drains the queue exactly once, when its scope ends.
    Drained(const Drained&) = delete;
    Drained& operator=(const Drained&) = delete;
    // Declared before the object in the sweep, a Drained is destroyed after it. That means
    // messages posted while the object is disposed of are taken off the queue too.
    ~Drained() { drain_messages(); }
};

TEST(CompositeClasses, AGadgetMadeOfPartsIsMadeWholeOrNotAtAll)
{
    // Each allocation of a creation fails in turn, once and from there on: a creation
    // that answers an object has every part (as many blocks as the full run, the same
    // size and entries), one that cannot make a part answers NULL and leaves nothing.
    static const char* const labels[] = {"One", "Two", "Three", nullptr};
    const auto labels_word = reinterpret_cast<uintptr_t>(labels);
    struct Row {
        const char* name;
        std::vector<TagItem> tags;
        // Lists are also compared by their LISTGA_Total, read after creation.
        uint32_t count_attribute; // read into the output when not 0
    };
    const Row rows[] = {
        {"labelbuttongclass", {{IA_Data, reinterpret_cast<uintptr_t>("_Label")}}, 0},
        {"mxgclass", {{MXA_Labels, labels_word}}, 0},
        {"cyclegclass", {{CYCLEGA_Labels, labels_word}}, 0},
        {"propgclass", {{GA_Width, 20}, {GA_Height, 80}}, 0},
        {"popuplistgclass", {{LISTGA_Labels, labels_word}}, LISTGA_Total},
        {"listgclass", {{LISTGA_Labels, labels_word}, {LISTGA_Format, 0}}, LISTGA_Total},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The first one fills what every later one shares (images, frames, fonts).
        ASSERT_NE(make(row.name, row.tags), nullptr);
        drain_messages();
        const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
            [&](test_support::FailureArming& arm) -> std::optional<std::string> {
                // The notifications that lists post to the queue are taken off it, so that
                // each run starts from the same blocks.
                const Drained drained;
                // Blocks live before this run; the difference afterwards counts only what the
                // creation allocated and still holds.
                const uint32_t before = live_blocks();
                // Only the creation runs under the armed failure, so the block counting and
                // attribute reads around it allocate normally.
                ObjectPtr object = arm([&] { return make(row.name, row.tags); });
                // A failed creation answers nullopt, which the sweep takes as "made nothing".
                if (object == nullptr)
                    return std::nullopt;
                const Gadget& made = gadget(object.get());
                // The output names the blocks held, the size and, for lists, the count. A creation
                // that succeeds after a failed allocation must give the same output as the full
                // run.
                std::string output = "blocks " + std::to_string(live_blocks() - before) +
                                     ", size " + std::to_string(made.gg_Width) + " x " +
                                     std::to_string(made.gg_Height);
                if (row.count_attribute != 0)
                    output +=
                        ", count " + std::to_string(attribute(object.get(), row.count_attribute));
                return output;
            });
        // At least one run must have failed, showing that the sweep reached an allocation that a
        // creation needs.
        EXPECT_GT(counts.failed, 0u);
    }
}
}

}
