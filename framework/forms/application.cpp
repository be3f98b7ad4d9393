// TApplication, TScreen and the unit that makes Application, Screen and Mouse.

#include "framework/forms.h"
#include "forms/guarded_call.h"
#include "framework/sysutils.h"
#include "platform/system_metrics.h"
#include "platform/user.h"
#include "platform/user_input.h"

#include <QtCore/QEventLoop>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyleFactory>

#include <algorithm>
#include <cstdio>

namespace fw {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;
TMouse* Mouse = nullptr;

namespace {

QColor system_colour(int index)
{
    const DWORD colour = GetSysColor(index);
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// The same colours on every desktop: the platform's fixed table. Inactive groups get
// the active colours, so a selection looks the same with or without the focus.
QPalette fixed_palette()
{
    QPalette palette;
    const struct {
        QPalette::ColorRole role;
        int index;
    } kRoles[] = {
        {QPalette::Window, 15},        {QPalette::WindowText, 8},   {QPalette::Base, 5},
        {QPalette::AlternateBase, 15}, {QPalette::Text, 8},         {QPalette::Button, 15},
        {QPalette::ButtonText, 18},    {QPalette::Highlight, 13},   {QPalette::HighlightedText, 14},
        {QPalette::ToolTipBase, 24},   {QPalette::ToolTipText, 23}, {QPalette::Light, 20},
        {QPalette::Midlight, 22},      {QPalette::Dark, 16},        {QPalette::Mid, 16},
        {QPalette::Shadow, 21},
    };
    for (const auto& entry : kRoles)
        palette.setColor(entry.role, system_colour(entry.index));
    const QColor grey = system_colour(17);
    palette.setColor(QPalette::Disabled, QPalette::Text, grey);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, grey);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, grey);
    return palette;
}

Qt::CursorShape cursor_shape(TCursor cursor)
{
    switch (cursor) {
    case crNone:
        return Qt::BlankCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crHourGlass:
        return Qt::WaitCursor;
    case crDrag:
        return Qt::DragMoveCursor;
    case crNoDrop:
        return Qt::ForbiddenCursor;
    case crHSplit:
        return Qt::SplitHCursor;
    case crVSplit:
        return Qt::SplitVCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}

bool has_gui_application()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}

// ---- TApplication ----------------------------------------------------------------------------

TApplication::TApplication(TComponent* owner) : TComponent(owner)
{
    // The title is the executable's file name with as many trailing characters removed as
    // ExtractFileExt returns, so an empty extension leaves the whole name as the title.
    const QString name = ExtractFileName(ParamStr(0));
    const QString extension = ExtractFileExt(name);
    m_title = name.left(name.size() - extension.size());
}

TApplication::~TApplication()
{
    // The forms go first, while the application still answers their questions.
    DestroyComponents();
    // CancelHint stops the hint timer and hides the hint before the hint window is freed. The
    // timer window is destroyed last because stop_hint_timer still calls KillTimer on it.
    CancelHint();
    Free(m_hint_window);
    if (m_hint_timer_window != nullptr)
        DestroyWindow(m_hint_timer_window);
}

void TApplication::Initialize()
{
    QCoreApplication* instance = QCoreApplication::instance();
    if (instance == nullptr)
        return; // without Qt: windows stay headless
    // Only a QApplication is accepted. A bare QCoreApplication or QGuiApplication throws here,
    // because the framework's windows need widgets.
    auto* widgets = qobject_cast<QApplication*>(instance);
    if (widgets == nullptr)
        throw EInvalidOperation(
            QStringLiteral("The framework needs the program's QApplication, made before any "
                           "painting or window"));
    // Style and palette are set for the whole process, so every widget looks alike whatever theme
    // the desktop uses.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(fixed_palette());
}

// Run ends only through m_terminated, which is set when WM_QUIT is taken from the queue. Terminate
// merely posts that quit, so messages already queued ahead of it are still processed first.
void TApplication::Run()
{
    if (m_main_form != nullptr)
        m_main_form->Show();
    while (!m_terminated)
        HandleMessage();
}

void TApplication::HandleMessage()
{
    MSG message{};
    // GetMessageW blocks until a message arrives. It returns 0 for WM_QUIT, which ends Run's loop.
    // It returns -1 on failure, and that case is skipped without ending the loop.
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
        m_terminated = true;
        return;
    }
    if (got == -1)
        return;
    process(message);
}

