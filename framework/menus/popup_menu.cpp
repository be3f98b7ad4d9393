// Menu items and popup menus on QMenu.

#include "framework/menus.h"
#include "menus/menu_choice.h"

#include <QtCore/QPoint>
#include <QtGui/QAction>
#include <QtGui/QFont>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <map>
#include <memory>

namespace fw {

// ---- TMenuItem ---------------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner)
{
}

TMenuItem::~TMenuItem()
{
    // Leaving the parent first means the parent's list never keeps a pointer to a freed item.
    if (m_parent != nullptr)
        m_parent->Remove(this);
    // Each item leaves this list (and its owner's) as it goes, so none is freed twice,
    // whichever of owner and parent goes first.
    while (!m_items.empty())
        Free(m_items.back());
}

TMenuItem* TMenuItem::Items(int index) const
{
    // Raises EMenuError for any index outside 0 .. Count() - 1.
    if (index < 0 || index >= Count())
        throw EMenuError(QStringLiteral("Menu index out of range"));
    return m_items[static_cast<size_t>(index)];
}

int TMenuItem::MenuIndex() const
{
    // Without a parent the index is -1; otherwise it is found by a linear search of the siblings.
    if (m_parent == nullptr)
        return -1;
    const auto& siblings = m_parent->m_items;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void TMenuItem::Add(TMenuItem* item)
{
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item)
{
    if (item == nullptr)
        return;
    // Walks from this item up through its parents, refusing an item that is this one or one above
    // it, since adding it would make a loop.
    for (const TMenuItem* above = this; above != nullptr; above = above->m_parent) {
        if (above == item)
            throw EMenuError(QStringLiteral("Menu inserted twice"));
    }
    // An item has at most one parent, so moving it takes it out of the old one; the index is
    // checked against Count() after that removal.
    if (item->m_parent != nullptr)
        item->m_parent->Remove(item);
    if (index < 0 || index > Count())
        throw EMenuError(QStringLiteral("Menu index out of range"));
    m_items.insert(m_items.begin() + index, item);
    item->m_parent = this;
}

void TMenuItem::Remove(TMenuItem* item)
{
    // Items that are not direct children are ignored; the item is detached, not freed.
    if (item == nullptr || item->m_parent != this)
        return;
    std::erase(m_items, item);
    item->m_parent = nullptr;
}

void TMenuItem::Delete(int index)
{
    Remove(Items(index));
}

void TMenuItem::Clear()
{
    // Each Free takes the item out of this list in its destructor, so the loop ends.
    while (!m_items.empty())
        Free(m_items.back());
}

void TMenuItem::Click()
{
    if (OnClick)
        OnClick(this);
}

// ---- TPopupMenu --------------------------------------------------------------------------------

namespace {

using ActionItems = std::map<const QAction*, TMenuItem*>;

void build_menu(QMenu& menu, const TMenuItem& parent, ActionItems& items)
{
    // Hidden items are skipped. An item with children becomes a submenu, with no entry in items,
    // so it can never be clicked itself. Only checked items are made checkable, and the default
    // item is shown in bold.
    for (int i = 0; i < parent.Count(); ++i) {
        TMenuItem* item = parent.Items(i);
        if (!item->Visible())
            continue;
        if (item->IsLine()) {
            menu.addSeparator();
            continue;
        }
        if (item->Count() > 0) {
            QMenu* submenu = menu.addMenu(item->Caption());
            submenu->setEnabled(item->Enabled());
            build_menu(*submenu, *item, items);
            continue;
        }
        QAction* action = menu.addAction(item->Caption());
        action->setEnabled(item->Enabled());
        if (item->Checked()) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (item->Default()) {
            QFont font = action->font();
            font.setBold(true);
            action->setFont(font);
        }
        items.emplace(action, item);
    }
}

// Searches the whole tree, depth first.
bool holds(const TMenuItem& parent, const TMenuItem* wanted)
{
    for (int i = 0; i < parent.Count(); ++i) {
        const TMenuItem* item = parent.Items(i);
        if (item == wanted || holds(*item, wanted))
            return true;
    }
    return false;
}

}

// The root item has no owner; the destructor frees it.
TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), m_items(new TMenuItem(nullptr))
{
}

TPopupMenu::~TPopupMenu()
{
    Free(m_items);
}

void TPopupMenu::SetPopupComponent(TComponent* component)
{
    // A free notification lets Notification clear the pointer when the component is freed.
    if (m_popup_component != nullptr)
        m_popup_component->RemoveFreeNotification(this);
    m_popup_component = component;
    if (component != nullptr)
        component->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == m_popup_component)
        m_popup_component = nullptr;
}

void TPopupMenu::Popup(int x, int y)
{
    // OnPopup runs before the menu is built, so it can change the items.
    if (OnPopup)
        OnPopup(this);
    TMenuItem* chosen = nullptr;
    {
        std::unique_ptr<QMenu> menu;
        ActionItems items;
        // Without a QApplication no menu is built, and only a test's choice can pick an item.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
            menu = std::make_unique<QMenu>();
            build_menu(*menu, *m_items, items);
        }
        int index = -1;
        // A test's choice is taken first and used up. Its index counts every top-level item,
        // hidden ones and lines included; an index that names no clickable item picks nothing.
        if (TakeMenuChoice(index)) {
            // The answer a test chose: the entry at that place among the items.
            if (index >= 0 && index < m_items->Count()) {
                TMenuItem* item = m_items->Items(index);
                if (item->Visible() && item->Enabled() && !item->IsLine() && item->Count() == 0)
                    chosen = item;
            }
        } else if (menu != nullptr && !menu->isEmpty()) {
            // exec returns null when the menu is dismissed, and that finds no item.
            const QAction* action = menu->exec(QPoint(x, y));
            if (const auto found = items.find(action); found != items.end())
                chosen = found->second;
        }
    }
    // The menu has closed; a handler of OnPopup or of the menu's time may have taken
    // the item away.
    if (chosen != nullptr && holds(*m_items, chosen))
        chosen->Click();
}

}
