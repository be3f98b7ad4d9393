// editor_screenshot ARTIFACTS shows a text editor gadget in a window on a real X display
// (Xvfb) and drives it as a user would: a click through the X test extension makes it
// take the keys, typed characters posted to the window show on row 0
// (ARTIFACTS/editor_typed.png); a double click on a word selects it in the selection's
// colours (editor_selected.png); Escape opens the command line on the lowest visible row
// (editor_command_line.png); "goto_line 0" and Return run it and close it
// (editor_command_run.png). Prints a verdict per check; the exit status is the number
// of checks that failed.

#include "gui/classes/editor/editor_internal.h"
#include "osmark/classes.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadgets.h"
#include "osmark/messages.h"
#include "osmark/raster_ports.h"
#include "osmark/windows.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"
#include "screenshot_pointer.h"
#include "screenshot_support.h"

#include <QtCore/QString>
#include <QtGui/QImage>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

namespace ed = osmark::editor;

using screenshot::check;
using screenshot::screen_rgb;
using screenshot::wait_for;

// The gadget's place and size inside the window; the window's inner area is kWidth + 2 * kLeft
// wide, which leaves a 10 pixel margin on every side.
constexpr int32_t kLeft = 10;
constexpr int32_t kTop = 10;
constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 200;

// The pen's colour as the screen grab shows it, with the alpha byte cleared so that it compares
// with the pixels of a view.
QRgb pen_rgb(Colour pen)
{
    return screen_rgb(ColourToRGB(static_cast<int32_t>(pen))) & 0xFFFFFF;
}

// Each byte is posted as an unsigned char, so bytes above 127 are not sign-extended into the
// character code.
void post_characters(Window* window, const char* text)
{
    for (const char* c = text; *c != '\0'; ++c)
        PostMessageW(window->win_Handle, WM_CHAR, static_cast<unsigned char>(*c), 0);
}

// A press is posted as a key down followed by a key up.
void post_key(Window* window, WPARAM key)
{
    PostMessageW(window->win_Handle, WM_KEYDOWN, key, 0);
    PostMessageW(window->win_Handle, WM_KEYUP, key, 0);
}

// While editing, the cursor line's text lives in the work buffer, so it is read from there; with
// the command line open, the work buffer holds the command instead, so the record is read.
std::string line_text(Object* editor, ed::EditData& data, int32_t index)
{
    if (index == data.cursor_line && (data.flags & ed::kCommandLine) == 0)
        return std::string(data.work, static_cast<size_t>(data.work_length));
    const ed::EditLine* record = ed::line(editor, data, index);
    return record != nullptr ? std::string(record->text, static_cast<size_t>(record->length))
                             : std::string();
}

// Pixels of a band of a row (client coordinates) for which the test holds.
template <typename Test>
int count_in_row(const ed::EditData& data, int32_t row, int32_t from_x, int32_t to_x, Test test)
{
    // Skips the top and bottom pixel row of each text row, so line_height - 2 pixel rows are
    // tested; text_coloured counts on that number.
    int count = 0;
    // With text_top 5 and line_height 10, row 2 starts at y = 25, and y runs from 26 to 33.
    const int32_t top = data.text_top + row * data.line_height;
    for (int32_t y = top + 1; y < top + data.line_height - 1; ++y)
        for (int32_t x = from_x; x < to_x; ++x)
            count += test(x, y) ? 1 : 0;
    return count;
}

int colour_in_row(const screenshot::ClientView& view, const ed::EditData& data, int32_t row,
                  int32_t from_x, int32_t to_x, QRgb rgb)
{
    return count_in_row(data, row, from_x, to_x,
                        [&](int32_t x, int32_t y) { return view.at(x, y) == rgb; });
}

// Dark pixels: the text's.
int ink_in_row(const screenshot::ClientView& view, const ed::EditData& data, int32_t row,
               int32_t from_x, int32_t to_x)
{
    // Any pixel with a grey level below 100 counts as ink.
    return count_in_row(data, row, from_x, to_x,
                        [&](int32_t x, int32_t y) { return qGray(view.at(x, y)) < 100; });
}

// Pixels that differ between two views.
int changed_in_row(const screenshot::ClientView& a, const screenshot::ClientView& b,
                   const ed::EditData& data, int32_t row, int32_t from_x, int32_t to_x)
{
    return count_in_row(data, row, from_x, to_x,
                        [&](int32_t x, int32_t y) { return a.at(x, y) != b.at(x, y); });
}
}

