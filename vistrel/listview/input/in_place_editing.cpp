/*
 * In-place editing of an item's caption. TLqEditManager runs one edit at a time, and TLqBaseEditor
 * with its string and memo subclasses wraps the edit control. BeginEdit asks the host for leave
 * and for an editor, hooks the main window, then shows and focuses the box. It then runs its own
 * message loop until the edit finishes; the loop's filter ends or accepts the edit on Escape,
 * outside clicks, the wheel, frame clicks and deactivation of the program. AcceptEdit lets the
 * host check the text, writes the caption and ends the edit. Teardown first hides the box, then
 * calls OnItemEditEnd, finalizes the box, repaints the item and gives focus back. A shared flag
 * lets the loop tell when the manager went away during a dispatched message.
 */
#include "listview/input/in_place_editing.h"

#include "framework/forms.h"
#include "framework/menus.h"
#include "listview/common/text_routines.h"
#include "listview/input/input_host.h"
#include "listview/input/selection.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/model/model_host.h"
#include "platform/gdi.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"
#include "platform/user_paint.h"
#include "platform/user_windows.h"

#include <algorithm>

using namespace fw;

namespace vistrel::listview {

namespace {

// Negative values shrink the rect: grown({10,10,50,30}, -4, -2) gives {14,12,46,28}.
TRect grown(const TRect& rect, int dx, int dy)
{
    return TRect{rect.Left - dx, rect.Top - dy, rect.Right + dx, rect.Bottom + dy};
}

}

// ---- TLqBaseEditor ------------------------------------------------------------------------

// The edit control's window procedure while the editor holds it.
struct TLqBaseEditor::WindowHook {
    // Finalize compares this pointer with itself to see whether the hook in place is still its
    // own.
    TLqBaseEditor* editor;
    void operator()(TMessage& message) const { editor->ControlWndHookProc(message); }
};

TLqBaseEditor::~TLqBaseEditor() = default;

HRESULT TLqBaseEditor::QueryInterface(const TGUID& iid, void** object)
{
    // ILqCellEditor is answered here; every other interface goes to the base class.
    if (object != nullptr && AnswerInterface<ILqCellEditor>(this, iid, object))
        return S_OK;
    return TLqInterfacedPersistent::QueryInterface(iid, object);
}

TCustomLqListview* TLqBaseEditor::listview() const
{
    // Null when no item is set; callers check the input host they get from it.
    return m_item != nullptr ? m_item->OwnerListview() : nullptr;
}

void TLqBaseEditor::SetEditControl(TWinControl* control)
{
    m_editor.reset(control);
}

void TLqBaseEditor::Initialize(TLqItem* item, TLqColumn* column)
{
    m_item = item;
    m_edit_column = column;
    TWinControl* control = nullptr;
    // The subclass builds the control and must set it, since the steps after this dereference it.
    CreateEditor(control, column, listview());
    ILqInputHost* owner = LqInputHost(listview());
    SetEditControl(control);
    control->SetVisible(false);
    // The old procedure is kept, so that the hook can pass every message on and Finalize can put
    // it back.
    m_old_wnd_proc = control->WindowProc;
    control->WindowProc = WindowHook{this};
    control->SetDoubleBuffered(true);
    TLqEditManager* manager = owner->EditManager();
    control->SetColor(manager->Color());
    control->Font()->Assign(manager->Font());
    // The item's rects for this column; ResizeEditor places the box from their label rect, so they
    // are filled first.
    item->ItemRectArray(column, owner->ScratchCanvas(), m_rect_array);
    ResizeEditor();
    // The box stays above the control's other children.
    const HWND window = control->Handle();
    SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_TOPMOST);
}

void TLqBaseEditor::Finalize()
{
    m_edit_column = nullptr;
    // Nothing of the item is touched after the edit: it may go next.
    m_item = nullptr;
    TWinControl* control = m_editor.get();
    if (control == nullptr)
        return;
    // Restored only while the hook is still this editor's; a procedure set over it stays.
    if (const WindowHook* hook = control->WindowProc.target<WindowHook>();
        hook != nullptr && hook->editor == this)
        control->WindowProc = m_old_wnd_proc;
    m_editor.reset();
}

void TLqBaseEditor::Show()
{
    if (m_editor != nullptr)
        m_editor->SetVisible(true);
}

