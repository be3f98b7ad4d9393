// Accessible objects of windows served to Qt's accessibility, and win events turned into
// Qt's accessibility events (qt/qt_accessibility.h).
//
// Each object is served by one ComAccessible: the window's object by the one that the
// interface factory makes for the window's widget (Qt keeps it with the widget and
// deletes it with the widget), every object below it by one registered with Qt and kept
// in the window's interface by the identity of the object, so that an object keeps its
// interface, and its place in Qt's and AT-SPI's trees, however often it is handed out.
// Those go with the window's interface, or earlier when their object is gone.

#include "qt/qt_accessibility.h"

#include "platform/accessibility.h"
#include "platform/sync.h"
#include "platform/user_desktop.h"
#include "platform/user_windows.h"
#include "qt/qt_backing.h"
#include "qt/qt_pump.h"
#include "user/com_object.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <map>
#include <new>
#include <utility>

namespace platform::user {
namespace {

VARIANT child_variant(LONG child)
{
    VARIANT value;
    value.vt = VT_I4;
    value.lVal = child;
    return value;
}

// The object's identity: its IUnknown, which every interface of it answers alike. Not
// counted: the caller holds a reference to the object.
const IUnknown* identity_of(IUnknown* object)
{
    IUnknown* unknown = nullptr;
    if (object == nullptr ||
        FAILED(object->QueryInterface(IUnknown::IID, reinterpret_cast<void**>(&unknown))))
        return object;
    unknown->Release();
    return unknown;
}

// A variant the holder clears when it goes.
struct HeldVariant {
    VARIANT value;
    HeldVariant() = default;
    HeldVariant(const HeldVariant&) = delete;
    HeldVariant& operator=(const HeldVariant&) = delete;
    ~HeldVariant() { VariantClear(&value); }
};

QString text_of(BSTR text)
{
    QString result = QString::fromUtf16(text, static_cast<qsizetype>(SysStringLen(text)));
    SysFreeString(text);
    return result;
}

// Qt's roles up to 0x40 are the platform's role numbers.
QAccessible::Role role_of(LONG role)
{
    return role > 0 && role <= 0x40 ? static_cast<QAccessible::Role>(role) : QAccessible::NoRole;
}

QAccessible::State state_of(LONG bits)
{
    QAccessible::State state;
    state.disabled = (bits & STATE_SYSTEM_UNAVAILABLE) != 0;
    state.selected = (bits & STATE_SYSTEM_SELECTED) != 0;
    state.focused = (bits & STATE_SYSTEM_FOCUSED) != 0;
    state.pressed = (bits & STATE_SYSTEM_PRESSED) != 0;
    state.checked = (bits & STATE_SYSTEM_CHECKED) != 0;
    state.readOnly = (bits & STATE_SYSTEM_READONLY) != 0;
    state.hotTracked = (bits & STATE_SYSTEM_HOTTRACKED) != 0;
    state.expanded = (bits & STATE_SYSTEM_EXPANDED) != 0;
    state.collapsed = (bits & STATE_SYSTEM_COLLAPSED) != 0;
    state.expandable = state.expanded || state.collapsed;
    state.invisible = (bits & STATE_SYSTEM_INVISIBLE) != 0;
    state.focusable = (bits & (STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE)) != 0;
    state.selectable = (bits & STATE_SYSTEM_SELECTABLE) != 0;
    state.multiSelectable = (bits & STATE_SYSTEM_MULTISELECTABLE) != 0;
    return state;
}

// While set the factory answers nothing (see accessibility_widget_made).
bool g_factory_quiet = false;

class ComAccessible final : public QAccessibleInterface {
public:
    // The window's object, served for its widget.
    ComAccessible(QWidget* widget, ComRef<IAccessible> object)
        : m_widget(widget), m_root(this), m_object(std::move(object)),
          m_identity(identity_of(m_object.get()))
    {
    }
    // An object below it, or (child above 0) a child without an object of its own.
    ComAccessible(ComAccessible* root, ComRef<IAccessible> object, LONG child)
        : m_root(root), m_object(std::move(object)), m_identity(identity_of(m_object.get())),
          m_child(child)
    {
    }
    ComAccessible(const ComAccessible&) = delete;
    ComAccessible& operator=(const ComAccessible&) = delete;

    ~ComAccessible() override
    {
        // While the application ends Qt deletes every interface it still has itself.
        if (m_root != this || QCoreApplication::instance() == nullptr)
            return;
        for (const auto& [key, id] : std::exchange(m_below, {}))
            QAccessible::deleteAccessibleInterface(id);
    }