void TApplication::ProcessMessages()
{
    MSG message{};
    // This drains the queue without blocking. WM_QUIT is consumed here and only sets the flag, so
    // Run's loop stops on m_terminated rather than on GetMessageW. Messages behind the quit stay
    // queued.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            m_terminated = true;
            return;
        }
        process(message);
    }
}

void TApplication::Terminate()
{
    PostQuitMessage(0);
}

QString TApplication::ExeName() const
{
    return ParamStr(0);
}

void TApplication::HandleException(TObject* sender) noexcept
{
    // This must be called inside a catch handler. Anywhere else current_exception is null and
    // nothing is reported.
    const std::exception_ptr current = std::current_exception();
    if (current == nullptr)
        return;
    try {
        try {
            std::rethrow_exception(current);
        } catch (const EAbort&) {
            // Silent by design: it only ends the work at hand.
        } catch (const Exception& error) {
            if (OnException)
                OnException(sender, error);
            else
                ShowException(error.Message());
        } catch (const std::exception& error) {
            // A standard exception is wrapped from its what() text, so OnException always receives
            // an Exception.
            const Exception wrapped(QString::fromUtf8(error.what()));
            if (OnException)
                OnException(sender, wrapped);
            else
                ShowException(wrapped.Message());
        } catch (...) {
            // An exception that is neither an Exception nor a std::exception never reaches
            // OnException. It goes straight to the message box.
            ShowException(QStringLiteral("Unknown exception"));
        }
    } catch (...) {
        // OnException itself failed: tell standard error and go on.
        std::fprintf(stderr, "Exception in the application's exception handler\n");
    }
}

void TApplication::ShowException(const QString& message) noexcept
{
    try {
        HWND owner = nullptr;
        // The main form owns the box only if its handle already exists, so reporting an error
        // never forces a handle to be created.
        if (m_main_form != nullptr && m_main_form->HandleAllocated())
            owner = m_main_form->Handle();
        MessageBoxW(owner, reinterpret_cast<LPCWSTR>(message.utf16()),
                    reinterpret_cast<LPCWSTR>(m_title.utf16()), MB_OK | MB_ICONERROR);
    } catch (...) {
        std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    }
}

void TApplication::HookMainWindow(const TWindowHook& hook, const void* key)
{
    // Keys are compared as plain pointers. The same key may be added more than once, and
    // UnhookMainWindow removes every entry that carries it.
    m_hooks.emplace_back(key, hook);
}

void TApplication::UnhookMainWindow(const void* key)
{
    std::erase_if(m_hooks, [key](const auto& entry) { return entry.first == key; });
}

bool TApplication::run_main_window_hooks(TMessage& message)
{
    if (m_hooks.empty())
        return false;
    // A hook may unhook itself (or others) while it runs.
    const auto hooks = m_hooks;
    // The newest hook runs first. The first one that returns true stops the rest and marks the
    // message as handled. Empty functions are skipped.
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        if (it->second && it->second(message))
            return true;
    }
    return false;
}

void TApplication::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // Clearing the pointer when the main form is removed keeps Run and ShowException from reaching
    // a freed form.
    if (operation == opRemove && component == m_main_form)
        m_main_form = nullptr;
}

// ---- TScreen -----------------------------------------------------------------------------------

TScreen::TScreen(TComponent* owner) : TComponent(owner)
{
}

TScreen::~TScreen()
{
    // The override is popped only if this screen pushed one, which keeps Qt's override-cursor
    // stack balanced.
    if (m_override_set && has_gui_application())
        QGuiApplication::restoreOverrideCursor();
}

void TScreen::SetCursor(TCursor cursor)
{
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    // m_cursor is recorded even without a GUI application, so the getter still reports the last
    // value set.
    if (!has_gui_application())
        return;
    // The screen keeps at most one entry on Qt's override stack. It pushes on the first
    // non-default cursor, changes that entry for later ones, and pops it when crDefault comes
    // back.
    if (cursor == crDefault) {
        if (m_override_set)
            QGuiApplication::restoreOverrideCursor();
        m_override_set = false;
    } else if (m_override_set) {
        QGuiApplication::changeOverrideCursor(QCursor(cursor_shape(cursor)));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(cursor_shape(cursor)));
        m_override_set = true;
    }
    // Let the window system see the new cursor before work that blocks. Only Qt's own
    // events run here: input waits in the queue, so no handler runs inside this call.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

