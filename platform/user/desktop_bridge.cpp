// What the desktop adds to the windows' Qt widgets: a widget that shows takes its
// window's icon, and the widget of a window that takes files takes Qt's drops of local
// files and hands them to the window as WM_DROPFILES.

#include "qt/qt_pump.h"
#include "user/desktop_internal.h"
#include "user/user_state.h"
#include "platform/qt.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace platform::user {
namespace {

// The window whose own widget this is (not a widget it hosts), or NULL.
HWND window_of_widget(const QObject* object)
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    if (widget == nullptr)
        return nullptr;
    const HWND window = platform::WindowOf(widget);
    if (window == nullptr || platform::WindowOf(widget->parentWidget()) == window)
        return nullptr;
    return window;
}

std::vector<std::string> local_files(const QMimeData* data)
{
    std::vector<std::string> names;
    if (data == nullptr)
        return names;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            names.push_back(url.toLocalFile().toStdString());
    }
    return names;
}

void prepare(QWidget* widget, HWND window)
{
    widget->setAcceptDrops(takes_qt_drops(window));
    if (widget->isWindow())
        apply_window_icon(window);
}

class WidgetWatcher final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (const HWND window = window_of_widget(object); window != nullptr)
                prepare(static_cast<QWidget*>(object), window);
            return false;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            const HWND window = window_of_widget(object);
            auto* drag = static_cast<QDropEvent*>(event);
            // A drop target's widget handles its drags itself.
            if (window == nullptr || !accepts_files(window) ||
                local_files(drag->mimeData()).empty())
                return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            const HWND window = window_of_widget(object);
            auto* drop = static_cast<QDropEvent*>(event);
            if (window == nullptr || !accepts_files(window))
                return false;
            const std::vector<std::string> names = local_files(drop->mimeData());
            if (names.empty())
                return false;
            // The widget's coordinates are the window's; the client area lies inside.
            const QPoint at = drop->position().toPoint();
            POINT client{at.x(), at.y()};
            {
                const UserLock lock(user_mutex());
                if (const Window* record = window_of(window); record != nullptr) {
                    client.x -= record->client.left;
                    client.y -= record->client.top;
                }
            }
            if (post_dropped_files(window, client, names))
                drop->acceptProposedAction();
            return true;
        }
        default:
            return false;
        }
    }
};

}

void watch_window_widgets()
{
    static bool watching = false;
    if (watching || !is_qt_thread())
        return;
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr)
        return;
    watching = true;
    application->installEventFilter(new WidgetWatcher(application));
}

void prepare_window_widget(HWND window)
{
    if (!is_qt_thread() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (window_of_widget(widget) == window)
            prepare(widget, window);
    }
}

}