void TLqBaseEditor::Hide()
{
    if (m_editor != nullptr)
        m_editor->SetVisible(false);
}

void TLqBaseEditor::SetEditorFocus()
{
    if (m_editor == nullptr)
        return;
    m_editor->SetFocus();
    // The whole text is selected on focus, so typing replaces it.
    SelectAll();
}

HWND TLqBaseEditor::GetHandle()
{
    return m_editor != nullptr && m_editor->HandleAllocated() ? m_editor->Handle() : nullptr;
}

bool TLqBaseEditor::PtInEditControl(TPoint window_pt)
{
    // window_pt is in the client coordinates of the box's parent, the host control; the loop's
    // filter maps clicks there first.
    return m_editor != nullptr && m_editor->BoundsRect().Contains(window_pt);
}

void TLqBaseEditor::GetEditText(TLqItem* item, TLqColumn* column, QString& text)
{
    text.clear();
    if (ILqInputHost* owner = LqInputHost(item->OwnerListview()))
        owner->DoItemGetEditCaption(item, column, text);
    // An empty text from the handler falls back to the column's caption or the item's own; in
    // column 2 that is GetCaptions(2).
    if (!text.isEmpty())
        return;
    text = column != nullptr ? item->GetCaptions(column->Index()) : item->Caption();
}

bool TLqBaseEditor::AcceptEdit()
{
    ILqInputHost* owner = LqInputHost(listview());
    if (owner == nullptr)
        return false;
    // The handler may veto by clearing accept and may change the new value.
    bool accept = true;
    QVariant new_value;
    GetEditorText(new_value);
    // Kept in a local, because the edit may end inside the handler.
    TLqItem* const item = m_item;
    owner->DoItemEdited(item, new_value, accept);
    // The handler may have ended the edit, freeing the item with it.
    if (!accept || m_item != item)
        return accept;
    const QString text = new_value.toString();
    if (m_edit_column != nullptr)
        item->SetCaptions(m_edit_column->Index(), text);
    else
        item->SetCaption(text);
    // The edit ends before OnItemEditAccepted, and the handler already sees the new caption.
    owner->EditManager()->EndEdit();
    owner->DoItemEditAccepted(item);
    return true;
}

void TLqBaseEditor::ControlWndHookProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_CONTEXTMENU:
        // The host may give a popup menu, shown at the screen point in LParam; without one the box
        // shows its own menu. Result is 1 in every case.
        if (ILqInputHost* owner = LqInputHost(listview())) {
            TPopupMenu* menu = nullptr;
            owner->DoItemGetEditMenu(this, menu);
            if (menu != nullptr)
                menu->Popup(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
            else if (m_editor != nullptr)
                m_editor->DefaultHandler(message);
        }
        message.Result = 1;
        break;
    case WM_CHAR:
        // A Tab that reaches the box types a blank.
        if (message.WParam == 9)
            message.WParam = 32;
        break;
    // Posted by EditorKeyDown after keys other than Enter and F2, so the box follows the size of
    // its text.
    case kMsgEditResize:
        ResizeEditor();
        break;
    default:
        break;
    }
    // Every message, including those handled above, still goes on to the box's old procedure.
    if (m_old_wnd_proc)
        m_old_wnd_proc(message);
    else if (m_editor != nullptr)
        m_editor->WndProc(message);
}

void TLqBaseEditor::ResizeEditor()
{
    if (m_editor == nullptr)
        return;
    QVariant value;
    GetEditorText(value);
    TRect rect;
    // Sized from the current text, so the box grows and shrinks while typing.
    CalcEditorRect(value.toString(), rect);
    m_editor->SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
}

void TLqBaseEditor::EditorKeyDown(TObject* sender, WORD& key, TShiftState shift)
{
    bool do_default = true;
    // A subclass can take over a key by clearing do_default.
    DoEditKeyDown(sender, key, shift, do_default);
    if (do_default) {
        if (key == VK_RETURN) {
            // Enter is swallowed and accepts the edit.
            key = 0;
            AcceptEdit();
        } else if (key == VK_F2) {
            SelectAll();
        } else if (const HWND window = GetHandle()) {
            // After the key has changed the text.
            PostMessageW(window, kMsgEditResize, 0, 0);
        }
    }
    // Set for every key, whether or not the default handling ran.
    m_modified = true;
}

