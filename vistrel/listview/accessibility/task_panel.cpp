#include "listview/accessibility/task_panel.h"

#include "framework/graphics.h"
#include "listview/common/theme_manager.h"
#include "listview/model/stream_io.h"
#include "platform/user_paint.h"
#include "platform/user_windows.h"

using namespace fw;

namespace vistrel::listview {

namespace {

constexpr int kTaskPanelStreamVersion = 6;

// The window of the control and of every windowed control inside it, depth first.
void invalidate_tree(TWinControl* control)
{
    if (control->HandleAllocated())
        InvalidateRect(control->Handle(), nullptr, FALSE);
    for (int i = 0; i < control->ControlCount(); ++i) {
        if (auto* child = dynamic_cast<TWinControl*>(control->Controls(i)))
            invalidate_tree(child);
    }
}

}

// ---- TLqTaskPanelForm ----------------------------------------------------------------------

TLqTaskPanelForm::TLqTaskPanelForm(TComponent* AOwner) : TCustomForm(AOwner)
{
    // The form's construction makes no window, so nothing asks for the theme data before
    // the manager exists.
    m_themes = std::make_unique<TLqCommonThemeManager>(this);
    SetDoubleBuffered(true);
}

TLqTaskPanelForm::~TLqTaskPanelForm()
{
    // The window goes while the form is whole: its destruction frees the theme data.
    DestroyHandle();
    m_themes.reset();
}

bool TLqTaskPanelForm::Themed() const
{
    return !ComponentState().Contains(csLoading) && m_themed && UseThemes();
}

void TLqTaskPanelForm::SetThemed(bool value)
{
    if (value == m_themed)
        return;
    m_themed = value;
    m_themes->ThemesLoad();
    if (!HandleAllocated())
        return;
    SetVisible(!Visible());
    SetVisible(!Visible());
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TLqTaskPanelForm::CreateParams(TCreateParams& params)
{
    TCustomForm::CreateParams(params);
    if (!designing())
        params.Style |= WS_CHILD;
}

void TLqTaskPanelForm::CreateWnd()
{
    TCustomForm::CreateWnd();
    m_themes->ThemesLoad();
}

void TLqTaskPanelForm::DoShow()
{
    TCustomForm::DoShow();
    SetWidth(0);
    SetHeight(0);
}

void TLqTaskPanelForm::Loaded()
{
    TCustomForm::Loaded();
    if (!designing())
        SetBorderStyle(bsNone);
}

void TLqTaskPanelForm::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_ERASEBKGND:
        erase_background(message);
        return;
    case WM_HSCROLL:
    case WM_VSCROLL:
        TCustomForm::Dispatch(message);
        scrolled();
        return;
    case WM_DESTROY:
        TCustomForm::Dispatch(message);
        m_themes->ThemesFree();
        return;
    case WM_THEMECHANGED:
        DefaultHandler(message);
        m_themes->ThemesFree();
        m_themes->ThemesLoad();
        return;
    default:
        TCustomForm::Dispatch(message);
        return;
    }
}

void TLqTaskPanelForm::erase_background(TMessage& message)
{
    TCanvas canvas;
    canvas.SetHandle(reinterpret_cast<HDC>(message.WParam));
    // The explorer bar's group background needs visual styles, which never are in use
    // here: the form fills with its colour.
    canvas.Brush()->SetColor(Color());
    canvas.Brush()->SetStyle(bsSolid);
    canvas.FillRect(ClientRect());
    canvas.SetHandle(nullptr);
    message.Result = 1;
}

void TLqTaskPanelForm::scrolled()
{
    // Scrolling moves the controls' pixels over a background that must be painted anew
    // under them.
    invalidate_tree(this);
}

// ---- TLqGroupTaskPanel ---------------------------------------------------------------------

TLqGroupTaskPanel::TLqGroupTaskPanel(TLqCollection* collection) : TLqBaseGroupStored(collection)
{
}

TLqGroupTaskPanel::~TLqGroupTaskPanel()
{
    FreeAndNil(m_task_panel);
}

void TLqGroupTaskPanel::SetHeight(int value)
{
    if (value == m_height)
        return;
    m_height = value;
    if (OwnerGroups() != nullptr)
        OwnerGroups()->Rebuild(true);
}

void TLqGroupTaskPanel::SetTaskPanel(TLqTaskPanelForm* form)
{
    if (form == m_task_panel)
        return;
    FreeAndNil(m_task_panel);
    // The group alone frees it.
    if (form != nullptr && form->Owner() != nullptr)
        form->Owner()->RemoveComponent(form);
    m_task_panel = form;
}

void TLqGroupTaskPanel::SetExpanded(bool value)
{
    TLqBaseGroupStored::SetExpanded(value);
    if (m_task_panel != nullptr)
        m_task_panel->SetHeight(Expanded() ? m_height : 0);
}

void TLqGroupTaskPanel::SaveToStream(TStream* S, int)
{
    TLqBaseGroupStored::SaveToStream(S, kTaskPanelStreamVersion);
    stream_io::WriteInt32(S, m_height);
}

void TLqGroupTaskPanel::LoadFromStream(TStream* S, int& version)
{
    TLqBaseGroupStored::LoadFromStream(S, version);
    if (stream_io::BytesLeft(S) >= 4)
        m_height = stream_io::ReadInt32(S);
}

}
