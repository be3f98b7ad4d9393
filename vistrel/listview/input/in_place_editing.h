// In-place editing of captions: the edit manager decides when an edit starts, runs it as
// a modal message loop of its own and ends it; the editor, reached through
// ILqCellEditor, wraps the edit control shown over the caption. The string editor is a
// one-line box (small-icon, list, report and grid views), the memo editor a growing
// multi-line box (icon, thumbnail, tile and film-strip views); a program may bring its
// own through OnItemCreateEditor.
//
// An edit runs on the GUI thread: BeginEdit returns when it has ended. Enter, Tab (with
// TabMoveFocus) or a click elsewhere accepts the text; Escape, the wheel, a click on a
// window's frame or another program taking the input drops it.
#ifndef VISTREL_LISTVIEW_INPUT_IN_PLACE_EDITING_H
#define VISTREL_LISTVIEW_INPUT_IN_PLACE_EDITING_H

#include "framework/stdctrls.h"
#include "listview/common/common_types.h"
#include "listview/layout/rect_array.h"
#include "listview/model/persistent.h"

#include <QtCore/QVariant>

#include <memory>

namespace vistrel::listview {

class TLqColumn;
class TLqItem;

// The private messages of editing.
// Posted to the control by the main-window hook: another program took the input.
constexpr UINT kMsgEditAppDeactivated = 0x80CC;
// Posted to the edit control after a key: its box follows its text.
constexpr UINT kMsgEditResize = 0x80CD;
// Posted to the control when Tab moves editing to another item.
constexpr UINT kMsgEditMove = 0x80CE;

// The editor of one edit, as the edit manager drives it.
class ILqCellEditor : public virtual fw::IUnknown {
public:
    static constexpr fw::TGUID IID = fw::TGUID::Parse("{A1686E7E-7F39-4BD4-BE1F-9C20D7BC6EA0}");

    // Raises OnItemEdited and, when the text is accepted, makes it the caption and raises
    // OnItemEditAccepted; the answer is whether it was accepted.
    virtual bool AcceptEdit() = 0;
    // The edit control's window, or nullptr while it has none.
    virtual HWND GetHandle() = 0;
    virtual bool GetModified() = 0;
    // The edit control's window procedure while the edit runs.
    virtual void ControlWndHookProc(fw::TMessage& message) = 0;
    virtual void Hide() = 0;
    // Makes the edit control for the item's caption of the column (nullptr: the item's
    // caption), hidden, over the caption.
    virtual void Initialize(TLqItem* item, TLqColumn* column) = 0;
    // Frees the edit control.
    virtual void Finalize() = 0;
    // Whether the point (the control's client coordinates) lies on the edit control.
    virtual bool PtInEditControl(fw::TPoint window_pt) = 0;
    virtual void SetEditorFocus() = 0;
    virtual void SelectAll() = 0;
    virtual void Show() = 0;

protected:
    ~ILqCellEditor() override = default;
};

// The controls the two editors show: the framework's edit and memo as they are.
class TLqEdit : public fw::TEdit {
public:
    using fw::TEdit::TEdit;
};

class TLqMemo : public fw::TMemo {
public:
    using fw::TMemo::TMemo;
};

// What the string and memo editors share. Counted like an interface: a new editor holds
// the one reference its creator hands on.
class TLqBaseEditor : public TLqInterfacedPersistent, public ILqCellEditor {
public:
    TLqBaseEditor() = default;
    ~TLqBaseEditor() override;

    HRESULT QueryInterface(const fw::TGUID& iid, void** object) override;

    // ---- ILqCellEditor
    bool AcceptEdit() override;
    HWND GetHandle() override;
    bool GetModified() override { return m_modified; }
    void ControlWndHookProc(fw::TMessage& message) override;
    void Hide() override;
    void Initialize(TLqItem* item, TLqColumn* column) override;
    void Finalize() override;
    bool PtInEditControl(fw::TPoint window_pt) override;
    void SetEditorFocus() override;
    void Show() override;

    HWND Handle() { return GetHandle(); }

