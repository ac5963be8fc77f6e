#pragma once
// A form's menu bar and its items. Captions use "&" before the access key; a caption of "-" makes a
// separator. An item that gets items of its own becomes a submenu.

#include "platform/controls.h"

#include <string>

class QAction;
class QMenu;
class QMenuBar;

namespace dithora {

class TMainMenu;

class TMenuItem : public TComponent {
public:
    // Appends an item to this one, turning it into a submenu.
    TMenuItem* Add(const std::string& caption);

    std::string Caption() const;
    bool Checked() const;
    void SetChecked(bool checked);
    // A radio item shows a round check mark and is one of the exclusive choice of the radio items of
    // its menu: checking it unchecks the others.
    void SetRadioItem(bool radio);
    bool RadioItem() const { return radio_; }
    bool IsSeparator() const;
    // The key that chooses the item from anywhere in its window, in the toolkit's portable form
    // ("Ctrl+O"); the menu shows it beside the caption. Empty: none.
    void SetShortCut(const std::string& keys);
    std::string ShortCut() const;
    // Chooses the item as a click does: runs OnClick inside the guard.
    void Click();

    TNotifyEvent OnClick;

    QAction* Action() const { return action_; }

private:
    friend class TMainMenu;
    friend class TPopupMenu;
    TMenuItem(TForm& form, QAction* action);
    TForm& form_;
    QAction* action_;
    QMenu* submenu_ = nullptr;
    bool radio_ = false;
};

class TMainMenu : public TComponent {
public:
    // The form's menu bar, shown above its client area.
    explicit TMainMenu(TForm& form);
    // Appends a top-level item.
    TMenuItem* Add(const std::string& caption);
    QMenuBar* MenuBar() const { return bar_; }

private:
    TForm& form_;
    QMenuBar* bar_;
};

// A context menu of a form: it drops down where the client area is right-clicked, and its items'
// shortcuts work anywhere in the form's window.
class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TForm& form);
    TMenuItem* Add(const std::string& caption);

private:
    TForm& form_;
};

} // namespace dithora
