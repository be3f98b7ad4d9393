// A test's answer for the next menu: kept by the framework itself, so that the product's
// libraries carry no hook for it.

#include "menus/menu_choice.h"
#include "framework/menus.h"

#include <atomic>
#include <climits>

namespace fw {

namespace {

constexpr int kNoChoice = INT_MIN;
std::atomic<int> g_menu_choice{kNoChoice};

}

bool TakeMenuChoice(int& index)
{
    const int choice = g_menu_choice.exchange(kNoChoice);
    if (choice == kNoChoice)
        return false;
    index = choice;
    return true;
}

namespace scripted_menus {

void ChooseItem(int index)
{
    g_menu_choice.store(index);
}

void Forget()
{
    g_menu_choice.store(kNoChoice);
}

}

}
