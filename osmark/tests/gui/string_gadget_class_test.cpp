// The string gadget class: its number and text values with their notifications, the
// mask, activation with select-on-hit, the answers of the editor, the right-click menu
// and its commands, read-only fields, and the place of centred text.

#include "osmark/clipboard.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/memory.h"
#include "osmark/menus.h"
#include "osmark/messages.h"
#include "osmark/raster_ports.h"
#include "osmark/string_gadgets.h"
#include "osmark/testing.h"
#include "osmark/windows.h"
#include "platform/user_input.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace string_gadget_tests {

namespace {

using window_test::OpenWindowGuard;

// The object pointer is used as the gadget record itself, so every field access below assumes a
// strgclass object begins with its Gadget.
Gadget* gadget_of(Object* object)
{
    return reinterpret_cast<Gadget*>(object);
}

// Reaches the field's StringSpecial through gg_SpecialInfo. The reference lives only as long as
// the object, and the tests read Buffer, NumChars, Anchor, BufferPos and Modes through it.
StringSpecial& special_of(Object* object)
{
    return *static_cast<StringSpecial*>(gadget_of(object)->gg_SpecialInfo);
}

// What one notification said.
struct Heard {
    // The tag of the second item in the notification's attribute list, which the hook treats as
    // the value that changed.
    uint32_t tag = 0;
    uintptr_t value = 0;
    // Copied out of the message only for STRINGA_TextVal, so a test can compare the text later
    // without keeping the message's pointer.
    std::string text;
    // Read through the pointer that the data word carries, and only for STRINGA_FloatVal, since a
    // real value travels by address.
    double real = 0;
    // The notification's um_Flags: the tests expect 0 for a final change and UPDATE_INTERIM for
    // one still under way.
    uintptr_t flags = 0;
};

// A field whose notifications are recorded through its hook.
class Field {
public:
    // The caller's tags come first; GA_Hook naming this field's own hook and the closing TagEnd
    // are appended before the object is made.
    explicit Field(std::vector<TagItem> tags)
    {
        // Only um_AttrList[1] is read, never [0]; every expectation on tag, value, text and real
        // rests on the changed value standing second in the list.
        m_hook.h_Entry = [](Hook* hook, void* /*object*/, void* message) -> uintptr_t {
            auto* field = reinterpret_cast<Field*>(hook->h_Data);
            const auto* update = static_cast<UpdateMsg*>(message);
            Heard heard;
            heard.flags = update->um_Flags;
            const TagItem& value = update->um_AttrList[1];
            heard.tag = static_cast<uint32_t>(value.ti_Tag);
            heard.value = value.ti_Data;
            if (heard.tag == STRINGA_TextVal)
                heard.text = reinterpret_cast<const char*>(value.ti_Data);
            if (heard.tag == STRINGA_FloatVal)
                heard.real = *reinterpret_cast<const double*>(value.ti_Data);
            field->heard.push_back(heard);
            return 0;
        };
        // The hook finds its Field through h_Data, so a Field must stay where it was made; with
        // copying deleted, it can be neither copied nor moved.
        m_hook.h_Data = reinterpret_cast<uintptr_t>(this);
        tags.push_back({GA_Hook, reinterpret_cast<uintptr_t>(&m_hook)});
        tags.push_back({TagEnd, 0});
        // m_object stays null when creation fails, which is why each test checks get() before
        // using the field.
        m_object = NewObjectA(nullptr, "strgclass", tags.data());
    }
    // Disposes the object even when creation failed and it is null.
    ~Field() { DisposeObject(m_object); }
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    Object* get() const { return m_object; }
    Gadget* gadget() const { return gadget_of(m_object); }
    // Copies Buffer into a string, so the answer keeps its value after later edits.
    std::string text() const { return special_of(m_object).Buffer; }
    // Sends OM_SET with the tags closed by TagEnd and returns the class's answer; the tests expect
    // 0 when the new value leaves the shown text as it was.
    uintptr_t set(std::vector<TagItem> tags, GadgetContext* context = nullptr)
    {
        tags.push_back({TagEnd, 0});
        SetMsg message{OM_SET, tags.data(), context};
        return DoMethodA(m_object, reinterpret_cast<Msg*>(&message));
    }

