// The gadget classes: gadgetclass's record and attributes, its notifications and input
// answers; buttongclass's press, drag-off, release and repeats; frbuttonclass's size and
// label placement.

#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/image_drawing.h"
#include "osmark/images.h"
#include "osmark/memory.h"
#include "osmark/messages.h"
#include "osmark/notify_classes.h"
#include "osmark/windows.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace gadget_classes_tests {

namespace {

using window_test::OpenWindowGuard;

uintptr_t get(Object* object, uint32_t attribute)
{
    // Reads one attribute through GetAttr and records a test failure, with the attribute in hex,
    // when GetAttr answers zero. The value then stays 0, so the caller's own comparison fails as
    // well instead of reading an unset word.
    uintptr_t value = 0;
    EXPECT_NE(GetAttr(attribute, object, &value), 0) << std::hex << attribute;
    return value;
}

// Treats the object pointer as its Gadget record. The tests below read gg_ fields through it, so
// they depend on the gadget classes keeping the Gadget fields at the object's own address.
Gadget* gadget_of(Object* object)
{
    return reinterpret_cast<Gadget*>(object);
}

// An object disposed of at the end of the test.
class ObjectGuard {
public:
    // The guard takes whatever NewObject returned, null included, and hands it to DisposeObject
    // when it goes out of scope. The ASSERT_NE checks come after the guard is built, so a failed
    // creation still passes through the destructor.
    explicit ObjectGuard(Object* object) : m_object(object) {}
    ~ObjectGuard() { DisposeObject(m_object); }
    // Copying is deleted so that no object is ever disposed of twice by two guards.
    ObjectGuard(const ObjectGuard&) = delete;
    ObjectGuard& operator=(const ObjectGuard&) = delete;
    Object* get() const { return m_object; }

private:
    Object* m_object;
};

}

// ---- gadgetclass ------------------------------------------------------------------------

TEST(GadgetClass, ANewGadgetIsACustomGadgetWithHelpAndTheSystemLook)
{
    // The system look is process-wide. It is saved here and put back at the end so that the
    // following tests see the value they started with.
    const int32_t before = GetSystemLook();
    SetSystemLook(20);
    ObjectGuard made(NewObject(nullptr, "gadgetclass", GA_Left, 3, GA_Top, 4, GA_Width, 30,
                               GA_Height, 12, GA_ID, 7));
    ASSERT_NE(made.get(), nullptr);
    const Gadget* gadget = gadget_of(made.get());
    // A fresh gadgetclass object calls itself a custom gadget, and its class pointer is the
    // object's own class. Window code uses that pointer to send gadget methods to it.
    EXPECT_EQ(gadget->gg_GadgetType, GTYP_CUSTOMGADGET);
    EXPECT_EQ(gadget->gg_Class, OBJECT_CLASS(made.get()));
    // GA_GadgetHelp reads back the GFLG_GADGETHELP bit itself rather than a 0 or 1, so the
    // comparison is made against the flag.
    EXPECT_EQ(get(made.get(), GA_GadgetHelp), GFLG_GADGETHELP);
    EXPECT_EQ(gadget->gg_Flags & GFLG_HIGHLIGHTMASK, GFLG_GADGHNONE);
    // The attribute reads back 20, the system look set just above, while the record's gg_Look
    // field holds 1. The test pins down both values separately.
    EXPECT_EQ(get(made.get(), GA_Look), 20u);
    EXPECT_EQ(gadget->gg_Look, 1);
    // The bounds start as the box.
    EXPECT_EQ(gadget->gg_BoundsLeft, 3);
    // The bounds height mirrors GA_Height (12), as the bounds left mirrors GA_Left (3).
    EXPECT_EQ(gadget->gg_BoundsHeight, 12);
    EXPECT_EQ(gadget->gg_GadgetID, 7u);
    SetSystemLook(before);
}

