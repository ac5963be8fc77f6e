/*
 * Builds a form's menu bar and menus on Qt actions. Each item wraps one QAction, which holds its
 * caption, check mark and shortcut. A mouse choice, a shortcut and Click all end in the action's
 * triggered signal, which runs OnClick through the application's Guard.
 */
#include "platform/widgets/menus.h"

#include "platform/widgets/application.h"
#include "platform/widgets/form.h"
#include "platform/widgets/qt_support.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

namespace dithora {

TMenuItem::TMenuItem(TForm& form, QAction* action) : TComponent(&form), form_(form), action_(action) {
    // OnClick is looked up at each trigger, so it may be assigned after construction.
    QObject::connect(action_, &QAction::triggered, action_, [this](bool) {
        if (OnClick) {
            form_.Application().Guard(OnClick);
        }
    });
}

TMenuItem* TMenuItem::Add(const std::string& caption) {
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
// Qt flips a checkable action before it emits triggered, so OnClick of a checked item already
// reads false here.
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
    // An unchecked item is not checkable at all, so the menu draws no empty box beside it.
    action_->setCheckable(checked);
    action_->setChecked(checked);
}

void TMenuItem::Click() {
    action_->trigger();
}

bool TMenuItem::SaveSubmenuScreenshot(const std::string& path) const {
    if (submenu_ == nullptr) {
        return false;
    }
    // A menu not yet shown may lack its final style and size, so both are settled before the grab.
    submenu_->ensurePolished();
    submenu_->adjustSize();
    return submenu_->grab().save(ToQt(path), "PNG");
}

TMainMenu::TMainMenu(TForm& form) : TComponent(&form), form_(form), bar_(new QMenuBar(form.Widget())) {
    bar_->setNativeMenuBar(false);
}

TMenuItem* TMainMenu::Add(const std::string& caption) {
    QMenu* menu = bar_->addMenu(ToQt(caption));
    auto* item = new TMenuItem(form_, menu->menuAction());
    // With the bar's menu stored here, the item's Add fills it instead of creating another.
    item->submenu_ = menu;
    return item;
}

} // namespace dithora