int main(int argc, char** argv)
{
    const screenshot::Program program(argc, argv);
    // Exit status 2 when the program's arguments do not parse.
    if (!program)
        return 2;
    const QString& artifacts = program.artifacts();
    Object* editor = NewObject(ed::edit_class(), nullptr, GA_Left, kLeft, GA_Top, kTop, GA_Width,
                               kWidth, GA_Height, kHeight, TagEnd);
    check(editor != nullptr, "the editor is made");
    if (editor == nullptr)
        return screenshot::failures();
    ed::EditData& data = *ed::edit_data(editor);
    Window* window = OpenWindow(WA_Title, "Editor", WA_Left, 40, WA_Top, 60, WA_InnerWidth,
                                kWidth + 2 * kLeft, WA_InnerHeight, kHeight + 2 * kTop, WA_Gadgets,
                                editor, WA_IDCMP, IDCMP_MouseButton | IDCMP_GadgetPressed,
                                WA_RefreshFunc, screenshot::draw_window, TagEnd);
    check(window != nullptr, "the window opens");
    if (window == nullptr) {
        DisposeObject(editor);
        return screenshot::failures();
    }
    check(WindowVisibleState(window, WINDOW_SHOW) == WFLG_VISIBLE, "it shows");
    // Called before the layout fields text_left, text_width and text_top are read below.
    ed::update_text_box(editor, data);
    // Table slot 2 is the text's style, slot 0 the selection's and slot 1 the command line's.
    const QRgb text_back = pen_rgb(data.styles[2].back_pen);
    const QRgb selection_back = pen_rgb(data.styles[0].back_pen);
    const QRgb command_back = pen_rgb(data.styles[1].back_pen);
    const int32_t text_left = data.text_left;
    const int32_t text_right = data.text_left + data.text_width;
    // Polled until a pixel inside the first row shows the text's background on the screen.
    check(wait_for([&] {
              return screenshot::window_shows(window, text_left + 20, data.text_top + 3, text_back);
          }),
          "the editor shows on the screen");

    screenshot::PointerScript pointer;
    // With no test extension, nothing can be clicked; the program exits with 77, the status test
    // harnesses take as skipped.
    if (!pointer.available()) {
        std::printf("skipped: the display has no test extension\n");
        CloseWindow_(window);
        DisposeObject(editor);
        return 77;
    }
    // A click on the text makes the editor take the keys.
    const POINT click = screenshot::on_screen(window, text_left + 2, data.text_top + 4);
    pointer.move(click.x, click.y);
    pointer.click();
    pointer.start();
    // The editor object is read as its Gadget to see whether it holds the activation flag.
    auto* gadget = reinterpret_cast<Gadget*>(editor);
    check(wait_for([&] {
              return pointer.finished() && (gadget->gg_Activation & GACT_ACTIVEGADGET) != 0;
          }),
          "a click makes the editor active");

    post_characters(window, "hello world");
    post_key(window, VK_RETURN);
    post_key(window, VK_RETURN);
    post_characters(window, "third line");
    check(wait_for([&] {
              return line_text(editor, data, 0) == "hello world" &&
                     line_text(editor, data, 2) == "third line";
          }),
          "typed keys reach the text");
    QImage screen = screenshot::settled_grab();
    screen.save(artifacts + QStringLiteral("/editor_typed.png"));
    {
        const screenshot::ClientView view(screen, window);
        // The 11 characters of "hello world" plus 4 pixels of slack.
        const int32_t word_end = text_left + 11 * data.cell_width + 4;
        check(ink_in_row(view, data, 0, text_left, word_end) > 40,
              "\"hello world\" shows on row 0");
        check(ink_in_row(view, data, 0, word_end + 20, text_right - 4) == 0,
              "nothing shows after it");
        check(ink_in_row(view, data, 1, text_left + 4, text_right - 4) == 0, "row 1 is empty");
        check(ink_in_row(view, data, 2, text_left, word_end) > 40, "the third line shows on row 2");
        // Past the lines' ends and below the last line the page is the text's.
        const auto text_coloured = [&](int32_t row, int32_t from_x, int32_t to_x) {
            return colour_in_row(view, data, row, from_x, to_x, text_back) ==
                   (to_x - from_x) * (data.line_height - 2);
        };
        check(text_coloured(0, word_end + 20, text_right - 4) &&
                  text_coloured(3, text_left + 4, text_right - 4),
              "the page past the lines and below them is in the text's colour");
    }

    // A double click on "world".
    const int32_t world_x = text_left + ed::text_width(editor, data, *ed::line(editor, data, 0), 8);
    const POINT word = screenshot::on_screen(window, world_x, data.text_top + data.line_height / 2);
    screenshot::PointerScript twice;
    twice.move(word.x, word.y);
    // Both clicks in one go: steps apart, a busy machine could part them beyond the
    // double click's time.
    twice.click(2);
    twice.start();
    check(wait_for([&] {
              return twice.finished() && (data.flags & ed::kSelection) != 0 &&
                     data.anchor_line == 0 && data.cursor_line == 0;
          }),
          "a double click selects");
    int32_t start = 0;
    int32_t end = 0;
    // The selected columns run from start up to end, so 6 and 11 are exactly "world".
    check(ed::selected_columns(data, 0, &start, &end) && start == 6 && end == 11,
          "the selection is the word under the pointer");
    // Checked on fresh grabs, since the redraw can come after the state change.
    check(wait_for([&] {
              const screenshot::ClientView view(screenshot::grab(), window);
              return colour_in_row(view, data, 0, text_left, text_right, selection_back) > 0;
          }),
          "the selection shows");
    screen = screenshot::settled_grab();
    screen.save(artifacts + QStringLiteral("/editor_selected.png"));
    {
        const screenshot::ClientView view(screen, window);
        // The width of the first 5 columns, "hello".
        const int32_t hello_end =
            text_left + ed::text_width(editor, data, *ed::line(editor, data, 0), 5);
        check(colour_in_row(view, data, 0, world_x + 2, world_x + 4 * data.cell_width,
                            selection_back) > 0,
              "the word is drawn on the selection's colour");
        check(colour_in_row(view, data, 0, text_left, hello_end, selection_back) == 0,
              "the word before it is not");
    }

    // Escape opens the command line on the lowest visible row.
    post_key(window, VK_DOWN);
    post_key(window, VK_DOWN);
    check(wait_for([&] { return data.cursor_line == 2 && (data.flags & ed::kSelection) == 0; }),
          "the arrow keys move the cursor down and end the mouse's selection");
    // The start of row 2 as the text shows it, the caret away from it.
    const int32_t band_end = text_left + 4 * data.cell_width;
    // Grabbed before Escape so that the lowest row's text can be compared with what the command
    // line draws there.
    const QImage text_shown = screenshot::settled_grab();
    const screenshot::ClientView before(text_shown, window);
    post_key(window, VK_ESCAPE);
    // With all 3 lines visible from top_line 0, this gives 0 + 3 - 1 = 2.
    const int32_t lowest = data.top_line + std::min(data.visible_lines, data.line_count) - 1;
    check(wait_for(
              [&] { return (data.flags & ed::kCommandLine) != 0 && data.cursor_line == lowest; }),
          "Escape opens the command line on the lowest visible row");
    check(lowest == 2, "that is row 2, the last line's");
    post_characters(window, "goto_line 0");
    check(wait_for([&] {
              const screenshot::ClientView view(screenshot::grab(), window);
              // More than 20 changed pixels in the band show the command drawn over "third line".
              return std::strcmp(data.work, "goto_line 0") == 0 &&
                     changed_in_row(view, before, data, lowest, text_left, band_end) > 20;
          }),
          "the typed command shows on that row in place of the text");
    screen = screenshot::settled_grab();
    screen.save(artifacts + QStringLiteral("/editor_command_line.png"));
    {
        const screenshot::ClientView view(screen, window);
        check(colour_in_row(view, data, lowest, text_left, text_left + 20, command_back) > 0,
              "on the command line's colour");
        check(changed_in_row(view, before, data, 0, text_left, band_end) == 0,
              "row 0 is as it was");
    }
    post_key(window, VK_RETURN);
    check(wait_for([&] {
              const screenshot::ClientView view(screenshot::grab(), window);
              return (data.flags & ed::kCommandLine) == 0 && data.cursor_line == 0 &&
                     changed_in_row(view, before, data, lowest, text_left, band_end) == 0;
          }),
          "Return runs it: the cursor is on line 0 and the row shows its text again");
    screenshot::settled_grab().save(artifacts + QStringLiteral("/editor_command_run.png"));
    check(line_text(editor, data, 0) == "hello world" && line_text(editor, data, 2) == "third line",
          "the text is unchanged");
    CloseWindow_(window);
    DisposeObject(editor);
    // The exit status is the number of failed checks.
    return screenshot::failures();
}