    // Every notification the hook received, in order. Creation with a value adds nothing here, as
    // the first test's empty check shows.
    std::vector<Heard> heard;

private:
    // Lives inside the Field, so the address handed to the class through GA_Hook stays valid as
    // long as the object does.
    Hook m_hook{};
    Object* m_object = nullptr;
};

// A field at (left, top), 200 x 20, with the further tags.
std::vector<TagItem> field_at(int32_t left, int32_t top, std::vector<TagItem> tags)
{
    // Puts the place and the 200 x 20 size at the front of the caller's list.
    tags.insert(tags.begin(), {{GA_Left, static_cast<uintptr_t>(left)},
                               {GA_Top, static_cast<uintptr_t>(top)},
                               {GA_Width, 200},
                               {GA_Height, 20}});
    return tags;
}

// STRINGA_FloatVal carries the address of a double, not the value, so the double must outlive the
// call that uses the word.
uintptr_t word(double* value)
{
    return reinterpret_cast<uintptr_t>(value);
}

uintptr_t text_word(const char* text)
{
    return reinterpret_cast<uintptr_t>(text);
}

// The pointer coordinates stay 0, 0 unless the caller sets them; handle passes im_MouseX and
// im_MouseY on as the hit point.
IDCMPMsg input(Window* window, uint32_t message_class, uint32_t code, uint32_t qualifier = 0)
{
    IDCMPMsg message{};
    message.im_Class = message_class;
    message.im_Code = code;
    message.im_Qualifier = qualifier;
    message.im_Window = window;
    return message;
}

// A field in a hidden window, driven through the gadget senders as the window procedure
// drives it.
class InWindow : public ::testing::Test {
protected:
    // Opens a window whose gadget list is the field. ASSERT_NE inside this void helper returns
    // only from open, so the calling test goes on after a failure.
    void open(Field& field)
    {
        window_test::drain();
        m_window = OpenWindow(WA_Gadgets, field.gadget(), WA_InnerWidth, 240, WA_InnerHeight, 60);
        ASSERT_NE(m_window, nullptr);
    }
    // Closes whatever window m_window still names; tests that close the window themselves set
    // m_window to nullptr first.
    void TearDown() override
    {
        CloseWindow_(m_window);
        window_test::drain();
    }
    // Feeds one message to the gadget as the window procedure would; the termination word it
    // writes is dropped.
    uintptr_t handle(Field& field, IDCMPMsg message)
    {
        int32_t termination = 0;
        return GadgetHandleInput(m_window, field.gadget(), &message, message.im_MouseX,
                                 message.im_MouseY, &termination);
    }
    // Presses the left button at (x, y) through GadgetGoActive. When the answer is GMR_MEACTIVE,
    // the helper sets GACT_ACTIVEGADGET itself, doing the window procedure's part.
    uintptr_t activate_by_click(Field& field, int32_t x, int32_t y)
    {
        IDCMPMsg press = input(m_window, IDCMP_MouseButton, MOUSECODE_LEFTDOWN);
        press.im_MouseX = x;
        press.im_MouseY = y;
        int32_t termination = 0;
        const uintptr_t answer =
            GadgetGoActive(m_window, field.gadget(), &press, x, y, &termination);
        if (answer == GMR_MEACTIVE)
            field.gadget()->gg_Activation |= GACT_ACTIVEGADGET;
        return answer;
    }

    Window* m_window = nullptr;
};

}

// ---- Values ----------------------------------------------------------------------------------