    // ---- The editors' own operations
    // The edit control (owned), or nullptr outside Initialize .. Finalize.
    virtual fw::TWinControl* EditControl() const { return m_editor.get(); }
    // Takes the control over; the one held before is freed.
    virtual void SetEditControl(fw::TWinControl* control);
    // The text the box starts with: OnItemGetEditCaption's, else the caption edited.
    virtual void GetEditText(TLqItem* item, TLqColumn* column, QString& text);
    // The box for the text, in the control's client coordinates.
    virtual void CalcEditorRect(const QString& text, fw::TRect& rect) = 0;
    // Makes the edit control, hidden, with the control as its parent.
    virtual void CreateEditor(fw::TWinControl*& control, TLqColumn* column,
                              TCustomLqListview* listview) = 0;
    virtual fw::TFont* EditorFont() = 0;
    virtual void GetEditorText(QVariant& value) = 0;

protected:
    // The control of the item being edited, nullptr when there is none.
    TCustomLqListview* listview() const;
    // Places the box where its text needs it.
    void ResizeEditor();
    // The edit control's OnKeyDown.
    void EditorKeyDown(fw::TObject* sender, WORD& key, fw::TShiftState shift);
    // Derived editors see each key first; clearing do_default keeps it from the editor.
    virtual void DoEditKeyDown(fw::TObject* sender, WORD& key, fw::TShiftState shift,
                               bool& do_default);
    // The box around the text: the caption's label less 4 and 2, measured with flags
    // (at most max_lines lines, -1: any number), grown by grow_x and grow_y, kept within
    // the control's client area; with one more average character width when asked.
    void MeasureEditorRect(const QString& text, DrawTextFlags flags, int max_lines, int grow_x,
                           int grow_y, bool add_average_char, fw::TRect& rect);

    TLqColumn* m_edit_column = nullptr;
    TLqItem* m_item = nullptr;
    TLqRectArrayObject m_rect_array;

private:
    struct WindowHook;

    fw::TOwned<fw::TWinControl> m_editor;
    bool m_modified = false;
    fw::TWndMethod m_old_wnd_proc;
};

class TLqStringEditor : public TLqBaseEditor {
public:
    void CalcEditorRect(const QString& text, fw::TRect& rect) override;
    void CreateEditor(fw::TWinControl*& control, TLqColumn* column,
                      TCustomLqListview* listview) override;
    fw::TFont* EditorFont() override;
    void GetEditorText(QVariant& value) override;
    void SelectAll() override;
};

class TLqMemoEditor : public TLqBaseEditor {
public:
    void CalcEditorRect(const QString& text, fw::TRect& rect) override;
    void CreateEditor(fw::TWinControl*& control, TLqColumn* column,
                      TCustomLqListview* listview) override;
    fw::TFont* EditorFont() override;
    void GetEditorText(QVariant& value) override;
    void SelectAll() override;
};

// The editor a view edits with when OnItemCreateEditor gives none (a new editor, its
// reference handed on).
ILqCellEditor* LqDefaultEditor(TLqListStyle view);

class TLqEditManager : public TLqOwnedPersistent {
public:
    explicit TLqEditManager(TCustomLqListview* owner);
    ~TLqEditManager() override;

    // ---- Published
    int AutoEditDelayTime() const { return m_auto_edit_delay_time; }
    void SetAutoEditDelayTime(int milliseconds) { m_auto_edit_delay_time = milliseconds; }
    // The background of the box.
    fw::TColor Color() const { return m_color; }
    void SetColor(fw::TColor value) { m_color = value; }
    // Whether items can be edited at all; a change ends a running edit.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    // The box's font (a copy of the control's at first); setting it copies the font.
    fw::TFont* Font() const { return m_font.get(); }
    void SetFont(fw::TFont* font);
    // Tab accepts and moves the edit to the next editable item (Ctrl+Tab: the previous).
    bool TabMoveFocus() const { return m_tab_move_focus; }
    void SetTabMoveFocus(bool value) { m_tab_move_focus = value; }