HCURSOR TScreen::Cursors(int index) const
{
    // Cursors stored by SetCursors win over the system table. An index found in neither gives
    // nullptr.
    if (const auto found = m_cursors.find(index); found != m_cursors.end())
        return found->second;
    // The system's cursors that stand for the stock ones no program has replaced.
    static const struct {
        int index;
        LPCWSTR name;
    } kSystemCursors[] = {
        {crDefault, IDC_ARROW}, {crArrow, IDC_ARROW},    {crDrag, IDC_ARROW}, {crCross, IDC_CROSS},
        {crIBeam, IDC_IBEAM},   {crHourGlass, IDC_WAIT}, {crNoDrop, IDC_NO},  {crHSplit, u"HSPLIT"},
        {crVSplit, u"VSPLIT"},  {crHandPoint, IDC_HAND},
    };
    for (const auto& cursor : kSystemCursors) {
        if (cursor.index == index)
            return LoadCursorW(nullptr, cursor.name);
    }
    return nullptr;
}

void TScreen::SetCursors(int index, HCURSOR cursor)
{
    // The handle is stored as given and replaces any earlier one for that index. Nothing here
    // destroys it.
    m_cursors[index] = cursor;
}

int TScreen::Width() const
{
    // SM_CXSCREEN and SM_CYSCREEN give the primary monitor. The Desktop variants give the virtual
    // screen spanning all monitors.
    return GetSystemMetrics(SM_CXSCREEN);
}

int TScreen::Height() const
{
    return GetSystemMetrics(SM_CYSCREEN);
}

int TScreen::DesktopWidth() const
{
    return GetSystemMetrics(SM_CXVIRTUALSCREEN);
}

int TScreen::DesktopHeight() const
{
    return GetSystemMetrics(SM_CYVIRTUALSCREEN);
}

TCustomForm* TScreen::Forms(int index) const
{
    // The index is checked against FormCount and reported through TList::Error before m_forms is
    // read.
    if (index < 0 || index >= FormCount())
        TList::Error(QStringLiteral("List index out of bounds (%d)"), index);
    return m_forms[static_cast<size_t>(index)];
}

TCustomForm* TScreen::ActiveForm() const
{
    // This returns the first form in m_forms order that reports itself active, or nullptr if none
    // does.
    for (TCustomForm* form : m_forms) {
        if (form->Active())
            return form;
    }
    return nullptr;
}

// ---- The unit ----------------------------------------------------------------------------------

void InitializeFormsUnit()
{
    // Each global is created only while it is null, so a second call keeps the existing objects.
    if (Mouse == nullptr)
        Mouse = new TMouse;
    if (Screen == nullptr)
        Screen = new TScreen(nullptr);
    if (Application == nullptr)
        Application = new TApplication(nullptr);
}

void FinalizeFormsUnit() noexcept
{
    try {
        // Application is freed before Screen, and each global is nulled only after its Free
        // returns. If a Free throws, the remaining globals are left as they are. Mouse is deleted
        // either way.
        TApplication* const application = Application;
        Free(application);
        Application = nullptr;
        TScreen* const screen = Screen;
        Free(screen);
        Screen = nullptr;
    } catch (...) {
        std::fprintf(stderr, "Exception while the forms were finalised\n");
    }
    delete Mouse;
    Mouse = nullptr;
}

void PrepareQtApplication()
{
    // Qt requires the rounding policy to be set before the QGuiApplication is constructed. Round
    // sends fractional scale factors to the nearest whole factor.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
}

}

namespace fw::forms {

void report_escaped_exception(TObject* sender) noexcept
{
    // The bare throw below rethrows the exception being handled, so this function must only be
    // called from a catch handler. With an Application present, OnException and the message box
    // apply instead.
    if (Application != nullptr) {
        Application->HandleException(sender);
        return;
    }
    try {
        throw;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "Unknown exception\n");
    }
}

}