TEST(StringClass, AnIntegerFieldReportsItsNumberUntilATextReplacesIt)
{
    // The negative number travels in the unsigned tag word; GetAttr's answer is cast back to
    // intptr_t before comparing.
    Field field({{STRINGA_LongVal, static_cast<uintptr_t>(-5)}});
    ASSERT_NE(field.get(), nullptr);
    EXPECT_EQ(field.text(), "-5");
    EXPECT_NE(special_of(field.get()).Modes & STRMODE_INTEGER, 0u);
    uintptr_t value = 0;
    ASSERT_NE(GetAttr(STRINGA_LongVal, field.get(), &value), 0);
    EXPECT_EQ(static_cast<intptr_t>(value), -5);

    // The number shown already: nothing changes, nothing is told.
    EXPECT_EQ(field.set({{STRINGA_LongVal, static_cast<uintptr_t>(-5)}}), 0u);
    EXPECT_TRUE(field.heard.empty());

    // A text replaces the number, so the field stops answering STRINGA_LongVal (GetAttr gives 0),
    // and the set is told once with flags 0.
    field.set({{STRINGA_TextVal, text_word("abc")}});
    EXPECT_EQ(field.text(), "abc");
    ASSERT_EQ(field.heard.size(), 1u);
    EXPECT_EQ(field.heard[0].tag, STRINGA_TextVal);
    EXPECT_EQ(field.heard[0].text, "abc");
    EXPECT_EQ(field.heard[0].flags, 0u) << "a set is final";
    EXPECT_EQ(GetAttr(STRINGA_LongVal, field.get(), &value), 0) << "no longer a number";

    // An update tells with its own interim flag.
    TagItem tags[] = {{STRINGA_LongVal, 12}, {TagEnd, 0}};
    // OM_UPDATE carries its own flags word; the notification passes UPDATE_INTERIM on as given.
    UpdateMsg update{OM_UPDATE, tags, nullptr, UPDATE_INTERIM};
    DoMethodA(field.get(), reinterpret_cast<Msg*>(&update));
    ASSERT_EQ(field.heard.size(), 2u);
    EXPECT_EQ(field.heard[1].tag, STRINGA_LongVal);
    EXPECT_EQ(field.heard[1].value, 12u);
    EXPECT_EQ(field.heard[1].flags, UPDATE_INTERIM);
}

TEST(StringClass, AnIntegerTypedBeyond32BitsIsHeldToTheNearestOneThatFits)
{
    // Eleven characters hold numbers beyond 32 bits, which would otherwise wrap round to
    // an unrelated value (4294967296 to 0).
    const struct {
        const char* typed;
        int32_t value;
    } rows[] = {
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MAX},
        {"4294967296", INT32_MAX},
        {"99999999999", INT32_MAX},
        {"-2147483649", INT32_MIN},
        {"-99999999999", INT32_MIN},
        {" - 4294967297", INT32_MIN},
        {"+4294967296", INT32_MAX},
        {"00000000012", 12},
        {"-12abc", -12},
        {"", 0},
    };
    // Each row gives the text typed and the number GetAttr must answer. For example, 2147483648 is
    // one past INT32_MAX and comes back as INT32_MAX, "-12abc" stops at the letters and gives -12,
    // and an empty text gives 0.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        // MaxChars 14 leaves room for the thirteen characters of " - 4294967297", the longest row,
        // plus the terminator.
        Field field({{STRINGA_MaxChars, 14}, {STRINGA_LongVal, 0}});
        ASSERT_NE(field.get(), nullptr);
        StringSpecial& info = special_of(field.get());
        // The buffer is written directly, past the editor, so GetAttr has to parse the text as it
        // stands; NumChars is kept in step by hand.
        std::strcpy(info.Buffer, row.typed);
        info.NumChars = static_cast<uint16_t>(std::strlen(row.typed));
        uintptr_t value = 0;
        ASSERT_NE(GetAttr(STRINGA_LongVal, field.get(), &value), 0);
        EXPECT_EQ(static_cast<int32_t>(value), row.value);
    }
}