    // ---- Public
    // An edit runs, or Tab has moved editing and the next edit has not begun yet.
    bool Editing() const { return m_editing || m_tab_move_focus_item != nullptr; }
    TLqItem* EditItem() const { return m_edit_item; }
    // The column edited, nullptr for the item's caption.
    TLqColumn* EditColumn() const { return m_edit_column; }
    ILqCellEditor* Editor() const { return m_editor.get(); }
    bool TabEditColumns() const { return m_tab_edit_columns; }
    TLqItem* TabMoveFocusItem() const { return m_tab_move_focus_item; }
    void SetTabMoveFocusItem(TLqItem* item) { m_tab_move_focus_item = item; }
    TLqColumn* TabMoveFocusColumn() const { return m_tab_move_focus_column; }
    void SetTabMoveFocusColumn(TLqColumn* column) { m_tab_move_focus_column = column; }

    // Edits the item's caption of the column (nullptr: its caption) and returns when the
    // edit has ended; nothing while an edit runs, while the control is being destroyed,
    // for no item, or while editing is off. A handler that raises ends the edit and the
    // exception goes on.
    virtual void BeginEdit(TLqItem* item, TLqColumn* column);
    // Asks the running edit to end (it ends at its next message) and stops the
    // auto-edit timer.
    void EndEdit();

    // The auto-edit timer: started by a click on the caption of the focused, only
    // selected item; when it fires, the focused item is edited.
    fw::TPoint AutoEditStartClickPt() const { return m_auto_edit_start_click_pt; }
    void SetAutoEditStartClickPt(fw::TPoint point) { m_auto_edit_start_click_pt = point; }
    bool AutoEditTimerRunning() const { return m_timer_running; }
    void StartAutoEditTimer();
    void StopAutoEditTimer();

    // The item is going: a running edit of it ends first (OnItemEditEnd while the item
    // is whole).
    void ItemFreeing(TLqItem* item);
    // The column is going: an edit of its captions ends first, and a Tab move to it is
    // forgotten.
    void ColumnFreeing(TLqColumn* column);
    // The control is going: a running edit ends now, and the loop that runs it returns
    // at once without touching the control.
    void ControlDestroying();

protected:
    // The application's main window hears that another program took the input.
    bool MainWindowHook(fw::TMessage& message);

private:
    void auto_edit_timer_fired();
    // Hides the box, raises OnItemEditEnd and frees the edit control: at most once per
    // edit.
    void finish_edit();
    // The editor accepts the text; when it refuses, it takes the focus back.
    bool try_accept();
    void run_edit_loop(const std::shared_ptr<bool>& alive);
    // Whether the message goes on to its window (false: held back).
    bool filter_message(const MSG& message, const std::shared_ptr<bool>& alive);
    // Tab with TabMoveFocus: the text is accepted and editing moves on to the next
    // editable item (the previous one with Ctrl held), or ends after the last.
    void tab_move(const std::shared_ptr<bool>& alive);
    // The edit's last steps, also when it ends by an exception.
    void after_edit();
    void unhook_main_window();

    bool m_app_hooked = false;
    int m_auto_edit_delay_time = 300;
    fw::TPoint m_auto_edit_start_click_pt{};
    fw::TColor m_color = fw::clWindow;
    TLqColumn* m_edit_column = nullptr;
    bool m_edit_finished = false;
    bool m_editing = false;
    TLqItem* m_edit_item = nullptr;
    fw::TInterfacePtr<ILqCellEditor> m_editor;
    bool m_enabled = false;
    std::unique_ptr<fw::TFont> m_font;
    bool m_tab_edit_columns = false;
    bool m_tab_move_focus = false;
    TLqColumn* m_tab_move_focus_column = nullptr;
    TLqItem* m_tab_move_focus_item = nullptr;
    fw::TOwned<fw::TTimer> m_timer;
    bool m_timer_running = false;

    // Whether the running edit has been finished (finish_edit ran).
    bool m_edit_closed = false;
    // The window that had the focus when the edit began.
    HWND m_focus_before = nullptr;
    // False once the manager is gone: the loop of an edit returns without touching it.
    std::shared_ptr<bool> m_alive;
};

}

#endif
