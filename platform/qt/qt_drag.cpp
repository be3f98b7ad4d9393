// Drag and drop through Qt: QDrag for this program's drags, Qt's drag events for its
// registered windows.

#include "qt/qt_drag.h"

#include "qt/qt_drag_data.h"
#include "qt/qt_pump.h"
#include "user/ole_drag.h"
#include "user/ole_drag_image.h"
#include "platform/qt.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <map>
#include <memory>

namespace platform::user {
namespace {

DWORD effects_of(Qt::DropActions actions)
{
    DWORD effects = DROPEFFECT_NONE;
    if ((actions & Qt::CopyAction) != 0)
        effects |= DROPEFFECT_COPY;
    if ((actions & Qt::MoveAction) != 0)
        effects |= DROPEFFECT_MOVE;
    if ((actions & Qt::LinkAction) != 0)
        effects |= DROPEFFECT_LINK;
    return effects;
}

Qt::DropActions actions_of(DWORD effects)
{
    Qt::DropActions actions;
    if ((effects & DROPEFFECT_COPY) != 0)
        actions |= Qt::CopyAction;
    if ((effects & DROPEFFECT_MOVE) != 0)
        actions |= Qt::MoveAction;
    if ((effects & DROPEFFECT_LINK) != 0)
        actions |= Qt::LinkAction;
    return actions;
}

// The one action of an effect, the strongest first.
Qt::DropAction action_of(DWORD effect)
{
    if ((effect & DROPEFFECT_MOVE) != 0)
        return Qt::MoveAction;
    if ((effect & DROPEFFECT_COPY) != 0)
        return Qt::CopyAction;
    if ((effect & DROPEFFECT_LINK) != 0)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

DWORD keys_of(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    DWORD keys = 0;
    if ((buttons & Qt::LeftButton) != 0)
        keys |= MK_LBUTTON;
    if ((buttons & Qt::RightButton) != 0)
        keys |= MK_RBUTTON;
    if ((buttons & Qt::MiddleButton) != 0)
        keys |= MK_MBUTTON;
    if ((modifiers & Qt::ShiftModifier) != 0)
        keys |= MK_SHIFT;
    if ((modifiers & Qt::ControlModifier) != 0)
        keys |= MK_CONTROL;
    if ((modifiers & Qt::AltModifier) != 0)
        keys |= MK_ALT;
    return keys;
}

// The data object of this program's drag while QDrag runs it: drop targets of this
// program get it itself, not a copy through MIME data.
ComRef<IDataObject>& running_drag()
{
    static auto* data = new ComRef<IDataObject>;
    return *data;
}

// A drag over one registered window.
struct Visit {
    ComRef<IDataObject> data;
    std::unique_ptr<TargetTracker> targets;
};

std::map<HWND, Visit>& visits()
{
    static auto* map = new std::map<HWND, Visit>;
    return *map;
}

// Asks the source whether the drag goes on as the pointer moves and keys change, and
// stops Qt's drag when it says so.
class ContinueFilter final : public QObject {
public:
    explicit ContinueFilter(IDropSource* source) : m_source(source) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseMove && type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return QObject::eventFilter(watched, event);
        const bool escape =
            type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        const DWORD keys =
            keys_of(QGuiApplication::mouseButtons(), QGuiApplication::queryKeyboardModifiers());
        // A drop happens where Qt sees the release; only a cancel can be forced here.
        if (m_source->QueryContinueDrag(escape ? TRUE : FALSE, keys) == DRAGDROP_S_CANCEL)
            QDrag::cancel();
        return QObject::eventFilter(watched, event);
    }

private:
    IDropSource* m_source;
};

// The object that QDrag names as the drag's source: the widget of the window with the
// capture (where the pressed button is), else of the focus window, else the application.
QObject* drag_origin()
{
    for (HWND window : {GetCapture(), GetFocus()}) {
        if (QWidget* widget = WidgetOf(window); widget != nullptr)
            return widget;
    }
    return QCoreApplication::instance();
}

}

bool qt_drag_available()
{
    if (!is_qt_thread() || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    const QString name = QGuiApplication::platformName();
    if (name == QLatin1String("offscreen") || name == QLatin1String("minimal"))
        return false;
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}

HRESULT qt_drag(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect)
{
    *effect = DROPEFFECT_NONE;
    const Qt::DropActions actions = actions_of(allowed);
    if (actions == Qt::IgnoreAction)
        return DRAGDROP_S_CANCEL;
    auto* drag = new QDrag(drag_origin());
    drag->setMimeData(mime_data_of(data).release());
    if (const std::optional<DragImage> image = drag_image_of(data); image.has_value()) {
        drag->setPixmap(QPixmap::fromImage(image->image));
        drag->setHotSpot(QPoint(image->hot_spot.x, image->hot_spot.y));
    }
    QObject::connect(drag, &QDrag::actionChanged, drag,
                     [source](Qt::DropAction action) { source->GiveFeedback(effects_of(action)); });
    ContinueFilter filter(source);
    QCoreApplication::instance()->installEventFilter(&filter);
    running_drag() = ComRef<IDataObject>::share(data);
    const Qt::DropAction done =
        drag->exec(actions, action_of(default_effect(drag_key_state(), allowed)));
    running_drag() = ComRef<IDataObject>();
    QCoreApplication::instance()->removeEventFilter(&filter);
    // Qt deletes the drag itself: the window system's drag may still hand its data to
    // the target after exec returned.
    *effect = effects_of(done) & allowed;
    return *effect != DROPEFFECT_NONE ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
}

void drop_event(HWND window, QWidget& widget, QDropEvent& event, DropStep step) noexcept
{
    try {
        const QPoint global = widget.mapToGlobal(event.position().toPoint());
        const POINT point{global.x(), global.y()};
        const DWORD keys = keys_of(event.buttons(), event.modifiers());
        if (step == DropStep::Enter) {
            Visit visit;
            // A drag of this program brings its own data object.
            visit.data = event.source() != nullptr && running_drag()
                             ? running_drag()
                             : data_object_of(*event.mimeData());
            visit.targets = std::make_unique<TargetTracker>(visit.data.get(),
                                                            effects_of(event.possibleActions()));
            visits()[window] = std::move(visit);
        }
        const auto found = visits().find(window);
        if (found == visits().end()) {
            event.ignore();
            return;
        }
        DWORD effect = DROPEFFECT_NONE;
        if (step == DropStep::Drop) {
            const Visit visit = std::move(found->second);
            visits().erase(found);
            visit.targets->drop(point, keys, &effect);
        } else {
            found->second.targets->move(window, point, keys);
            effect = found->second.targets->effect();
        }
        if (effect == DROPEFFECT_NONE) {
            event.ignore();
            return;
        }
        // The action the source proposed, when the target's effect includes it.
        const bool proposed = (effects_of(event.proposedAction()) & effect) != 0;
        event.setDropAction(proposed ? event.proposedAction() : action_of(effect));
        event.accept();
    } catch (...) {
        // Out of memory, or a target that threw: this window takes no part in the drag.
        visits().erase(window);
        event.ignore();
    }
}

void drop_left(HWND window) noexcept
{
    try {
        // The tracker leaves its target as it goes.
        visits().erase(window);
    } catch (...) {
        // DragLeave threw: the visit is over all the same.
    }
}

}