TEST(StringClass, RealNumbersFollowThePrecisionAndLoseOnlyFractionZeros)
{
    double one_and_a_half = 1.5;
    // Precision 3 with RemoveZeros shows 1.5 as "1.5" rather than "1.500".
    Field field({{STRINGA_Precision, 3},
                 {STRINGA_RemoveZeros, 1},
                 {STRINGA_FloatVal, word(&one_and_a_half)}});
    ASSERT_NE(field.get(), nullptr);
    EXPECT_EQ(field.text(), "1.5");
    // 1.5000001 formats to the same "1.5" at precision 3, so the set answers 0 and tells nothing.
    double close = 1.5000001;
    EXPECT_EQ(field.set({{STRINGA_FloatVal, word(&close)}}), 0u);
    EXPECT_EQ(field.text(), "1.5");
    EXPECT_TRUE(field.heard.empty());

    double read = 0;
    // GetAttr writes the double into the storage it is given, so the address of a double is passed
    // as the word pointer.
    ASSERT_NE(GetAttr(STRINGA_FloatVal, field.get(), reinterpret_cast<uintptr_t*>(&read)), 0);
    EXPECT_DOUBLE_EQ(read, 1.5);

    double two = 2.25;
    field.set({{STRINGA_FloatVal, word(&two)}});
    ASSERT_EQ(field.heard.size(), 1u);
    EXPECT_EQ(field.heard[0].tag, STRINGA_FloatVal);
    EXPECT_DOUBLE_EQ(field.heard[0].real, 2.25);

    struct Row {
        const char* what;
        int32_t precision;
        bool remove_zeros;
        double value;
        const char* shown;
    };
    // RemoveZeros drops only fraction zeros. At precision 0, 100 keeps its zeros as "100"; at
    // precision 2, 20.00 stops at "20.0", keeping one zero after the point.
    const Row rows[] = {
        {"no fraction: the integer keeps its zeros", 0, true, 100.0, "100"},
        {"a whole number keeps one zero after the point", 2, true, 20.0, "20.0"},
        {"without the flag every digit stays", 2, false, 20.0, "20.00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        double value = row.value;
        Field number({{STRINGA_Precision, static_cast<uintptr_t>(row.precision)},
                      {STRINGA_RemoveZeros, row.remove_zeros ? 1u : 0u},
                      {STRINGA_FloatVal, word(&value)}});
        ASSERT_NE(number.get(), nullptr);
        EXPECT_EQ(number.text(), row.shown);
    }
}

TEST(StringClass, APrecisionTooLargeIsRefusedOnSetButTakenAtCreation)
{
    double value = 1.5;
    Field wide(
        {{STRINGA_MaxChars, 400}, {STRINGA_Precision, 200}, {STRINGA_FloatVal, word(&value)}});
    ASSERT_NE(wide.get(), nullptr);
    // 202 characters: "1", the point and 200 digits, which fit in MaxChars 400.
    EXPECT_EQ(wide.text().size(), 202u) << "1, the point and 200 digits";

    Field field({{STRINGA_MaxChars, 400}});
    // A precision of 200 by OM_SET is refused, so the later 1.5 shows with the precision the field
    // already had: "1.500000".
    field.set({{STRINGA_Precision, 200}});
    field.set({{STRINGA_FloatVal, word(&value)}});
    EXPECT_EQ(field.text(), "1.500000");
}

TEST(StringClass, FormattedNumbersAreCutToWhatTheFieldHolds)
{
    double large = 123456.0;
    struct Row {
        const char* what;
        std::vector<TagItem> tags;
        std::vector<TagItem> later;
        const char* shown;
    };
    // MaxChars counts the terminator. With 4, 1234567 shows as "123" and 98765 as "987"; with 5,
    // 123456 shows as "1234"; with 3, "abcdef" shows as "ab".
    const Row rows[] = {
        {"integer at creation", {{STRINGA_MaxChars, 4}, {STRINGA_LongVal, 1234567}}, {}, "123"},
        {"integer by set", {{STRINGA_MaxChars, 4}}, {{STRINGA_LongVal, 98765}}, "987"},
        {"real by set", {{STRINGA_MaxChars, 5}}, {{STRINGA_FloatVal, word(&large)}}, "1234"},
        {"text at creation",
         {{STRINGA_MaxChars, 3}, {STRINGA_TextVal, text_word("abcdef")}},
         {},
         "ab"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Field field(row.tags);
        ASSERT_NE(field.get(), nullptr);
        if (!row.later.empty())
            field.set(row.later);
        EXPECT_EQ(field.text(), row.shown);
        // NumChars must agree with the length of the cut text.
        EXPECT_EQ(special_of(field.get()).NumChars, std::strlen(row.shown));
    }
}

TEST(StringClass, NoBufferMemoryMakesNoField)
{
    uint32_t live_before = 0;
    osmark_testing_allocation_counts(&live_before, nullptr);
    // The object itself is the first allocation and the buffer the next.
    osmark_testing_fail_allocations(1, 1);
    Object* made = NewObject(nullptr, "strgclass", STRINGA_AcceptChars, "0-9");
    osmark_testing_fail_allocations(0, 0);
    EXPECT_EQ(made, nullptr);
    uint32_t live_after = 0;
    osmark_testing_allocation_counts(&live_after, nullptr);
    // The live count returns to where it was, so the object allocated before the buffer's failure
    // has been freed again.
    EXPECT_EQ(live_after, live_before);
    DisposeObject(made);
}

// ---- Drawing ------------------------------------------------------------------------------------

TEST_F(InWindow, AMaskedFieldDrawsItsMaskAndAnswersItsText)
{
    Field masked({{GA_Left, 10},
                  {GA_Top, 5},
                  {GA_Width, 120},
                  {GA_Height, 20},
                  {STRINGA_MaskChar, '*'},
                  {STRINGA_TextVal, text_word("abcd")}});
    Field stars({{GA_Left, 10},
                 {GA_Top, 30},
                 {GA_Width, 120},
                 {GA_Height, 20},
                 {STRINGA_TextVal, text_word("****")}});
    ASSERT_NE(masked.get(), nullptr);
    ASSERT_NE(stars.get(), nullptr);
    // Links the two fields, so WA_Gadgets gives the window both.
    masked.gadget()->gg_NextGadget = stars.gadget();
    open(masked);
    GadgetRender(m_window, masked.gadget(), GREDRAW_REDRAW);
    GadgetRender(m_window, stars.gadget(), GREDRAW_REDRAW);
    RastPort* port = m_window->win_RPort;
    // Compares the masked field (top 5) with the field showing a literal "****" (top 30), pixel
    // for pixel over the same 120 x 20 box; the two must look alike.
    int differences = 0;
    int inked = 0;
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 120; ++x) {
            const Colour top = GetRPPixel(port, 10 + x, 5 + y);
            differences += top != GetRPPixel(port, 10 + x, 30 + y) ? 1 : 0;
            // Counts pixels that differ from the masked field's corner at (10, 5), showing that
            // something besides that colour was drawn.
            inked += top != GetRPPixel(port, 10, 5) ? 1 : 0;
        }
    }
    EXPECT_EQ(differences, 0);
    EXPECT_GT(inked, 0) << "something was drawn";
    uintptr_t text = 0;
    GetAttr(STRINGA_TextVal, masked.get(), &text);
    EXPECT_STREQ(reinterpret_cast<const char*>(text), "abcd");
    // Unlinks stars first, so RemoveGList with -1 goes no further than the masked field.
    masked.gadget()->gg_NextGadget = nullptr;
    RemoveGList(m_window, masked.gadget(), -1);
}