TEST(GadgetClass, OneImageAsBothRendersHighlightsByImage)
{
    // The image's 8 by 8 size plays no part in the checks. The image only needs to exist so it can
    // be passed as GA_Image.
    ObjectGuard image(NewObject(nullptr, "imageclass", IA_Width, 8, IA_Height, 8));
    ObjectGuard made(NewObject(nullptr, "gadgetclass", GA_Image, image.get()));
    ASSERT_NE(made.get(), nullptr);
    const Gadget* gadget = gadget_of(made.get());
    // When GA_Image is the only image given, the same image serves as both the normal and the
    // selected render. Highlighting is then done by image, with GFLG_GADGIMAGE set.
    EXPECT_EQ(gadget->gg_Flags & GFLG_HIGHLIGHTMASK, GFLG_GADGHIMAGE);
    EXPECT_NE(gadget->gg_Flags & GFLG_GADGIMAGE, 0u);
    EXPECT_EQ(gadget->gg_GadgetRender, image.get());
    EXPECT_EQ(gadget->gg_SelectRender, image.get());
}

TEST(GadgetClass, SetAnswersWhetherSomethingVisibleChanged)
{
    ObjectGuard made(NewObject(nullptr, "gadgetclass", GA_Width, 10, GA_Disabled, 1));
    ASSERT_NE(made.get(), nullptr);
    struct Row {
        const char* what;
        uint32_t tag;
        uintptr_t value;
        bool changed;
    };
    // All rows run in order against one object, so each row depends on the state the rows before
    // it left. The width goes 10, then 10 again (no change), then 11. The gadget is disabled,
    // disabled again (no change), then enabled. A new GA_ID changes nothing that is drawn, so
    // SetAttrs answers zero even though the value differs.
    const Row rows[] = {
        {"the same width", GA_Width, 10, false},
        {"another width", GA_Width, 11, true},
        {"disabled again", GA_Disabled, 1, false},
        {"enabled", GA_Disabled, 0, true},
        {"an id", GA_ID, 5, false},
        {"selected", GA_Selected, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(SetAttrs(made.get(), nullptr, row.tag, row.value) != 0, row.changed);
    }
}

TEST(GadgetClass, ACopiedLabelIsTheGadgetsOwn)
{
    char text[] = "Label";
    ObjectGuard made(NewObject(nullptr, "gadgetclass", GA_CopyText, text));
    ASSERT_NE(made.get(), nullptr);
    // The caller's buffer is changed after creation. The gadget still reads "Label", which shows
    // that GA_CopyText kept a copy of its own instead of the caller's pointer.
    text[0] = 'X';
    const Gadget* gadget = gadget_of(made.get());
    EXPECT_STREQ(static_cast<const char*>(gadget->gg_GadgetText), "Label");
    // Of the two label kinds, only GFLG_LABELSTRING is set for a copied text label.
    EXPECT_EQ(gadget->gg_Flags & (GFLG_LABELSTRING | GFLG_LABELIMAGE), GFLG_LABELSTRING);
    // A plain label in its place frees the copy (the sanitizer would see a leak).
    SetAttrs(made.get(), nullptr, GA_Text, "Plain");
    EXPECT_STREQ(static_cast<const char*>(gadget->gg_GadgetText), "Plain");
    // A second copied label is left in place here, so DisposeObject at the end of the test has to
    // free this copy too.
    SetAttrs(made.get(), nullptr, GA_CopyText, "Again");
}

TEST(GadgetClass, TheHookKeepsItsDataWordAndHearsEveryNotification)
{
    struct Heard {
        uintptr_t data = 0;
        Object* object = nullptr;
        uintptr_t id = 0;
    };
    // The hook entry is a lambda with no captures, so that it can convert to a plain function
    // pointer. It therefore records into a static, which is reset first because a static keeps its
    // value between test runs in one process.
    static Heard heard;
    heard = Heard{};
    Hook hook{};
    hook.h_Entry = [](Hook* called, void* object, void* message) -> uintptr_t {
        heard.data = called->h_Data;
        heard.object = static_cast<Object*>(object);
        // The message is read as an UpdateMsg. The GA_ID comes from its attribute list, with 0
        // when the tag is absent.
        heard.id = GetTagData(GA_ID, 0, static_cast<UpdateMsg*>(message)->um_AttrList);
        return 0;
    };
    hook.h_Data = 0x5EED;
    ObjectGuard made(NewObject(nullptr, "gadgetclass", GA_Hook, &hook));
    ASSERT_NE(made.get(), nullptr);
    TagItem tags[] = {{GA_ID, 9}, {TagEnd, 0}};
    // The notification is built by hand: OM_NOTIFY, the tag list, then a null pointer and a zero.
    UpdateMsg notify{OM_NOTIFY, tags, nullptr, 0};
    DoMethodA(made.get(), reinterpret_cast<Msg*>(&notify));
    // The hook sees its own h_Data word unchanged, the gadget as its object, and the id 9 from the
    // tags that were sent.
    EXPECT_EQ(heard.data, 0x5EEDu);
    EXPECT_EQ(heard.object, made.get());
    EXPECT_EQ(heard.id, 9u);
}

TEST(GadgetClass, ANotificationToTheQueueIsPostedMappedWithItsCode)
{
    // The queue is emptied first, so the only IDCMP_AttrNotify message found below is the one this
    // notification posts.
    window_test::drain();
    TagItem map[] = {{GA_ID, 0x80001234u}, {TagEnd, 0}};
    // ICTARGET_QUEUE sends the gadget's notifications to the message queue, and ICNA_Map renames
    // GA_ID to the mapped tag on the way.
    ObjectGuard made(NewObject(nullptr, "gadgetclass", ICNA_Target, ICTARGET_QUEUE, ICNA_Map, map));
    ASSERT_NE(made.get(), nullptr);
    TagItem tags[] = {{GA_ID, 4}, {ICNA_Code, 77}, {TagEnd, 0}};
    UpdateMsg notify{OM_NOTIFY, tags, nullptr, 0};
    DoMethodA(made.get(), reinterpret_cast<Msg*>(&notify));
    IDCMPMsg message{};
    // Exactly one IDCMP_AttrNotify message must be found. PeekMsg answering 1 means one was taken.
    ASSERT_EQ(PeekMsg(&message, nullptr, IDCMP_AttrNotify, 1), 1);
    // The ICNA_Code tag of the notification becomes the posted message's im_Code, 77 here.
    EXPECT_EQ(message.im_Code, 77u);
    const auto* posted = reinterpret_cast<const TagItem*>(message.im_Address);
    // The posted list carries the renamed tag with the id 4. Looking up GA_ID there gives back the
    // 0xFFFF default, which shows the tag was replaced rather than added beside the old one.
    EXPECT_EQ(GetTagData(0x80001234u, 0, posted), 4u);
    EXPECT_EQ(GetTagData(GA_ID, 0xFFFF, posted), 0xFFFFu);
    // The sender's list is not mapped.
    EXPECT_EQ(tags[0].ti_Tag, GA_ID);
}

TEST(GadgetClass, InputAnswers)
{
    ObjectGuard made(
        NewObject(nullptr, "gadgetclass", GA_Left, 10, GA_Top, 10, GA_Width, 20, GA_Height, 10));
    ASSERT_NE(made.get(), nullptr);
    IDCMPMsg press{};
    press.im_Class = IDCMP_MouseButton;
    press.im_Code = MOUSECODE_LEFTDOWN;
    IDCMPMsg release = press;
    release.im_Code = MOUSECODE_LEFTUP;
    IDCMPMsg move{};
    move.im_Class = IDCMP_MouseMoved;
    struct Row {
        const char* what;
        uintptr_t method;
        IDCMPMsg* input;
        intptr_t x;
        uintptr_t answer;
        int32_t termination;
    };
    // The rows share one gadget and run in order, so the press row leaves it active for the move
    // and the two releases. Activation by a call, with no input event, answers GMR_NOREUSE and
    // leaves the termination word untouched at -1. Only the release counted inside writes a
    // termination, which is 0. For this box, x 30 counts as inside and x 31 as outside, with y
    // fixed at 15.
    const Row rows[] = {
        {"activated by a call", GM_GOACTIVE, nullptr, 15, GMR_NOREUSE, -1},
        {"pressed", GM_GOACTIVE, &press, 15, GMR_MEACTIVE, -1},
        {"a move", GM_HANDLEINPUT, &move, 15, GMR_MEACTIVE, -1},
        {"released inside", GM_HANDLEINPUT, &release, 30, GMR_NOREUSE | GMR_VERIFY, 0},
        {"released outside", GM_HANDLEINPUT, &release, 31, GMR_NOREUSE, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        int32_t termination = -1;
        // The message holds, in order: the method, a null context, the input event, the address of
        // the termination word, and the x and y.
        gpInput message{row.method, nullptr, row.input, &termination, row.x, 15};
        EXPECT_EQ(DoMethodA(made.get(), reinterpret_cast<Msg*>(&message)), row.answer);
        EXPECT_EQ(termination, row.termination);
    }
    // The release outside did not clear GFLG_SELECTED. Within this sequence, only the
    // GM_GOINACTIVE sent next clears it.
    EXPECT_NE(gadget_of(made.get())->gg_Flags & GFLG_SELECTED, 0u);
    gpGoInactive inactive{GM_GOINACTIVE, nullptr, 0};
    DoMethodA(made.get(), reinterpret_cast<Msg*>(&inactive));
    EXPECT_EQ(gadget_of(made.get())->gg_Flags & GFLG_SELECTED, 0u);
}

TEST(GadgetClass, PreviousLinksTheGadgetBehindAnother)
{
    ObjectGuard first(NewObject(nullptr, "gadgetclass", GA_ID, 1));
    ASSERT_NE(first.get(), nullptr);
    // GA_Previous links the new gadget in behind the given one, by setting the earlier gadget's
    // gg_NextGadget.
    ObjectGuard second(NewObject(nullptr, "gadgetclass", GA_Previous, first.get()));
    ASSERT_NE(second.get(), nullptr);
    EXPECT_EQ(gadget_of(first.get())->gg_NextGadget, gadget_of(second.get()));
}

// ---- buttongclass -----------------------------------------------------------------------

namespace {

// The ids a button announces, through its hook.
std::vector<intptr_t>& announced()
{
    // A single static list, shared by hear_id and the button tests. Each test clears it before
    // use, because it outlives every test.
    static std::vector<intptr_t> ids;
    return ids;
}

// A hook entry that appends the GA_ID tag of every notification it hears, or 0 when there is none.
// The order of the ids is kept, so a test can check both how many notifications came and their
// sign.
uintptr_t hear_id(Hook* /*hook*/, void* /*object*/, void* message)
{
    const auto* update = static_cast<UpdateMsg*>(message);
    announced().push_back(static_cast<intptr_t>(GetTagData(GA_ID, 0, update->um_AttrList)));
    return 0;
}

IDCMPMsg mouse(uint32_t message_class, uint32_t code, uint32_t milliseconds = 0)
{
    IDCMPMsg message{};
    message.im_Class = message_class;
    message.im_Code = code;
    // The millisecond count is split into seconds and a remainder. For example, 10450 gives 10
    // seconds and 450 milliseconds.
    message.im_Seconds = milliseconds / 1000;
    message.im_Milliseconds = milliseconds % 1000;
    return message;
}

// The event is taken by value and its address goes into the message, so it lives only for the
// length of the call. The termination pointer defaults to null, which gives the button no word to
// write one into.
uintptr_t send_input(Object* button, uintptr_t method, IDCMPMsg message, intptr_t x, intptr_t y,
                     int32_t* termination = nullptr)
{
    gpInput input{method, nullptr, &message, termination, x, y};
    return DoMethodA(button, reinterpret_cast<Msg*>(&input));
}

}

TEST(ButtonClass, AReleaseAnswersByWhereItHappens)
{
    Hook hook{};
    hook.h_Entry = hear_id;
    struct Row {
        const char* what;
        POINT off; // where the mouse goes while held
        POINT release;
        uintptr_t answer;
        intptr_t id;
    };
    // Each row gets a fresh button whose box starts at 10,10 and measures 20 by 10. A release on
    // the button verifies and announces +5. A release after dragging away announces -5 and does
    // not verify. Dragging back to 20,12, which is inside the box, before the release verifies
    // again and announces +5.
    const Row rows[] = {
        {"released on it", {15, 15}, {15, 15}, GMR_NOREUSE | GMR_VERIFY, 5},
        {"dragged off, released there", {50, 50}, {50, 50}, GMR_NOREUSE, -5},
        {"dragged off and back", {50, 50}, {20, 12}, GMR_NOREUSE | GMR_VERIFY, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        announced().clear();
        ObjectGuard button(NewObject(nullptr, "buttongclass", GA_Left, 10, GA_Top, 10, GA_Width, 20,
                                     GA_Height, 10, GA_ID, 5, GA_RelVerify, 1, GA_Hook, &hook));
        ASSERT_NE(button.get(), nullptr);
        const Gadget* gadget = gadget_of(button.get());
        EXPECT_EQ(send_input(button.get(), GM_GOACTIVE,
                             mouse(IDCMP_MouseButton, MOUSECODE_LEFTDOWN), 15, 15),
                  GMR_MEACTIVE);
        EXPECT_NE(gadget->gg_Flags & GFLG_SELECTED, 0u);
        // The first move goes to row.off. At 50,50 the pointer is outside, so the button shows
        // deselected. At 15,15 it stays selected.
        send_input(button.get(), GM_HANDLEINPUT, mouse(IDCMP_MouseMoved, 0), row.off.x, row.off.y);
        EXPECT_EQ(gadget->gg_Flags & GFLG_SELECTED, row.off.x == 15 ? GFLG_SELECTED : 0u)
            << "selected only while over it";
        // The second move goes to the release point. Only in the third row does this bring the
        // pointer back inside the box.
        send_input(button.get(), GM_HANDLEINPUT, mouse(IDCMP_MouseMoved, 0), row.release.x,
                   row.release.y);
        int32_t termination = -1;
        EXPECT_EQ(send_input(button.get(), GM_HANDLEINPUT,
                             mouse(IDCMP_MouseButton, MOUSECODE_LEFTUP), row.release.x,
                             row.release.y, &termination),
                  row.answer);
        // Wherever the release happens, it leaves the button unselected and not active, and the
        // hook has heard exactly one notification.
        EXPECT_EQ(gadget->gg_Flags & GFLG_SELECTED, 0u);
        EXPECT_EQ(gadget->gg_Activation & GACT_ACTIVEGADGET, 0u);
        EXPECT_EQ(announced(), std::vector<intptr_t>{row.id});
    }
}

TEST(ButtonClass, AHeldTimerButtonRepeatsAfterItsDelayAndNoOftenerThanItsInterval)
{
    window_test::drain();
    ObjectGuard button(NewObject(nullptr, "buttongclass", GA_Width, 20, GA_Height, 10, GA_ID, 3,
                                 GA_DownOnTimer, 1));
    ASSERT_NE(button.get(), nullptr);
    // The press is stamped at 10000 milliseconds. Ticks then follow every 20 milliseconds for one
    // second after it. The repeats are read back as offsets from the press: the first must come at
    // least 450 milliseconds after it, consecutive repeats at least 40 milliseconds apart, and
    // there must be five or more.
    constexpr uint32_t kPressed = 10000;
    send_input(button.get(), GM_GOACTIVE, mouse(IDCMP_MouseButton, MOUSECODE_LEFTDOWN, kPressed), 5,
               5);
    for (uint32_t t = 20; t <= 1000; t += 20)
        send_input(button.get(), GM_HANDLEINPUT, mouse(IDCMP_Tick, 0, kPressed + t), 5, 5);
    std::vector<uint32_t> downs;
    IDCMPMsg message{};
    while (PeekMsg(&message, nullptr, IDCMP_GadgetPressed, 1) != 0) {
        EXPECT_EQ(message.im_Address, reinterpret_cast<uintptr_t>(button.get()));
        // The posted time is turned back into milliseconds and made relative to the press. For
        // example, 10 seconds and 460 milliseconds gives 460.
        downs.push_back(message.im_Seconds * 1000 + message.im_Milliseconds - kPressed);
    }
    ASSERT_GE(downs.size(), 5u);
    EXPECT_GE(downs.front(), 450u);
    for (size_t i = 1; i < downs.size(); ++i)
        EXPECT_GE(downs[i] - downs[i - 1], 40u) << i;
    // A release after the last tick ends the press before the button is disposed of.
    send_input(button.get(), GM_HANDLEINPUT,
               mouse(IDCMP_MouseButton, MOUSECODE_LEFTUP, kPressed + 1010), 5, 5);
}

TEST(ButtonClass, AReadOnlyButtonIsNeverHit)
{
    ObjectGuard plain(NewObject(nullptr, "buttongclass", GA_Width, 20, GA_Height, 10));
    ObjectGuard read_only(
        NewObject(nullptr, "buttongclass", GA_Width, 20, GA_Height, 10, GA_ReadOnly, 1));
    ASSERT_NE(plain.get(), nullptr);
    ASSERT_NE(read_only.get(), nullptr);
    // The point 10,5 lies inside the 20 by 10 box. The plain button answers a hit there, while the
    // read-only one answers 0 and has no activation flags at all.
    gpHitTest hit{GM_HITTEST, nullptr, 10, 5, 0};
    EXPECT_EQ(DoMethodA(plain.get(), reinterpret_cast<Msg*>(&hit)), GMR_GADGETHIT);
    EXPECT_EQ(DoMethodA(read_only.get(), reinterpret_cast<Msg*>(&hit)), 0u);
    EXPECT_EQ(gadget_of(read_only.get())->gg_Activation, 0u);
}

// ---- frbuttonclass ------------------------------------------------------------------------

TEST(FrButtonClass, SizeDefaults)
{
    // A bare frbuttonclass object takes a size of 20 by 10 and a GA_Justify of 12.
    ObjectGuard bare(NewObject(nullptr, "frbuttonclass", GA_ID, 1));
    ASSERT_NE(bare.get(), nullptr);
    EXPECT_EQ(gadget_of(bare.get())->gg_Width, 20);
    EXPECT_EQ(gadget_of(bare.get())->gg_Height, 10);
    EXPECT_EQ(get(bare.get(), GA_Justify), 12u);
    // A given height replaces only the height; the width stays at its default of 20.
    ObjectGuard sized(NewObject(nullptr, "frbuttonclass", GA_Height, 30));
    ASSERT_NE(sized.get(), nullptr);
    EXPECT_EQ(gadget_of(sized.get())->gg_Width, 20);
    EXPECT_EQ(gadget_of(sized.get())->gg_Height, 30);
    // With a frame image round a text label the button is the frame's box round the text.
    ObjectGuard frame(NewObject(nullptr, "frameiclass", TagEnd));
    ASSERT_NE(frame.get(), nullptr);
    // With a frame image around a text label, both sides grow past the 20 by 10 defaults.
    ObjectGuard labelled(NewObject(nullptr, "frbuttonclass", GA_Text, "Ok", GA_Image, frame.get()));
    ASSERT_NE(labelled.get(), nullptr);
    EXPECT_GT(gadget_of(labelled.get())->gg_Width, 20);
    EXPECT_GT(gadget_of(labelled.get())->gg_Height, 10);
}

}
