#pragma once
// Labels, group boxes, radio groups, check boxes, text boxes, drop-down lists and push buttons.

#include "platform/controls.h"

#include <string>
#include <vector>

class QButtonGroup;

namespace dithora {

// A label sizes itself to its caption (AutoSize): a position given with SetBounds is kept, the size
// follows the text in the font actually installed.
class TLabel : public TControl {
public:
    explicit TLabel(TWinControl* parent);
    void SetCaption(const std::string& caption);
    std::string Caption() const;
    void SetBounds(int left, int top, int width, int height);
    void SetFont(const TFont& font);
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TWinControl* parent);
    void SetCaption(const std::string& caption);
    std::string Caption() const;
};

// A group box of radio buttons, one per item, spread evenly down the box. ItemIndex -1: none.
class TRadioGroup : public TWinControl {
public:
    explicit TRadioGroup(TWinControl* parent);
    void SetCaption(const std::string& caption);
    std::string Caption() const;
    void SetItems(const std::vector<std::string>& items);
    const std::vector<std::string>& Items() const { return items_; }
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    // The radio button of one item, for tests that click it like a user.
    QWidget* ItemWidget(int index) const;
    // Whether every item's button, mark and text, fits the width the group gives it in the font it
    // is drawn with now.
    bool ItemsFit() const;

    // Fires whenever ItemIndex changes, by a click or from code.
    TNotifyEvent OnClick;

private:
    void LayOutButtons();
    std::vector<std::string> items_;
    std::vector<QWidget*> buttons_;
    QButtonGroup* group_;
    int itemIndex_ = -1;
};

class TCheckBox : public TControl {
public:
    explicit TCheckBox(TWinControl* parent);
    void SetCaption(const std::string& caption);
    std::string Caption() const;
    bool Checked() const;
    void SetChecked(bool checked);
    // Fires on every change of Checked, by a click or from code.
    TNotifyEvent OnClick;
};

// A one-line text box.
class TEdit : public TControl {
public:
    explicit TEdit(TWinControl* parent);
    std::string Text() const;
    void SetText(const std::string& text);
    // Fires on every change of Text, by typing or from code.
    TNotifyEvent OnChange;
};

// A drop-down list of fixed items, one of which is chosen (ItemIndex; -1: none); nothing can be typed.
class TComboBox : public TControl {
public:
    explicit TComboBox(TWinControl* parent);
    // Replaces the items; the first is chosen, without OnChange.
    void SetItems(const std::vector<std::string>& items);
    const std::vector<std::string>& Items() const { return items_; }
    int ItemIndex() const;
    void SetItemIndex(int index);
    // Fires on every change of ItemIndex, by the user or from code.
    TNotifyEvent OnChange;

private:
    std::vector<std::string> items_;
};

// A push button. Neither default nor cancel: Enter and Esc don't press it. A button whose
// ModalResult isn't mrNone closes its form with that result after OnClick, whatever OnClick did.
class TButton : public TControl {
public:
    explicit TButton(TWinControl* parent);
    void SetCaption(const std::string& caption);
    std::string Caption() const;
    void SetModalResult(int result) { modalResult_ = result; }
    int ModalResult() const { return modalResult_; }
    // Presses the button as a click does.
    void Click();
    TNotifyEvent OnClick;

private:
    int modalResult_ = 0;
};

} // namespace dithora