TEST_F(InWindow, CentredTextStandsInTheMiddleOfTheField)
{
    Field field(field_at(
        10, 5, {{STRINGA_Justification, STRJUSTIFY_CENTER}, {STRINGA_TextVal, text_word("WWW")}}));
    ASSERT_NE(field.get(), nullptr);
    open(field);
    GadgetRender(m_window, field.gadget(), GREDRAW_REDRAW);
    RastPort* port = m_window->win_RPort;
    // The background is sampled at (11, 6), one pixel inside the field's corner.
    const Colour background = GetRPPixel(port, 11, 6);
    int32_t first = -1;
    int32_t last = -1;
    // first and last become the leftmost and rightmost columns holding any pixel other than the
    // background, over the field's 20 rows.
    for (int32_t x = 10; x < 210; ++x) {
        for (int32_t y = 5; y < 25; ++y) {
            if (GetRPPixel(port, x, y) != background) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
    }
    ASSERT_GE(first, 0) << "the text was drawn";
    const int32_t gap_left = first - 10;
    // 209 is the field's last column (10 + 200 - 1), so both gaps are measured alike; centring
    // passes when they differ by at most 3 pixels.
    const int32_t gap_right = 209 - last;
    EXPECT_LE(std::abs(gap_left - gap_right), 3) << gap_left << " " << gap_right;
    RemoveGList(m_window, field.gadget(), -1);
}

// ---- Activation and input ----------------------------------------------------------------------

TEST_F(InWindow, SelectOnHitSelectsEverythingAndPutsTheCaretAtTheEnd)
{
    Field field(field_at(10, 5, {{STRINGA_SelectOnHit, 1}, {STRINGA_TextVal, text_word("hello")}}));
    ASSERT_NE(field.get(), nullptr);
    open(field);
    // The click at (12, 10) falls inside the field placed at (10, 5).
    EXPECT_EQ(activate_by_click(field, 12, 10), GMR_MEACTIVE);
    const StringSpecial& info = special_of(field.get());
    EXPECT_EQ(info.Anchor, 0u);
    // Anchor 0 and BufferPos 5 select all of "hello" with the caret after its last character, and
    // __UndoBuffer holds the text as it was on activation.
    EXPECT_EQ(info.BufferPos, 5u);
    EXPECT_STREQ(__UndoBuffer, "hello");

    // Without select-on-hit the click places the cursor where it fell.
    Field plain(field_at(10, 30, {{STRINGA_TextVal, text_word("hello")}}));
    ASSERT_NE(plain.get(), nullptr);
    // The first field is taken out and the plain one added, so only the plain one gets the click.
    // (11, 35) is one pixel into it, and the caret lands at 0.
    RemoveGList(m_window, field.gadget(), -1);
    AddGadget(m_window, plain.gadget(), 0);
    EXPECT_EQ(activate_by_click(plain, 11, 35), GMR_MEACTIVE);
    EXPECT_EQ(special_of(plain.get()).BufferPos, 0u);
    RemoveGList(m_window, plain.gadget(), -1);
}

TEST_F(InWindow, EndingKeysAnswerByTheirActionAndVerifyOnlyWithRelVerify)
{
    struct Row {
        const char* what;
        uint32_t message_class;
        uint32_t code;
        uint32_t qualifier;
        bool rel_verify;
        uintptr_t answer;
    };
    const Row rows[] = {
        {"Tab", IDCMP_Character, 9, 0, false, 18},
        {"Tab, verified", IDCMP_Character, 9, 0, true, 26},
        {"Shift-Tab, verified", IDCMP_Character, 9, QUALIFIER_SHIFT, true, 42},
        {"Return", IDCMP_Character, 13, 0, false, 2},
        {"Return, verified", IDCMP_Character, 13, 0, true, 10},
        {"Escape", IDCMP_Character, 27, 0, false, 4},
        {"Escape, verified", IDCMP_Character, 27, 0, true, 12},
        {"a character", IDCMP_Character, 'x', 0, true, 0},
    };
    // Each row opens a fresh field and window and closes them at its end, leaving m_window null so
    // TearDown has nothing more to close.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Field field({{GA_Width, 200},
                     {GA_Height, 20},
                     {GA_RelVerify, row.rel_verify ? 1u : 0u},
                     {STRINGA_TextVal, text_word("ab")}});
        ASSERT_NE(field.get(), nullptr);
        open(field);
        // ActivateGadget answers GACT_ACTIVEGADGET when the field takes the activation.
        ASSERT_EQ(ActivateGadget(m_window, field.gadget()), GACT_ACTIVEGADGET);
        EXPECT_EQ(handle(field, input(m_window, row.message_class, row.code, row.qualifier)),
                  row.answer);
        RemoveGList(m_window, field.gadget(), -1);
        CloseWindow_(m_window);
        m_window = nullptr;
    }
}