void TLqBaseEditor::DoEditKeyDown(TObject*, WORD&, TShiftState, bool&)
{
}

void TLqBaseEditor::MeasureEditorRect(const QString& text, DrawTextFlags flags, int max_lines,
                                      int grow_x, int grow_y, bool add_average_char, TRect& rect)
{
    ILqInputHost* owner = LqInputHost(listview());
    if (owner == nullptr || m_editor == nullptr)
        return;
    const HWND window = m_editor->Handle();
    const HDC dc = GetDC(window);
    const HGDIOBJ old_font = SelectObject(dc, m_editor->Font()->Handle());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int average = metrics.tmAveCharWidth;
    // The label rect, shrunk by 4 across and 2 down, mapped from view to window coordinates.
    TRect box =
        owner->Scrollbars()->MapViewRectToWindowRect(grown(m_rect_array.LabelRect, -4, -2), true);
    // Empty text is measured as a blank, so the box keeps the height of one line.
    DrawTextWithFlags(dc, text.isEmpty() ? QStringLiteral(" ") : text, box, flags, max_lines);
    SelectObject(dc, old_font);
    ReleaseDC(window, dc);
    box = grown(box, grow_x, grow_y);
    const TCustomControl* control = owner->HostControl();
    // Clamped to the client area: with a client width of 400 and an average width of 7 the right
    // edge is at most 405.
    box.Right = std::min(box.Right, control->ClientWidth() - average + 12);
    box.Bottom = std::min(box.Bottom, control->ClientHeight() - 2);
    rect = box;
    // The width becomes the clamped width plus one average character: 80 with an average of 7
    // gives 87.
    if (add_average_char)
        rect.Right = rect.Left + box.Width() + average;
}

// ---- The two editors --------------------------------------------------------------------

namespace {

// The look of a box of a control drawn without themes: flat, a single line around it.
void classic_frame(TCustomEdit* edit, const ILqInputHost* listview)
{
    // A themed host leaves the box's own frame.
    if (listview->HostDrawsWithThemes())
        return;
    edit->SetCtl3D(false);
    edit->SetBorderStyle(bsSingle);
    edit->SetBevelKind(bkNone);
}

constexpr DrawTextFlags kMeasure = dtfCalcRect | dtfCalcRectAlign | dtfCalcRectKeepWidth;

}

void TLqStringEditor::CalcEditorRect(const QString& text, TRect& rect)
{
    // One line, left aligned and vertically centred, grown by 6 across and 2 down, one average
    // character wider.
    MeasureEditorRect(text, dtfLeft | dtfVCenter | kMeasure, 1, 6, 2, true, rect);
}

void TLqStringEditor::CreateEditor(TWinControl*& control, TLqColumn* column,
                                   TCustomLqListview* listview)
{
    // The holder frees the edit if anything throws before it is handed over.
    TOwned<TLqEdit> edit(new TLqEdit(nullptr));
    edit->SetVisible(false);
    edit->SetParent(LqInputHost(listview)->HostControl());
    QString text;
    GetEditText(m_item, column, text);
    edit->SetText(text);
    // Keys go through EditorKeyDown for Enter, F2 and resizing.
    edit->OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) {
        EditorKeyDown(sender, key, shift);
    };
    classic_frame(edit.get(), LqInputHost(listview));
    control = edit.release();
}

TFont* TLqStringEditor::EditorFont()
{
    return EditControl() != nullptr ? EditControl()->Font() : nullptr;
}

void TLqStringEditor::GetEditorText(QVariant& value)
{
    const auto* edit = static_cast<const TLqEdit*>(EditControl());
    value = edit != nullptr ? edit->Text() : QString();
}

void TLqStringEditor::SelectAll()
{
    if (auto* edit = static_cast<TLqEdit*>(EditControl()))
        edit->SelectAll();
}

void TLqMemoEditor::CalcEditorRect(const QString& text, TRect& rect)
{
    // Centred, any number of lines, grown by 12 across and 3 down, with no extra character.
    MeasureEditorRect(text, dtfCenter | kMeasure, -1, 12, 3, false, rect);
}

