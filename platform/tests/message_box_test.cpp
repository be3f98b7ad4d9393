// Message boxes: the dialog shown on a display, and the answer without one.

#include "user/message_box_dialog.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <clocale>
#include <vector>

namespace {

using Standard = QMessageBox::StandardButton;

// Each row pairs an MB_ type word with the dialog's buttons in order, the answer each button gives
// (same index), the default and Escape buttons, and the icon.
TEST(MessageBoxDialog, ButtonsDefaultIconAndAnswersFollowTheType)
{
    struct Row {
        UINT type;
        std::vector<Standard> buttons;
        std::vector<int> answers;
        Standard default_button;
        Standard escape;
        QMessageBox::Icon icon;
    };
    const Row rows[] = {
        {MB_OK, {QMessageBox::Ok}, {IDOK}, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::NoIcon},
        {MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONWARNING,
         {QMessageBox::Ok, QMessageBox::Cancel},
         {IDOK, IDCANCEL},
         QMessageBox::Cancel,
         QMessageBox::Cancel,
         QMessageBox::Warning},
        {MB_YESNOCANCEL | MB_ICONQUESTION,
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
         {IDYES, IDNO, IDCANCEL},
         QMessageBox::Yes,
         QMessageBox::Cancel,
         QMessageBox::Question},
        // A default beyond the last button is the last one; no Cancel, no Escape.
        {MB_YESNO | MB_DEFBUTTON3 | MB_ICONERROR,
         {QMessageBox::Yes, QMessageBox::No},
         {IDYES, IDNO},
         QMessageBox::No,
         QMessageBox::NoButton,
         QMessageBox::Critical},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2 | MB_ICONINFORMATION,
         {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore},
         {IDABORT, IDRETRY, IDIGNORE},
         QMessageBox::Retry,
         QMessageBox::NoButton,
         QMessageBox::Information},
    };
    // Each row is checked three ways: how the built dialog looks, what each click answers, and
    // what a close without a click answers.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        const auto box = platform::make_message_box(nullptr, QStringLiteral("Gr\u00f6\u00dfe?"),
                                                    QStringLiteral("Caption"), row.type);
        EXPECT_EQ(box->text(), QStringLiteral("Gr\u00f6\u00dfe?"));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Caption"));
        EXPECT_EQ(box->icon(), row.icon);
        // An ASSERT, so that a row whose button count is wrong stops before the click loop below
        // asks for buttons the dialog lacks.
        ASSERT_EQ(box->buttons().size(), static_cast<qsizetype>(row.buttons.size()));
        // button() gives the dialog's widget for a standard button, so the default must be that
        // very widget.
        EXPECT_EQ(box->defaultButton(), box->button(row.default_button));
        // Rows without an Escape button (NoButton) expect escapeButton to be null.
        EXPECT_EQ(box->escapeButton(),
                  row.escape == QMessageBox::NoButton ? nullptr : box->button(row.escape));
        // The expected answer is taken by position: for MB_OKCANCEL | MB_DEFBUTTON2 the default
        // Cancel is at index 1 of buttons, so answers[1], IDCANCEL.
        EXPECT_EQ(platform::default_message_box_button(row.type),
                  row.answers[static_cast<size_t>(
                      std::find(row.buttons.begin(), row.buttons.end(), row.default_button) -
                      row.buttons.begin())]);
        for (size_t i = 0; i < row.buttons.size(); ++i) {
            // A fresh dialog for each click, so a button clicked before cannot carry into this
            // answer.
            const auto answered = platform::make_message_box(nullptr, {}, {}, row.type);
            ASSERT_NE(answered->button(row.buttons[i]), nullptr);
            answered->button(row.buttons[i])->click();
            EXPECT_EQ(platform::message_box_answer(*answered, row.type), row.answers[i]);
        }
        // Closed by the window manager without a button: Cancel where there is one.
        const auto closed = platform::make_message_box(nullptr, {}, {}, row.type);
        // Whether a Cancel answer exists decides the expected answer of a dialog closed without a
        // click.
        const bool has_cancel =
            std::find(row.answers.begin(), row.answers.end(), IDCANCEL) != row.answers.end();
        EXPECT_EQ(platform::message_box_answer(*closed, row.type),
                  has_cancel ? IDCANCEL : platform::default_message_box_button(row.type));
    }
}

TEST(MessageBoxDialog, OffscreenAMessageBoxTellsStandardErrorInstead)
{
    // Nobody could answer a dialog here: it must never block.
    EXPECT_FALSE(platform::message_boxes_are_dialogs());
    // Standard error is captured so that the line written in place of the dialog can be compared.
    testing::internal::CaptureStderr();
    // MB_DEFBUTTON2 over Yes/No makes No the default, which is what the call must answer when no
    // dialog is shown.
    EXPECT_EQ(MessageBoxW(nullptr, u"Gr\u00f6\u00dfe", u"Caption", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: Gr\xc3\xb6\xc3\x9f"
                                                      "e\n");
}

}

int main(int argc, char** argv)
{
    // The QApplication must exist before any test builds a widget.
    QApplication application(argc, argv);
    // QApplication sets the C library locale from the environment; this puts it back to "C" so
    // results do not follow the machine's locale.
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