TEST_F(InWindow, KeysTellTheTextOnceChangedAndLeavingTellsItOnceFinal)
{
    Field field({{GA_Width, 200},
                 {GA_Height, 20},
                 {STRINGA_TextVal, text_word("ab")},
                 {STRINGA_BufferPos, 2},
                 {STRINGA_SelectPos, 2}});
    ASSERT_NE(field.get(), nullptr);
    open(field);
    ASSERT_EQ(ActivateGadget(m_window, field.gadget()), GACT_ACTIVEGADGET);
    handle(field, input(m_window, IDCMP_Character, 'c'));
    handle(field, input(m_window, IDCMP_KeyCode, VK_LEFT)); // moves, changes nothing
    ASSERT_EQ(field.heard.size(), 1u);
    EXPECT_EQ(field.heard[0].text, "abc");
    // Typing tells the new text with UPDATE_INTERIM; the left arrow, which changes no text, tells
    // nothing.
    EXPECT_EQ(field.heard[0].flags, UPDATE_INTERIM);

    // Return: the editor ends the activity, and the window ends it once more.
    const uintptr_t answer = handle(field, input(m_window, IDCMP_Character, 13));
    EXPECT_NE(answer, 0u);
    // GadgetGoInactive brings the one final notification, with flags 0, and clears
    // GACT_ACTIVEGADGET.
    GadgetGoInactive(m_window, field.gadget(), 0);
    ASSERT_EQ(field.heard.size(), 2u);
    EXPECT_EQ(field.heard[1].text, "abc");
    EXPECT_EQ(field.heard[1].flags, 0u);
    EXPECT_EQ(field.gadget()->gg_Activation & GACT_ACTIVEGADGET, 0u);
    RemoveGList(m_window, field.gadget(), -1);
}