void TLqMemoEditor::CreateEditor(TWinControl*& control, TLqColumn* column,
                                 TCustomLqListview* listview)
{
    TOwned<TLqMemo> memo(new TLqMemo(nullptr));
    memo->SetVisible(false);
    memo->SetAlignment(taCenter);
    memo->SetParent(LqInputHost(listview)->HostControl());
    QString text;
    GetEditText(m_item, column, text);
    memo->SetText(text);
    memo->OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) {
        EditorKeyDown(sender, key, shift);
    };
    classic_frame(memo.get(), LqInputHost(listview));
    control = memo.release();
}

TFont* TLqMemoEditor::EditorFont()
{
    return EditControl() != nullptr ? EditControl()->Font() : nullptr;
}

void TLqMemoEditor::GetEditorText(QVariant& value)
{
    const auto* memo = static_cast<const TLqMemo*>(EditControl());
    value = memo != nullptr ? memo->Text() : QString();
}

void TLqMemoEditor::SelectAll()
{
    if (auto* memo = static_cast<TLqMemo*>(EditControl()))
        memo->SelectAll();
}

// Icon, thumbnail, tile and film-strip views get the multi-line centred memo; every other view
// gets the single-line editor.
ILqCellEditor* LqDefaultEditor(TLqListStyle view)
{
    switch (view) {
    case elsIcon:
    case elsThumbnail:
    case elsTile:
    case elsFilmStrip:
        return new TLqMemoEditor;
    case elsSmallIcon:
    case elsList:
    case elsReport:
    case elsGrid:
        break;
    }
    return new TLqStringEditor;
}

// ---- TLqEditManager -------------------------------------------------------------------------

TLqEditManager::TLqEditManager(TCustomLqListview* owner)
    : TLqOwnedPersistent(owner), m_font(std::make_unique<TFont>())
{
}

TLqEditManager::~TLqEditManager()
{
    // A running edit is ended before the manager goes.
    ControlDestroying();
    StopAutoEditTimer();
}

void TLqEditManager::SetEnabled(bool value)
{
    m_enabled = value;
    // Any change, enabling too, ends the running edit.
    EndEdit();
}

void TLqEditManager::SetFont(TFont* font)
{
    m_font->Assign(font);
}

void TLqEditManager::EndEdit()
{
    StopAutoEditTimer();
    // The hook goes also while the control is being destroyed: it reaches this manager.
    unhook_main_window();
    // Makes run_edit_loop stop once the current message is done.
    m_edit_finished = true;
}

void TLqEditManager::unhook_main_window()
{
    // With no Application only the flag is cleared.
    if (m_app_hooked && Application != nullptr)
        Application->UnhookMainWindow(this);
    m_app_hooked = false;
}

void TLqEditManager::StartAutoEditTimer()
{
    // A running timer is replaced, so the delay counts from the latest call.
    StopAutoEditTimer();
    if (!m_enabled)
        return;
    m_timer.reset(new TTimer(nullptr));
    // A negative delay is used as 0.
    m_timer->SetInterval(static_cast<UINT>(std::max(m_auto_edit_delay_time, 0)));
    m_timer->OnTimer = [this](TObject*) { auto_edit_timer_fired(); };
    m_timer->SetEnabled(true);
    m_timer_running = true;
}

void TLqEditManager::StopAutoEditTimer()
{
    if (!m_timer_running)
        return;
    m_timer.reset();
    m_timer_running = false;
}

void TLqEditManager::auto_edit_timer_fired()
{
    // Frees the timer that calls here; nothing of it is touched afterwards.
    StopAutoEditTimer();
    if (TLqItem* focused = LqInputHost(OwnerListview())->Selection()->FocusedItem())
        BeginEdit(focused, nullptr);
}

bool TLqEditManager::MainWindowHook(TMessage& message)
{
    ILqInputHost* owner = LqInputHost(OwnerListview());
    // Posts to the host so that the loop ends the edit; returns false, so the main window still
    // handles the message.
    if (message.Msg == WM_ACTIVATEAPP && owner != nullptr &&
        owner->HostControl()->HandleAllocated())
        PostMessageW(owner->HostControl()->Handle(), kMsgEditAppDeactivated, 0, 0);
    return false;
}