    bool isValid() const override
    {
        if (m_root->m_widget.isNull())
            return false;
        if (m_root == this)
            return true;
        HeldVariant state;
        return SUCCEEDED(m_object->get_accState(self(), &state.value));
    }
    QObject* object() const override { return m_root == this ? m_widget.data() : nullptr; }
    QWindow* window() const override
    {
        QWidget* widget = m_root->m_widget.data();
        return widget != nullptr ? widget->window()->windowHandle() : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        HeldVariant focus;
        if (FAILED(m_object->get_accFocus(&focus.value)))
            return nullptr;
        QAccessibleInterface* found = interface_of(focus.value);
        return found != this ? found : nullptr;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        HeldVariant hit;
        if (m_child != CHILDID_SELF || FAILED(m_object->accHitTest(x, y, &hit.value)))
            return nullptr;
        QAccessibleInterface* found = interface_of(hit.value);
        // A hit test may find an object further down: Qt asks for the child of this one
        // that holds it.
        for (int depth = 0; found != nullptr && found != this && depth < kDeepest; ++depth) {
            QAccessibleInterface* above = found->parent();
            if (above == this)
                return found;
            found = above;
        }
        return nullptr;
    }

    QAccessibleInterface* parent() const override
    {
        if (m_root == this) {
            QObject* above = m_widget.isNull() ? nullptr : m_widget->parentWidget();
            return QAccessible::queryAccessibleInterface(above != nullptr ? above : qApp);
        }
        if (m_child != CHILDID_SELF)
            return m_root->below(m_object, CHILDID_SELF);
        IDispatch* above = nullptr;
        if (FAILED(m_object->get_accParent(&above)) || above == nullptr)
            return nullptr;
        HeldVariant value;
        value.value.vt = VT_DISPATCH;
        value.value.pdispVal = above;
        return interface_of(value.value);
    }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || m_child != CHILDID_SELF)
            return nullptr;
        IEnumVARIANT* children = nullptr;
        if (FAILED(
                m_object->QueryInterface(IEnumVARIANT::IID, reinterpret_cast<void**>(&children))))
            return nullptr;
        const ComRef<IEnumVARIANT> held = ComRef<IEnumVARIANT>::adopt(children);
        held->Reset();
        if (index > 0 && held->Skip(static_cast<ULONG>(index)) != S_OK)
            return nullptr;
        HeldVariant value;
        ULONG fetched = 0;
        if (FAILED(held->Next(1, &value.value, &fetched)) || fetched != 1)
            return nullptr;
        return interface_of(value.value);
    }

    int childCount() const override
    {
        LONG count = 0;
        if (m_child != CHILDID_SELF || FAILED(m_object->get_accChildCount(&count)) || count < 0)
            return 0;
        return static_cast<int>(count);
    }

    int indexOfChild(const QAccessibleInterface* wanted) const override
    {
        const int count = childCount();
        for (int i = 0; i < count; ++i) {
            if (child(i) == wanted)
                return i;
        }
        return -1;
    }

    QString text(QAccessible::Text kind) const override
    {
        BSTR text = nullptr;
        HRESULT result = E_NOTIMPL;
        switch (kind) {
        case QAccessible::Name:
            result = m_object->get_accName(self(), &text);
            break;
        case QAccessible::Description:
            result = m_object->get_accDescription(self(), &text);
            break;
        case QAccessible::Value:
            result = m_object->get_accValue(self(), &text);
            break;
        case QAccessible::Help:
            result = m_object->get_accHelp(self(), &text);
            break;
        default:
            break;
        }
        if (FAILED(result)) {
            SysFreeString(text);
            return {};
        }
        return text_of(text);
    }

    void setText(QAccessible::Text kind, const QString& text) override
    {
        if (kind != QAccessible::Name)
            return;
        const BSTR name = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()),
                                            static_cast<UINT>(text.size()));
        if (name == nullptr)
            return;
        m_object->put_accName(self(), name);
        SysFreeString(name);
    }

    QRect rect() const override
    {
        LONG left = 0;
        LONG top = 0;
        LONG width = 0;
        LONG height = 0;
        if (FAILED(m_object->accLocation(&left, &top, &width, &height, self())))
            return {};
        return QRect(left, top, width, height);
    }

    QAccessible::Role role() const override
    {
        HeldVariant role;
        if (FAILED(m_object->get_accRole(self(), &role.value)) || role.value.vt != VT_I4)
            return QAccessible::NoRole;
        return role_of(role.value.lVal);
    }

    QAccessible::State state() const override
    {
        HeldVariant state;
        QAccessible::State answer;
        if (FAILED(m_object->get_accState(self(), &state.value)) || state.value.vt != VT_I4) {
            answer.invalid = true;
            return answer;
        }
        return state_of(state.value.lVal);
    }

    // The interface of what this object's IAccessible handed out (the variant stays the
    // caller's): an object (VT_DISPATCH), or a child of this object by its number (VT_I4;
    // 0 is this one). nullptr for anything else.
    QAccessibleInterface* interface_of(const VARIANT& value) const
    {
        if (value.vt == VT_I4)
            return value.lVal == CHILDID_SELF ? const_cast<ComAccessible*>(this)
                                              : m_root->below(m_object, value.lVal);
        if (value.vt != VT_DISPATCH || value.pdispVal == nullptr)
            return nullptr;
        IAccessible* object = nullptr;
        if (FAILED(value.pdispVal->QueryInterface(IAccessible::IID,
                                                  reinterpret_cast<void**>(&object))))
            return nullptr;
        return m_root->below(ComRef<IAccessible>::adopt(object), CHILDID_SELF);
    }