// The field may have gone with the window (its owner frees it so): the text the hook
// left is not taken, and no one is told.
TEST_F(InWindow, AnEditHookThatClosesTheWindowLeavesTheTextUntold)
{
    Hook closing{};
    // The edit hook asks for its result to be used (SGA_USE) but closes the gadget's window before
    // returning.
    closing.h_Entry = [](Hook*, void* work_record, void*) -> uintptr_t {
        auto* work = static_cast<StringEditWork*>(work_record);
        work->sew_Actions = SGA_USE;
        CloseWindow_(work->sew_Window);
        return 0;
    };
    Field field({{GA_Width, 200},
                 {GA_Height, 20},
                 {STRINGA_TextVal, text_word("ab")},
                 {STRINGA_BufferPos, 2},
                 {STRINGA_SelectPos, 2},
                 {STRINGA_EditHook, reinterpret_cast<uintptr_t>(&closing)}});
    ASSERT_NE(field.get(), nullptr);
    open(field);
    ASSERT_EQ(ActivateGadget(m_window, field.gadget()), GACT_ACTIVEGADGET);
    // The character is answered with 0, and afterwards the window is no longer valid.
    EXPECT_EQ(handle(field, input(m_window, IDCMP_Character, 'c')), 0u);
    EXPECT_EQ(IsWindowValid(m_window), 0);
    EXPECT_EQ(field.text(), "ab") << "the hook's text is not taken";
    EXPECT_TRUE(field.heard.empty()) << "no one is told of it through the closed window";
    // The window is already closed, so TearDown must not close it again.
    m_window = nullptr;
}

