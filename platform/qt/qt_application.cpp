// Creates the QGuiApplication that Qt's fonts and painting need when the program has
// not made one itself (tests, tools, libraries used without the viewer, and the viewer
// itself, whose libraries measure fonts while they load).

#include "qt/qt_application.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace {

// QGuiApplication keeps references to argc and argv for its whole life (the list of
// platforms too: it is never freed).
int g_argument_count = 3;
char g_program_name[] = "tarvek";
char g_platform_option[] = "-platform";
std::string* g_platforms = nullptr;
char* g_arguments[] = {g_program_name, g_platform_option, nullptr, nullptr};

std::once_flag g_application_once;

const char* variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The platforms Qt tries, in order: the one QT_QPA_PLATFORM names, else the display's
// (X11 where DISPLAY is set, else Wayland), then offscreen. A display that is named but
// not there (its server gone, DISPLAY set by mistake) leaves the libraries measuring and
// drawing offscreen instead of ending the process while it loads them; a program that
// wants the display finds out from QGuiApplication::platformName().
std::string platforms_to_try()
{
    std::string first;
    if (const char* named = variable("QT_QPA_PLATFORM"))
        first = named;
    else if (variable("DISPLAY") != nullptr)
        first = "xcb";
    else if (variable("WAYLAND_DISPLAY") != nullptr)
        first = "wayland";
    if (first.empty() || first == "offscreen")
        return "offscreen";
    return first + ";offscreen";
}

// What Qt says while the application is made, held back until it is known which
// platform it took.
struct HeldMessage {
    QtMsgType type;
    QString text;
};
std::mutex g_held_lock;
std::vector<HeldMessage>* g_held_messages = nullptr;
QtMessageHandler g_previous_handler = nullptr;

void hold_message(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const std::lock_guard<std::mutex> lock(g_held_lock);
    if (type == QtFatalMsg || g_held_messages == nullptr) {
        g_previous_handler(type, context, text);
        return;
    }
    const bool categorised =
        context.category != nullptr && std::strcmp(context.category, "default") != 0;
    g_held_messages->push_back(HeldMessage{type, categorised ? QString::fromUtf8(context.category) +
                                                                   QStringLiteral(": ") + text
                                                             : text});
}

void create_application()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    g_platforms = new std::string(platforms_to_try());
    g_arguments[2] = g_platforms->data();
    // Qt switches the C locale to the user's; the libraries read and write numbers
    // in the "C" locale, so the process's locale is put back as it was.
    const char* current = std::setlocale(LC_ALL, nullptr);
    const std::string saved_locale = current != nullptr ? current : "C";
    std::vector<HeldMessage> held;
    {
        const std::lock_guard<std::mutex> lock(g_held_lock);
        g_held_messages = &held;
        g_previous_handler = qInstallMessageHandler(hold_message);
    }
    // Lives as long as the process: Qt's own globals may be gone before any library
    // destructor could delete it.
    new QGuiApplication(g_argument_count, g_arguments);
    {
        const std::lock_guard<std::mutex> lock(g_held_lock);
        qInstallMessageHandler(g_previous_handler);
        g_held_messages = nullptr;
    }
    std::setlocale(LC_ALL, saved_locale.c_str());
    // Where Qt left the platform asked for, what it said while it started belongs to the
    // platform it left or to the stand-in: the program says in its own words what is wrong.
    const bool fell_back = *g_platforms != "offscreen" &&
                           QGuiApplication::platformName() == QStringLiteral("offscreen");
    if (fell_back)
        return;
    for (const HeldMessage& message : held)
        g_previous_handler(message.type, QMessageLogContext(), message.text);
}

}

bool ensure_gui_application() noexcept
{
    try {
        std::call_once(g_application_once, create_application);
    } catch (...) {
        return false;
    }
    QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && application->inherits("QGuiApplication");
}

}