private:
    // How far up childAt looks for the child that holds what a hit test found.
    static constexpr int kDeepest = 64;

    VARIANT self() const { return child_variant(m_child); }

    // The interface of an object below the window's (root only), made and registered the
    // first time: the window's own object is the window's interface.
    QAccessibleInterface* below(const ComRef<IAccessible>& object, LONG child)
    {
        const IUnknown* identity = identity_of(object.get());
        if (identity == m_identity && child == CHILDID_SELF)
            return this;
        const std::pair<const IUnknown*, LONG> key{identity, child};
        if (const auto found = m_below.find(key); found != m_below.end()) {
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(found->second))
                return known;
            m_below.erase(found);
        }
        forget_gone();
        auto* made = new ComAccessible(this, object, child);
        m_below.emplace(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    // Gives up the interfaces whose objects are gone, whenever their number has doubled
    // since the last look: a window whose objects come and go keeps no more than twice
    // the ones that live.
    void forget_gone()
    {
        if (m_below.size() < m_forget_at)
            return;
        for (auto it = m_below.begin(); it != m_below.end();) {
            QAccessibleInterface* known = QAccessible::accessibleInterface(it->second);
            if (known != nullptr && known->isValid()) {
                ++it;
                continue;
            }
            if (known != nullptr)
                QAccessible::deleteAccessibleInterface(it->second);
            it = m_below.erase(it);
        }
        m_forget_at = std::max<size_t>(kFirstForget, m_below.size() * 2);
    }

    static constexpr size_t kFirstForget = 64;

    QPointer<QWidget> m_widget; // the window's interface only
    ComAccessible* m_root;
    ComRef<IAccessible> m_object;
    const IUnknown* m_identity;
    LONG m_child = CHILDID_SELF;
    // The window's interface only.
    std::map<std::pair<const IUnknown*, LONG>, QAccessible::Id> m_below;
    size_t m_forget_at = kFirstForget;

    friend QAccessibleInterface* child_interface(ComAccessible* root, LONG child);
};

// The interface of a child of the window's object by its number.
QAccessibleInterface* child_interface(ComAccessible* root, LONG child)
{
    return root->below(root->m_object, child);
}

QAccessibleInterface* window_interface_factory(const QString& key, QObject* object)
{
    // Asked once per class of the widget's chain: the window's widget is a plain QWidget.
    if (g_factory_quiet || key != QLatin1String("QWidget"))
        return nullptr;
    const HWND window = window_of_backing(object);
    if (window == nullptr || !IsWindow(window) ||
        GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId())
        return nullptr;
    IAccessible* served = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                          IAccessible::IID, reinterpret_cast<void**>(&served))))
        return nullptr;
    return new (std::nothrow)
        ComAccessible(static_cast<QWidget*>(object), ComRef<IAccessible>::adopt(served));
}

void announce(DWORD event, QAccessibleInterface* target)
{
    switch (event) {
    case EVENT_OBJECT_FOCUS: {
        // The focus of a window's object is that of the child it names.
        QAccessibleInterface* focused = target->focusChild();
        QAccessibleEvent focus(focused != nullptr ? focused : target, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
        return;
    }
    case EVENT_OBJECT_SELECTION: {
        QAccessibleEvent selection(target, QAccessible::Selection);
        QAccessible::updateAccessibility(&selection);
        return;
    }
    case EVENT_OBJECT_NAMECHANGE: {
        QAccessibleEvent name(target, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&name);
        return;
    }
    case EVENT_OBJECT_STATECHANGE: {
        // The event does not say which states changed: the ones a window's objects
        // change.
        QAccessible::State changed;
        changed.checked = changed.expanded = changed.collapsed = changed.selected = true;
        QAccessibleStateChangeEvent state(target, changed);
        QAccessible::updateAccessibility(&state);
        return;
    }
    default:
        return;
    }
}

}

void accessibility_widget_made(QWidget* widget) noexcept
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(window_interface_factory);
        installed = true;
    }
    if (!QAccessible::isActive())
        return;
    try {
        g_factory_quiet = true;
        QAccessibleInterface* early = QAccessible::queryAccessibleInterface(widget);
        g_factory_quiet = false;
        if (early != nullptr)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(early));
    } catch (...) {
        g_factory_quiet = false;
    }
}

}

extern "C" {

PLATFORM_API void NotifyWinEvent(DWORD event, HWND window, LONG object, LONG child) noexcept
{
    using namespace platform::user;
    // Without a listener nothing is asked of the window.
    if (object != OBJID_CLIENT || !is_qt_thread() || !QAccessible::isActive())
        return;
    try {
        QWidget* widget = existing_backing(window);
        if (widget == nullptr)
            return;
        auto* root = dynamic_cast<ComAccessible*>(QAccessible::queryAccessibleInterface(widget));
        if (root == nullptr)
            return;
        QAccessibleInterface* target = child == CHILDID_SELF ? root : child_interface(root, child);
        if (target != nullptr)
            announce(event, target);
    } catch (...) {
        // The clients miss this change.
    }
}
}