TEST_F(InWindow, AReadOnlyFieldNeverBecomesActive)
{
    Field field({{GA_Width, 200},
                 {GA_Height, 20},
                 {GA_ReadOnly, 1},
                 {STRINGA_TextVal, text_word("fixed")}});
    ASSERT_NE(field.get(), nullptr);
    open(field);
    // Neither a click, ActivateGadget nor a key activates or edits the read-only field, and
    // GadgetPointerTest answers 0 for it.
    EXPECT_NE(activate_by_click(field, 5, 5), GMR_MEACTIVE);
    EXPECT_EQ(ActivateGadget(m_window, field.gadget()), 0u);
    EXPECT_EQ(handle(field, input(m_window, IDCMP_Character, 'x')), 0u);
    EXPECT_EQ(field.text(), "fixed");
    EXPECT_EQ(GadgetPointerTest(m_window, field.gadget(), 5, 5, 0), 0u);

    // Made editable again, it takes keys.
    field.set({{GA_ReadOnly, 0}});
    ASSERT_EQ(ActivateGadget(m_window, field.gadget()), GACT_ACTIVEGADGET);
    handle(field, input(m_window, IDCMP_Character, 'x'));
    EXPECT_EQ(field.text(), "xfixed");
    RemoveGList(m_window, field.gadget(), -1);
}

// ---- The right-click menu ------------------------------------------------------------------------

TEST_F(InWindow, TheMenuOffersWhatTheFieldCanDoAndItsCommandsEditAsTheirKeys)
{
    Field big({{STRINGA_MaxChars, 2000}, {STRINGA_TextVal, text_word("long")}});
    ASSERT_NE(big.get(), nullptr);
    uintptr_t menu_word = 0;
    // The menu can be read through GA_PopupMenu before any window exists.
    ASSERT_NE(GetAttr(GA_PopupMenu, big.get(), &menu_word), 0);
    auto* menu = reinterpret_cast<Menu*>(menu_word);
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(GetMenuItem(menu, 1)->mi_Flags & MIF_DISABLED, 0u) << "no undo without the buffer";

    Field field({{GA_Width, 200}, {GA_Height, 20}, {STRINGA_TextVal, text_word("abc")}});
    ASSERT_NE(field.get(), nullptr);
    open(field);
    ASSERT_EQ(ActivateGadget(m_window, field.gadget()), GACT_ACTIVEGADGET);
    menu = GadgetPopupQuery(m_window, field.gadget(), 5, 5, nullptr);
    ASSERT_NE(menu, nullptr);
    struct Expect {
        uintptr_t id;
        bool enabled;
    };
    // Nothing selected, nothing typed yet.
    for (const Expect& row : {Expect{1, false}, Expect{2, false}, Expect{3, false}, Expect{4, true},
                              Expect{5, false}, Expect{6, true}}) {
        SCOPED_TRACE(row.id);
        const MenuItem* item = GetMenuItem(menu, row.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ((item->mi_Flags & MIF_DISABLED) == 0, row.enabled);
    }

    // GadgetPopupClosed carries the chosen item's address; item 6 selects the whole text, from
    // Anchor 0 to BufferPos 3.
    GadgetPopupClosed(m_window, field.gadget(), reinterpret_cast<uintptr_t>(GetMenuItem(menu, 6)));
    EXPECT_EQ(special_of(field.get()).Anchor, 0u);
    EXPECT_EQ(special_of(field.get()).BufferPos, 3u);
    menu = GadgetPopupQuery(m_window, field.gadget(), 5, 5, nullptr);
    EXPECT_NE(GetMenuItem(menu, 6)->mi_Flags & MIF_DISABLED, 0u) << "all selected";
    EXPECT_EQ(GetMenuItem(menu, 5)->mi_Flags & MIF_DISABLED, 0u);
    // With everything selected, item 5 leaves the field empty.
    GadgetPopupClosed(m_window, field.gadget(), reinterpret_cast<uintptr_t>(GetMenuItem(menu, 5)));
    EXPECT_EQ(field.text(), "");
    menu = GadgetPopupQuery(m_window, field.gadget(), 5, 5, nullptr);
    EXPECT_EQ(GetMenuItem(menu, 1)->mi_Flags & MIF_DISABLED, 0u) << "the text differs from undo";
    // Item 1 restores the text as it was on activation, "abc".
    GadgetPopupClosed(m_window, field.gadget(), reinterpret_cast<uintptr_t>(GetMenuItem(menu, 1)));
    EXPECT_EQ(field.text(), "abc");
    RemoveGList(m_window, field.gadget(), -1);
}

}