void TLqEditManager::BeginEdit(TLqItem* item, TLqColumn* column)
{
    ILqInputHost* owner = LqInputHost(OwnerListview());
    // A call during an edit, or while the host is going, does nothing.
    if (Editing() || owner->HostControl()->ComponentState().Contains(csDestroying))
        return;
    m_edit_finished = false;
    if (item == nullptr || !m_enabled)
        return;
    item->MakeVisible(emvAuto);
    m_edit_item = item;
    bool allow = true;
    // The clicked column's index, or 0; the handler may change it and may veto.
    int column_index = column != nullptr ? column->Index() : 0;
    owner->DoItemEditBegin(item, column_index, allow);
    TLqColumns* columns = owner->HeaderColumns();
    // Outside report view the caption is always edited.
    if (owner->View() != elsReport)
        column_index = 0;
    // A handler's index outside the columns edits the caption.
    const bool has_column = column_index >= 0 && column_index < columns->Count();
    if (owner->View() == elsReport && has_column)
        columns->Columns(column_index)->MakeVisible(emvAuto);
    m_edit_column = has_column ? columns->Columns(column_index) : nullptr;
    // On a veto nothing stays set, though the column was already scrolled into view.
    if (!allow) {
        m_edit_item = nullptr;
        m_edit_column = nullptr;
        return;
    }

    // Hooked so that leaving the program ends the edit; EndEdit or after_edit unhooks it.
    Application->HookMainWindow([this](TMessage& message) { return MainWindowHook(message); },
                                this);
    m_app_hooked = true;
    m_edit_closed = false;
    // A new flag for each edit; ControlDestroying clears it, and the frames below then return
    // without touching the manager.
    m_alive = std::make_shared<bool>(true);
    const std::shared_ptr<bool> alive = m_alive;
    try {
        ILqCellEditor* editor = nullptr;
        owner->DoItemCreateEditor(item, editor);
        m_editor = TInterfacePtr<ILqCellEditor>::Adopt(editor);
        // The focused window is kept so after_edit can give focus back.
        m_focus_before = GetFocus();
        m_editor->Initialize(item, m_edit_column);
        m_editing = true;
        item->Invalidate(true);
        m_editor->Show();
        m_editor->SetEditorFocus();
        // Blocks until the edit is finished.
        run_edit_loop(alive);
    } catch (...) {
        // Teardown runs only while the manager is still there; the exception goes on.
        if (*alive)
            after_edit();
        throw;
    }
    if (*alive)
        after_edit();
}

void TLqEditManager::after_edit()
{
    unhook_main_window();
    // The rest runs also when OnItemEditEnd raises.
    struct Rest {
        TLqEditManager* manager;
        ~Rest()
        {
            manager->m_editing = false;
            // Taken out, so a second teardown sets no focus.
            const HWND focus = std::exchange(manager->m_focus_before, nullptr);
            // Only to a window that is still there, of a control that is not going.
            if (focus != nullptr && IsWindow(focus)) {
                // A window the framework knows gets focus through its control, any other window
                // directly.
                TWinControl* control = TWinControl::FromHandle(focus);
                if (control == nullptr)
                    SetFocus(focus);
                else if (!control->ComponentState().Contains(csDestroying))
                    control->SetFocus();
            }
            // Released only after finish_edit has finalized it.
            manager->m_editor.reset();
            manager->m_edit_column = nullptr;
        }
    } rest{this};
    finish_edit();
}

void TLqEditManager::finish_edit()
{
    // Runs once per edit, though the loop, its filter, ItemFreeing and ColumnFreeing may all call
    // it.
    if (m_edit_closed)
        return;
    m_edit_closed = true;
    m_edit_finished = true;
    // Cleared before OnItemEditEnd runs, so nothing reaches the item through the manager
    // afterwards.
    TLqItem* const item = std::exchange(m_edit_item, nullptr);
    // The box goes also when OnItemEditEnd raises.
    struct Close {
        TLqEditManager* manager;
        TLqItem* item;
        ~Close()
        {
            if (manager->m_editor)
                manager->m_editor->Finalize();
            // Painted again without the edit: its selection and caption come back.
            if (item != nullptr)
                item->Invalidate(false);
        }
    } close{this, item};
    // Hidden before OnItemEditEnd; the destructor above finalizes the box and repaints the item
    // after it, even when it raises.
    if (m_editor)
        m_editor->Hide();
    if (item != nullptr)
        LqInputHost(OwnerListview())->DoItemEditEnd(item);
}

