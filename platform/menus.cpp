/*
 * Wraps Qt actions as menu items and builds them into a menu bar, submenus or a context menu. Each
 * Add creates a QAction, or takes the one of a new QMenu, and hands it to a TMenuItem; caption,
 * check mark and shortcut are then kept in the action itself. A mouse choice, a shortcut and Click
 * all end in the action's triggered signal, which runs OnClick through the application's Guard.
 */
#include "platform/menus.h"

#include "platform/application.h"
#include "platform/form.h"
#include "platform/qt_support.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

namespace dithora {

TMenuItem::TMenuItem(TForm& form, QAction* action) : TComponent(&form), form_(form), action_(action) {
    // OnClick is looked up when the action triggers, so it may be assigned or replaced after
    // construction. The lambda holds this, so the item must live as long as its action can
    // trigger.
    QObject::connect(action_, &QAction::triggered, action_, [this](bool) {
        if (OnClick) {
            form_.Application().Guard(OnClick);
        }
    });
}

TMenuItem* TMenuItem::Add(const std::string& caption) {
    // The submenu is made at the first Add; until then the item is a plain action.
    if (submenu_ == nullptr) {
        submenu_ = new QMenu(action_->text(), form_.Widget());
        action_->setMenu(submenu_);
    }
    QAction* action = caption == "-" ? submenu_->addSeparator() : submenu_->addAction(ToQt(caption));
    return new TMenuItem(form_, action);
}

std::string TMenuItem::Caption() const {
    return action_->isSeparator() ? "-" : FromQt(action_->text());
}
bool TMenuItem::Checked() const {
    return action_->isChecked();
}
bool TMenuItem::IsSeparator() const {
    return action_->isSeparator();
}

void TMenuItem::SetShortCut(const std::string& keys) {
    action_->setShortcut(QKeySequence(ToQt(keys), QKeySequence::PortableText));
}
std::string TMenuItem::ShortCut() const {
    return FromQt(action_->shortcut().toString(QKeySequence::PortableText));
}

void TMenuItem::SetChecked(bool checked) {
    // An unchecked item is not checkable at all, so the menu draws no empty box beside it; a radio
    // item stays checkable, so its group draws the empty circle.
    action_->setCheckable(checked || radio_);
    action_->setChecked(checked);
}

void TMenuItem::SetRadioItem(bool radio) {
    radio_ = radio;
    if (!radio) {
        if (QActionGroup* group = action_->actionGroup()) {
            group->removeAction(action_);
        }
        // A checked item keeps its mark after leaving the group, and an unchecked one loses its
        // empty box.
        action_->setCheckable(action_->isChecked());
        return;
    }
    // The radio items of one menu share one exclusive group, kept as a child of that menu.
    QObject* menu = nullptr;
    // Items of a bar menu or submenu find their QMenu here. A context menu item is attached to the
    // client widget instead, so its group is kept under the action's parent, that same widget.
    for (QObject* owner : action_->associatedObjects()) {
        if (qobject_cast<QMenu*>(owner) != nullptr) {
            menu = owner;
            break;
        }
    }
    QObject* parent = menu != nullptr ? menu : action_->parent();
    // Later radio items find the group by its object name. Looking at direct children only keeps a
    // group nested deeper from being taken.
    auto* group = parent->findChild<QActionGroup*>(QStringLiteral("RadioItems"), Qt::FindDirectChildrenOnly);
    if (group == nullptr) {
        group = new QActionGroup(parent);
        group->setObjectName(QStringLiteral("RadioItems"));
        group->setExclusive(true);
    }
    action_->setCheckable(true);
    group->addAction(action_);
}

// Qt flips a checkable action before it emits triggered, so the OnClick of a checked item that is
// not a radio item already sees Checked() as false.
void TMenuItem::Click() {
    action_->trigger();
}

TMainMenu::TMainMenu(TForm& form) : TComponent(&form), form_(form), bar_(new QMenuBar(form.Widget())) {
    // Keeps the bar inside the window on desktops that would otherwise move it into a system-wide
    // menu bar.
    bar_->setNativeMenuBar(false);
}

TMenuItem* TMainMenu::Add(const std::string& caption) {
    QMenu* menu = bar_->addMenu(ToQt(caption));
    auto* item = new TMenuItem(form_, menu->menuAction());
    // Set here so that a later Add on the item fills this menu and does not create a second one.
    item->submenu_ = menu;
    return item;
}

TPopupMenu::TPopupMenu(TForm& form) : TComponent(&form), form_(form) {
    // Under this policy Qt builds the context menu from the widget's own action list, so Add only
    // has to append actions to the client widget.
    form.ClientWidget()->setContextMenuPolicy(Qt::ActionsContextMenu);
}

TMenuItem* TPopupMenu::Add(const std::string& caption) {
    auto* action = new QAction(ToQt(caption), form_.ClientWidget());
    if (caption == "-") {
        action->setSeparator(true);
    }
    form_.ClientWidget()->addAction(action);
    return new TMenuItem(form_, action);
}

} // namespace dithora
