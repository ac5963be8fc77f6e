/*
 * Reads a form's keyboard order from Qt's focus chain and renders windows and menus into PNG
 * files. FocusSequence gathers the form's controls, follows the chain once round, turns each
 * focusable widget into the Name of the control holding it, and rotates the list to a fixed start.
 * The three capture functions grab a widget directly and report whether the file was written.
 */
#include "platform/inspect.h"

#include "platform/qt_support.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

namespace dithora {

std::vector<std::string> FocusSequence(const TForm& form) {
    // Which control a widget belongs to: the control whose widget is it or one of its ancestors.
    std::vector<const TControl*> all;
    // Depth-first walk with an explicit stack. The form seeds it but never enters the list, so a
    // widget held by no control other than the form has no owner and gives no name.
    std::vector<const TWinControl*> pending{&form};
    while (!pending.empty()) {
        const TWinControl* container = pending.back();
        pending.pop_back();
        for (const TControl* control : container->Controls()) {
            all.push_back(control);
            if (auto* child = dynamic_cast<const TWinControl*>(control)) {
                pending.push_back(child);
            }
        }
    }
    auto owner = [&all](QWidget* widget) -> const TControl* {
        for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
            for (const TControl* control : all) {
                if (control->Widget() == w) {
                    return control;
                }
            }
        }
        return nullptr;
    };

    QWidget* window = form.Widget();
    std::vector<std::string> names;
    QWidget* start = window->nextInFocusChain();
    QWidget* widget = start;
    do {
        // Visibility is asked relative to the window, so the result is the same whether or not the
        // form is on the screen yet.
        if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isVisibleTo(window) &&
            widget->isEnabled()) {
            if (const TControl* control = owner(widget); control != nullptr) {
                // The radio buttons of one group all map to that group. Only neighbouring repeats
                // are dropped: A, A, B becomes A, B, while A, B, A stays as it is.
                if (names.empty() || names.back() != control->Name) {
                    names.push_back(control->Name);
                }
            }
        }
        widget = widget->nextInFocusChain();
    } while (widget != start && widget != nullptr);
    // The chain is a ring; start it at the form's first control in tab order.
    const TControl* first = nullptr;
    for (const TControl* control : form.Controls()) {
        // Negative tab orders are passed over, and on a tie the earlier control wins.
        if (control->TabOrder() >= 0 && (first == nullptr || control->TabOrder() < first->TabOrder())) {
            first = control;
        }
    }
    if (first != nullptr) {
        if (auto it = std::find(names.begin(), names.end(), first->Name); it != names.end()) {
            // Names B, C, A with A first become A, B, C. If the first control is not among the
            // names, the order stays as the chain gave it.
            std::rotate(names.begin(), it, names.end());
        }
    }
    return names;
}

bool SaveScreenshot(const TForm& form, const std::string& path) {
    return form.Widget()->grab().save(ToQt(path), "PNG");
}

bool SaveSubmenuScreenshot(const TMenuItem& item, const std::string& path) {
    QMenu* submenu = item.Action()->menu<QMenu*>();
    if (submenu == nullptr) {
        return false;
    }
    // The menu may never have been shown, so it needs its style and its size before it can be
    // drawn as it would appear.
    submenu->ensurePolished();
    submenu->adjustSize();
    return submenu->grab().save(ToQt(path), "PNG");
}

bool CaptureAndCloseModalWindow(const std::string& path) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
        return false;
    }
    const bool saved = modal->grab().save(ToQt(path), "PNG");
    // Closed even when saving failed, so that the modal loop can end; the result tells only about
    // the file.
    modal->close();
    return saved;
}

} // namespace dithora