bool TLqEditManager::try_accept()
{
    const bool accepted = m_editor->AcceptEdit();
    // A refused text returns focus to the box and selects it again.
    if (!accepted && m_editor)
        m_editor->SetEditorFocus();
    return accepted;
}

void TLqEditManager::run_edit_loop(const std::shared_ptr<bool>& alive)
{
    MSG message{};
    while (!m_edit_finished) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // 0 means WM_QUIT and -1 an error; either ends the edit.
        if (got <= 0) {
            // The program is asked to end: so does the edit, and the loop that waits for
            // the request gets it again.
            finish_edit();
            // Only a quit is posted again, with its exit code, and only while the manager is
            // there.
            if (got == 0 && *alive)
                PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        const bool dispatch = filter_message(message, alive);
        if (!*alive)
            return;
        // The filter has used the message.
        if (!dispatch)
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
        if (!*alive)
            return;
    }
}

bool TLqEditManager::filter_message(const MSG& message, const std::shared_ptr<bool>& alive)
{
    TCustomControl* owner = LqInputHost(OwnerListview())->HostControl();
    switch (message.message) {
    case WM_KEYDOWN:
        // Escape ends without accepting; the key is still dispatched.
        if (message.wParam == VK_ESCAPE) {
            finish_edit();
            return true;
        }
        // Ctrl+A selects the box's text and is not dispatched.
        if (message.wParam == 'A' && GetKeyState(VK_CONTROL) < 0) {
            m_editor->SelectAll();
            return false;
        }
        // With m_tab_move_focus, Tab moves the edit to the next or previous editable item.
        if (message.wParam == VK_TAB && m_tab_move_focus) {
            tab_move(alive);
            return false;
        }
        return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        POINT point{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
        // From the clicked window's client coordinates to the host's, as PtInEditControl expects.
        MapWindowPoints(message.hwnd, owner->Handle(), &point, 1);
        if (m_editor->PtInEditControl(TPoint{point.x, point.y}))
            return true;
        // A click elsewhere accepts; when the text is refused the click is dropped.
        if (!try_accept() || !*alive)
            return false;
        finish_edit();
        return true;
    }
    case WM_MOUSEWHEEL:
    // The wheel ends the edit without accepting.
    case CM_MOUSEWHEEL:
        finish_edit();
        return true;
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        // Dragging a window by its title keeps the edit; its frame or menus end it.
        if (SendMessageW(message.hwnd, WM_NCHITTEST, message.wParam, message.lParam) != HTCAPTION &&
            *alive)
            finish_edit();
        return true;
    // Posted by MainWindowHook.
    case kMsgEditAppDeactivated:
        finish_edit();
        return true;
    default:
        return true;
    }
}

void TLqEditManager::tab_move(const std::shared_ptr<bool>& alive)
{
    // A refused text keeps the edit, and the Tab too: typed into the box, it would
    // replace the text that the refusal selected.
    if (!try_accept() || !*alive)
        return;
    TLqItem* next = nullptr;
    if (m_edit_item != nullptr) {
        TLqGroups* groups = ModelHost()->Groups();
        // Ctrl held at this moment gives the previous editable item, otherwise the next.
        next = GetAsyncKeyState(VK_CONTROL) < 0 ? groups->PrevEditableItem(m_edit_item)
                                                : groups->NextEditableItem(m_edit_item);
        if (!*alive)
            return;
    }
    // ItemFreeing clears it if the item goes before the posted message is handled.
    m_tab_move_focus_item = next;
    EndEdit();
    if (TCustomControl* owner = LqInputHost(OwnerListview())->HostControl();
        owner->HandleAllocated())
        PostMessageW(owner->Handle(), kMsgEditMove, 0, 0);
}

void TLqEditManager::ItemFreeing(TLqItem* item)
{
    if (item == m_tab_move_focus_item)
        m_tab_move_focus_item = nullptr;
    if (item == m_edit_item && m_editing)
        finish_edit();
}

void TLqEditManager::ColumnFreeing(TLqColumn* column)
{
    if (column == m_tab_move_focus_column)
        m_tab_move_focus_column = nullptr;
    if (column == m_edit_column && m_editing)
        finish_edit();
}

void TLqEditManager::ControlDestroying()
{
    // The edit is torn down, then the flag tells every frame of the loop to return.
    if (!m_editing)
        return;
    EndEdit();
    after_edit();
    *m_alive = false;
}

}
