/*
 * Answers Win32 message boxes in one of two ways: on the Qt application thread with a real display
 * as a modal QMessageBox, and elsewhere by printing the caption and text to standard error and
 * returning the default button. One table gives each MB_ type its buttons and their IDs. The
 * dialog builder, the answer mapping and the headless default all read that table, so both ways
 * agree on which answers a type can give. The exported entry points catch every exception and fall
 * back to the default button's answer.
 */
#include "user/message_box_dialog.h"

#include "qt/qt_pump.h"
#include "platform/qt.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <cstdio>

namespace platform {
namespace {

// An answer of 0 marks an unused slot, and every loop over a row stops at the first one.
struct Button {
    int answer;
    QMessageBox::StandardButton qt;
};

// Rows follow the MB_TYPEMASK values MB_OK through MB_RETRYCANCEL, with the buttons in display
// order.
constexpr Button kButtons[][3] = {
    {{IDOK, QMessageBox::Ok}, {0, QMessageBox::NoButton}, {0, QMessageBox::NoButton}},
    {{IDOK, QMessageBox::Ok}, {IDCANCEL, QMessageBox::Cancel}, {0, QMessageBox::NoButton}},
    {{IDABORT, QMessageBox::Abort}, {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore}},
    {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}, {IDCANCEL, QMessageBox::Cancel}},
    {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}, {0, QMessageBox::NoButton}},
    {{IDRETRY, QMessageBox::Retry}, {IDCANCEL, QMessageBox::Cancel}, {0, QMessageBox::NoButton}},
};

// The buttons of the type, in order; an unknown type has OK alone.
const Button* buttons_of(UINT type)
{
    const UINT kind = type & MB_TYPEMASK;
    // The row count comes from the table, so type values 6 and up take row 0.
    return kind < sizeof kButtons / sizeof kButtons[0] ? kButtons[kind] : kButtons[0];
}

// A null caption prints as Error and a null text as nothing.
int headless_message_box(const char* text, const char* caption, UINT type)
{
    // No display here: tell standard error and answer the default button.
    std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "Error",
                 text != nullptr ? text : "");
    std::fflush(stderr);
    return default_message_box_button(type);
}

// Parents the dialog to the top-level window of the owner's widget, or failing that of the active
// window; with neither, the dialog has no parent. exec() blocks in a nested event loop until the
// dialog closes.
int dialog_message_box(HWND owner, const QString& text, const QString& caption, UINT type)
{
    QWidget* parent = owner != nullptr ? WidgetOf(owner) : nullptr;
    if (parent == nullptr)
        parent = QApplication::activeWindow();
    const std::unique_ptr<QMessageBox> box =
        make_message_box(parent != nullptr ? parent->window() : nullptr, text, caption, type);
    box->exec();
    return message_box_answer(*box, type);
}

}

int default_message_box_button(UINT type)
{
    const Button* buttons = buttons_of(type);
    // A default beyond the last button is the last one.
    UINT choice = std::min((type & MB_DEFMASK) >> 8, 2u);
    while (choice > 0 && buttons[choice].answer == 0)
        --choice;
    return buttons[choice].answer;
}

bool message_boxes_are_dialogs()
{
    // Needs a widgets QApplication, not just a QGuiApplication, because QMessageBox is a widget.
    if (!user::is_qt_thread() ||
        qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    const QString name = QGuiApplication::platformName();
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

std::unique_ptr<QMessageBox> make_message_box(QWidget* parent, const QString& text,
                                              const QString& caption, UINT type)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Icon bits other than these four show no icon.
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        icon = QMessageBox::Critical;
        break;
    case MB_ICONQUESTION:
        icon = QMessageBox::Question;
        break;
    case MB_ICONWARNING:
        icon = QMessageBox::Warning;
        break;
    case MB_ICONINFORMATION:
        icon = QMessageBox::Information;
        break;
    default:
        break;
    }
    auto box = std::make_unique<QMessageBox>(icon, caption, text, QMessageBox::NoButton, parent);
    const Button* buttons = buttons_of(type);
    const int default_answer = default_message_box_button(type);
    // Stays null for a type that has no Cancel button and is not MB_OK, for example MB_YESNO.
    QAbstractButton* escape = nullptr;
    for (int i = 0; i < 3 && buttons[i].answer != 0; ++i) {
        QPushButton* button = box->addButton(buttons[i].qt);
        if (buttons[i].answer == default_answer)
            box->setDefaultButton(button);
        // Escape answers Cancel, or OK when that is the only button.
        if (buttons[i].answer == IDCANCEL || (type & MB_TYPEMASK) == MB_OK)
            escape = button;
    }
    box->setEscapeButton(escape);
    return box;
}

int message_box_answer(const QMessageBox& box, UINT type)
{
    QAbstractButton* clicked = box.clickedButton();
    const QMessageBox::StandardButton which =
        clicked != nullptr ? box.standardButton(clicked) : QMessageBox::NoButton;
    const Button* buttons = buttons_of(type);
    for (int i = 0; i < 3 && buttons[i].answer != 0; ++i) {
        if (buttons[i].qt == which)
            return buttons[i].answer;
    }
    // Closed without a button (the window manager's close): as Escape would.
    for (int i = 0; i < 3 && buttons[i].answer != 0; ++i) {
        if (buttons[i].answer == IDCANCEL)
            return IDCANCEL;
    }
    // With no Cancel button, for example MB_YESNO closed by the window manager, the answer is the
    // default button's.
    return default_message_box_button(type);
}

}

extern "C" {

PLATFORM_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) noexcept
{
    try {
        // Any exception from Qt falls through to printing the original strings on standard error.
        if (platform::message_boxes_are_dialogs())
            return platform::dialog_message_box(
                owner, QString::fromUtf8(text != nullptr ? text : ""),
                caption != nullptr ? QString::fromUtf8(caption) : QStringLiteral("Error"), type);
    } catch (...) {
        // Told on standard error instead.
    }
    return platform::headless_message_box(text, caption, type);
}

PLATFORM_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) noexcept
{
    try {
        // A null text becomes empty and a null caption becomes Error, as in MessageBoxA.
        const QString text_string = text != nullptr ? QString::fromUtf16(text) : QString();
        const QString caption_string =
            caption != nullptr ? QString::fromUtf16(caption) : QStringLiteral("Error");
        if (platform::message_boxes_are_dialogs())
            return platform::dialog_message_box(owner, text_string, caption_string, type);
        return platform::headless_message_box(text_string.toUtf8().constData(),
                                              caption_string.toUtf8().constData(), type);
    } catch (...) {
        // A failure here answers the default button without printing anything.
        return platform::default_message_box_button(type);
    }
}

PLATFORM_API BOOL platform_message_boxes_are_dialogs(void) noexcept
{
    try {
        // An exception while testing counts as no dialogs.
        return platform::message_boxes_are_dialogs() ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

PLATFORM_API BOOL platform_on_qt_thread(void) noexcept
{
    return platform::user::is_qt_thread() ? TRUE : FALSE;
}
}
