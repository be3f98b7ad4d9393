// The answer a test left for the next menu the framework shows (fw::scripted_menus::ChooseItem).
#ifndef FRAMEWORK_MENUS_MENU_CHOICE_H
#define FRAMEWORK_MENUS_MENU_CHOICE_H

namespace fw {

// True and the index when a test chose one; the answer is used up.
bool TakeMenuChoice(int& index);

}

#endif
