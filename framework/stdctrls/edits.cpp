// Single- and multi-line edits: Qt editors placed in the control's window.

#include "framework/stdctrls.h"
#include "framework/forms.h"
#include "forms/guarded_call.h"
#include "menus/menu_choice.h"
#include "platform/qt.h"

#include <QtGui/QFont>
#include <QtGui/QPalette>
#include <QtGui/QTextDocument>
#include <QtGui/QTextOption>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>

#include <cstdlib>

namespace fw {

// The Qt editor comes only in CreateWnd, through the subclass's make_editor.
TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner)
{
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 121, 21);
}

TCustomEdit::~TCustomEdit()
{
    // The editor belongs to the window and goes with it; it must not call back here.
    if (m_editor != nullptr)
        QObject::disconnect(m_editor, nullptr, nullptr, nullptr);
}

void TCustomEdit::CreateWnd()
{
    TWinControl::CreateWnd();
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
        platform::WidgetOf(Handle()) == nullptr)
        return;
    // make_editor belongs to the subclass: it builds the Qt widget and connects its change signal
    // to editor_changed.
    QWidget* editor = make_editor();
    // When hosting fails the editor is still ours to delete, and m_editor stays null.
    if (!platform::HostWidget(Handle(), editor)) {
        delete editor;
        return;
    }
    m_editor = editor;
    m_editor_widget = editor;
    // Its menu comes by the window's WM_CONTEXTMENU (DefaultHandler), not from Qt.
    editor->setContextMenuPolicy(Qt::NoContextMenu);
    // m_setting_text makes editor_changed ignore the change signal that loading the text raises,
    // so creating the window fires no OnChange.
    m_setting_text = true;
    editor_set_text(m_text);
    m_setting_text = false;
    // apply_look returns at once while m_editor is null, so it must come after m_editor is set.
    apply_look();
}

void TCustomEdit::DestroyWnd()
{
    // The editor's text is saved before the pointers go, so Text() and the next CreateWnd keep it.
    if (Editor() != nullptr)
        m_text = editor_text();
    m_editor = nullptr;
    m_editor_widget = nullptr;
    TWinControl::DestroyWnd();
}

QString TCustomEdit::Text() const
{
    return m_editor != nullptr ? editor_text() : m_text;
}

void TCustomEdit::SetText(const QString& text)
{
    // OnChange fires exactly once here, even though the editor's own signal fires too, and it
    // fires without an editor and when the text is the same as before.
    m_text = text;
    if (m_editor != nullptr) {
        m_setting_text = true;
        editor_set_text(text);
        m_setting_text = false;
    }
    if (OnChange)
        OnChange(this);
}

void TCustomEdit::editor_changed()
{
    // The editor's change is reported only when the user made it, not while SetText or CreateWnd
    // loads text.
    if (m_setting_text)
        return;
    m_text = editor_text();
    if (OnChange)
        OnChange(this);
}

void TCustomEdit::SetBorderStyle(TBorderStyle style)
{
    m_border_style = style;
    apply_look();
}

void TCustomEdit::SelectAll()
{
    if (m_editor != nullptr)
        editor_select_all();
}

void TCustomEdit::SetAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    apply_look();
}

