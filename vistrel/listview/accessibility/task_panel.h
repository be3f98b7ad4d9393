// Task panels: a group of the list-view control that carries a small form of its own
// (TLqGroupTaskPanel), and that form (TLqTaskPanelForm), a child window whose background
// is the explorer bar's when visual styles are in use and its Color otherwise. The form's
// height follows the group's expanded state. Nothing in the control makes a form: the
// user of a group gives it one (SetTaskPanel) and places it.
#ifndef VISTREL_LISTVIEW_ACCESSIBILITY_TASK_PANEL_H
#define VISTREL_LISTVIEW_ACCESSIBILITY_TASK_PANEL_H

#include "framework/forms.h"
#include "listview/model/groups.h"

#include <memory>

namespace vistrel::listview {

class TLqCommonThemeManager;

class TLqTaskPanelForm : public fw::TCustomForm {
public:
    explicit TLqTaskPanelForm(fw::TComponent* AOwner);
    ~TLqTaskPanelForm() override;

    // Drawn with visual styles: only while not loading, with Themed set and visual styles
    // in use (never here, so the form fills with Color).
    bool Themed() const;
    // Loads the theme data again and, with a window, hides and shows the form and has it
    // painted anew.
    void SetThemed(bool value);
    TLqCommonThemeManager* Themes() const { return m_themes.get(); }

    void Dispatch(fw::TMessage& message) override;

protected:
    // A child window (outside the designer).
    void CreateParams(fw::TCreateParams& params) override;
    // The theme data follows the window.
    void CreateWnd() override;
    // OnShow, then the form's size is set to 0 by 0: whoever shows it places it.
    void DoShow() override;
    // Borderless (outside the designer).
    void Loaded() override;

private:
    bool designing() const { return ComponentState().Contains(fw::csDesigning); }
    void erase_background(fw::TMessage& message);
    void scrolled();

    std::unique_ptr<TLqCommonThemeManager> m_themes;
    bool m_themed = true;
};

// The height a new task-panel group has, and the default its Height declares.
constexpr int kLqTaskPanelDefaultHeight = 200;

class TLqGroupTaskPanel : public TLqBaseGroupStored {
public:
    explicit TLqGroupTaskPanel(TLqCollection* collection);
    // Frees the form.
    ~TLqGroupTaskPanel() override;

    // The form's height while the group is expanded.
    int Height() const { return m_height; }
    // Lays the groups out again; the form keeps its height until the group's Expanded
    // changes.
    void SetHeight(int value);
    bool TaskWindowCreated() const { return m_task_panel != nullptr; }
    TLqTaskPanelForm* TaskPanel() const { return m_task_panel; }
    // Takes the form over (the one held before is freed); its height follows the group's
    // state from the next change of Expanded on.
    void SetTaskPanel(TLqTaskPanelForm* form);
    // Then the form's height: Height when expanded, 0 when collapsed.
    void SetExpanded(bool value) override;
    // The group's record (version 6 whatever is asked), then Height as 4 bytes; a stream
    // that ends before them leaves Height as it was.
    void LoadFromStream(fw::TStream* S, int& version) override;
    void SaveToStream(fw::TStream* S, int version) override;

private:
    int m_height = kLqTaskPanelDefaultHeight;
    TLqTaskPanelForm* m_task_panel = nullptr;
};

}

#endif
