// What the menus' sources share: the search of a menu tree and the changes of an item's
// state that keep the platform's item in step.
#ifndef OSMARK_GUI_GADGETS_MENUS_INTERNAL_H
#define OSMARK_GUI_GADGETS_MENUS_INTERNAL_H

#include "osmark/menus.h"

#include <functional>

namespace osmark::menus {

// The first item of the menu tree (each item before its submenu's, depth first) that
// matches, or NULL.
MenuItem* find_item(Menu* menu, const std::function<bool(const MenuItem&)>& matches);
// Redraws the menu bar of every window whose menu strip holds the menu.
void redraw_bar(const Menu* menu);
// Checks or unchecks the item; checking one of a group unchecks its mates in the tree.
void set_checked(Menu* tree, MenuItem* item, bool checked);
void set_disabled(MenuItem* item, bool disabled);

}

#endif