void TCustomEdit::DefaultHandler(TMessage& message)
{
    // Only WM_CONTEXTMENU with an editor is handled here; everything else goes to the base class.
    if (message.Msg != WM_CONTEXTMENU || Editor() == nullptr) {
        TWinControl::DefaultHandler(message);
        return;
    }
    // A Result of 1 marks the message as handled.
    message.Result = 1;
    QPoint at(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
    // (-1, -1) is the position given when the menu is asked for from the keyboard; the menu then
    // opens at the editor's centre in screen coordinates.
    if (at == QPoint(-1, -1))
        at = Editor()->mapToGlobal(Editor()->rect().center());
    // The caller owns the standard context menu Qt creates, and unique_ptr deletes it on each way
    // out.
    const std::unique_ptr<QMenu> menu(editor_context_menu());
    int index = -1;
    // With a preset choice the menu is never shown; an index outside the list, or one for a
    // disabled entry, triggers nothing.
    if (TakeMenuChoice(index)) {
        // The answer a test chose: the entry at that place.
        const QList<QAction*> actions = menu->actions();
        if (index >= 0 && index < actions.size() && actions[index]->isEnabled())
            actions[index]->trigger();
        return;
    }
    menu->exec(at);
}

void TCustomEdit::ColorChanged()
{
    TWinControl::ColorChanged();
    apply_look();
}

void TCustomEdit::FontChanged()
{
    TWinControl::FontChanged();
    apply_look();
}

void TCustomEdit::apply_look()
{
    if (m_editor == nullptr)
        return;
    editor_set_frame(m_border_style != bsNone);
    // Any alignment other than centre or right justify maps to left.
    editor_set_alignment(m_alignment == taCenter         ? Qt::AlignHCenter
                         : m_alignment == taRightJustify ? Qt::AlignRight
                                                         : Qt::AlignLeft);
    QFont font(Font()->Name());
    // A height of 0 keeps the font's default size; a negative or positive height both become that
    // many pixels.
    if (Font()->Height() != 0)
        font.setPixelSize(std::abs(Font()->Height()));
    font.setBold(Font()->Style().Contains(fsBold));
    font.setItalic(Font()->Style().Contains(fsItalic));
    font.setUnderline(Font()->Style().Contains(fsUnderline));
    font.setStrikeOut(Font()->Style().Contains(fsStrikeOut));
    Editor()->setFont(font);
    // TColor keeps red in its low byte, so 0x0000FF becomes QColor(255, 0, 0); ColorToRGB first
    // turns system colours such as clWindow into RGB.
    const auto colour = [](TColor color) {
        const TColor rgb = ColorToRGB(color);
        return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
    };
    QPalette palette = Editor()->palette();
    palette.setColor(QPalette::Base, colour(Color()));
    palette.setColor(QPalette::Text, colour(Font()->Color()));
    Editor()->setPalette(palette);
}

// ---- TEdit and TMemo ---------------------------------------------------------------------------

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner)
{
}

QWidget* TEdit::make_editor()
{
    auto* editor = new QLineEdit;
    // The editor is the connection's context, so the connection ends with the editor.
    QObject::connect(editor, &QLineEdit::textChanged, editor, [this](const QString&) noexcept {
        forms::guarded_call(this, [this] { editor_changed(); });
    });
    return editor;
}

void TEdit::editor_set_text(const QString& text)
{
    static_cast<QLineEdit*>(Editor())->setText(text);
}

QString TEdit::editor_text() const
{
    return static_cast<QLineEdit*>(Editor())->text();
}

void TEdit::editor_select_all()
{
    static_cast<QLineEdit*>(Editor())->selectAll();
}

void TEdit::editor_set_frame(bool framed)
{
    static_cast<QLineEdit*>(Editor())->setFrame(framed);
}

void TEdit::editor_set_alignment(Qt::Alignment alignment)
{
    // Vertical centring is always added to the horizontal alignment.
    static_cast<QLineEdit*>(Editor())->setAlignment(alignment | Qt::AlignVCenter);
}

QMenu* TEdit::editor_context_menu()
{
    return static_cast<QLineEdit*>(Editor())->createStandardContextMenu();
}

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner)
{
    SetBounds(0, 0, 185, 89);
}

QWidget* TMemo::make_editor()
{
    auto* editor = new QPlainTextEdit;
    QObject::connect(editor, &QPlainTextEdit::textChanged, editor, [this]() noexcept {
        forms::guarded_call(this, [this] { editor_changed(); });
    });
    return editor;
}

void TMemo::editor_set_text(const QString& text)
{
    static_cast<QPlainTextEdit*>(Editor())->setPlainText(text);
}

QString TMemo::editor_text() const
{
    return static_cast<QPlainTextEdit*>(Editor())->toPlainText();
}

void TMemo::editor_select_all()
{
    static_cast<QPlainTextEdit*>(Editor())->selectAll();
}

void TMemo::editor_set_frame(bool framed)
{
    static_cast<QPlainTextEdit*>(Editor())->setFrameShape(framed ? QFrame::StyledPanel
                                                                 : QFrame::NoFrame);
}

// The alignment is set on the document's default text option, so it holds for the whole text.
void TMemo::editor_set_alignment(Qt::Alignment alignment)
{
    auto* memo = static_cast<QPlainTextEdit*>(Editor());
    QTextOption option = memo->document()->defaultTextOption();
    option.setAlignment(alignment);
    memo->document()->setDefaultTextOption(option);
}

QMenu* TMemo::editor_context_menu()
{
    return static_cast<QPlainTextEdit*>(Editor())->createStandardContextMenu();
}
}
