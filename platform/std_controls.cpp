/*
 * Implements the standard controls as thin wrappers, each creating one Qt widget in its parent's
 * client area and handing it to SetWidget. Captions, text and check states are read from and
 * written to that widget, while the Qt signals are turned into OnClick or OnChange through Fire.
 * The radio group does more: it keeps its own buttons, a QButtonGroup and the chosen index in
 * agreement, and places the buttons itself. Apart from TButton's, these events also follow changes
 * made from code.
 */
#include "platform/std_controls.h"

#include "platform/form.h"
#include "platform/qt_support.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSignalBlocker>

#include <algorithm>

namespace dithora {

namespace {

// A group box drawn as the form designer draws it: an etched frame whose top edge runs through the
// middle of the caption, the caption on the face colour just inside the left edge.
class GroupFrame : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    // The etched look is a dark rectangle with light lines one pixel further right and down. For a
    // box of 100 by 60 and a font 16 high, top is 8: the dark frame spans x 0 to 98 and y 8 to 58,
    // with light lines at x 1 and 99 and y 9 and 59.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const int top = metrics.height() / 2;
        const QPalette& colours = palette();
        painter.setPen(colours.color(QPalette::Dark));
        painter.drawRect(0, top, width() - 2, height() - top - 2);
        painter.setPen(colours.color(QPalette::Light));
        painter.drawLine(1, top + 1, width() - 3, top + 1);
        painter.drawLine(1, top + 1, 1, height() - 3);
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
        painter.drawLine(width() - 1, top, width() - 1, height() - 1);
        const QString caption = title();
        if (!caption.isEmpty()) {
            // Painted after the frame, because the fill has to erase the piece of the top edge
            // behind the caption. The 4 extra pixels leave 2 on each side of the centred text.
            const QRect box(8, 0, metrics.horizontalAdvance(caption) + 4, metrics.height());
            painter.fillRect(box, colours.color(QPalette::Window));
            painter.setPen(colours.color(QPalette::WindowText));
            painter.drawText(box, Qt::AlignCenter, caption);
        }
    }
};

// A group box that lays its radio buttons out again whenever its size changes.
class RadioGroupWidget : public GroupFrame {
public:
    RadioGroupWidget(std::function<void()> layOut, QWidget* parent)
        : GroupFrame(parent), layOut_(std::move(layOut)) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        GroupFrame::resizeEvent(event);
        layOut_();
    }

private:
    std::function<void()> layOut_;
};

} // namespace

TLabel::TLabel(TWinControl* parent) : TControl(parent, &parent->Form()) {
    auto* label = new QLabel(parent->ClientWidget());
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetWidget(label);
}

void TLabel::SetCaption(const std::string& caption) {
    auto* label = static_cast<QLabel*>(Widget());
    label->setText(ToQt(caption));
    label->adjustSize();
}

// The label takes the size its text needs, so of the bounds passed in, the width and height give
// way to that size.
void TLabel::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    Widget()->adjustSize();
}

void TLabel::SetFont(const TFont& font) {
    TControl::SetFont(font);
    // A new font changes the room the text needs, so the label is measured again.
    Widget()->adjustSize();
}

std::string TLabel::Caption() const {
    return FromQt(static_cast<QLabel*>(Widget())->text());
}

TGroupBox::TGroupBox(TWinControl* parent) : TWinControl(parent, &parent->Form()) {
    SetWidget(new GroupFrame(parent->ClientWidget()));
}

void TGroupBox::SetCaption(const std::string& caption) {
    static_cast<QGroupBox*>(Widget())->setTitle(ToQt(caption));
}

std::string TGroupBox::Caption() const {
    return FromQt(static_cast<QGroupBox*>(Widget())->title());
}

TRadioGroup::TRadioGroup(TWinControl* parent) : TWinControl(parent, &parent->Form()) {
    auto* box = new RadioGroupWidget([this] { LayOutButtons(); }, parent->ClientWidget());
    SetWidget(box);
    // The group is a child of the box and is destroyed with it.
    group_ = new QButtonGroup(box);
    group_->setExclusive(true);
    // Moving the choice toggles two buttons, one off and one on; only the one going on counts. The
    // index is stored before OnClick fires, so the handler already reads the new choice.
    QObject::connect(group_, &QButtonGroup::idToggled, box, [this](int id, bool checked) {
        if (checked && id != itemIndex_) {
            itemIndex_ = id;
            Fire(OnClick);
        }
    });
}

void TRadioGroup::SetCaption(const std::string& caption) {
    static_cast<QGroupBox*>(Widget())->setTitle(ToQt(caption));
}

std::string TRadioGroup::Caption() const {
    return FromQt(static_cast<QGroupBox*>(Widget())->title());
}

void TRadioGroup::SetItems(const std::vector<std::string>& items) {
    for (QWidget* button : buttons_) {
        // Deleting a button also takes it out of the button group, which frees its id for the new
        // list.
        delete button;
    }
    buttons_.clear();
    items_ = items;
    itemIndex_ = -1;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto* button = new QRadioButton(ToQt(items_[i]), Widget());
        // The id is the item's index, which is what lets the toggle handler store it directly in
        // itemIndex_.
        group_->addButton(button, static_cast<int>(i));
        button->show();
        buttons_.push_back(button);
    }
    LayOutButtons();
}

// A valid index only checks its button; the toggle handler then updates itemIndex_ and fires
// OnClick, and choosing the current item again does nothing. An index out of range clears the
// choice without firing OnClick, since the handler ignores buttons going off.
void TRadioGroup::SetItemIndex(int index) {
    if (index < 0 || index >= static_cast<int>(buttons_.size())) {
        // An exclusive group does not let its checked button be unchecked, so the rule is lifted
        // while the buttons are cleared.
        group_->setExclusive(false);
        for (QWidget* button : buttons_) {
            static_cast<QRadioButton*>(button)->setChecked(false);
        }
        group_->setExclusive(true);
        itemIndex_ = -1;
        return;
    }
    static_cast<QRadioButton*>(buttons_[static_cast<std::size_t>(index)])->setChecked(true);
}

QWidget* TRadioGroup::ItemWidget(int index) const {
    return buttons_.at(static_cast<std::size_t>(index));
}

bool TRadioGroup::ItemsFit() const {
    // A button may reach over the frame (LayOutButtons), its text must not: the room ends at the
    // frame's inner edge.
    const QRect inside = static_cast<const QGroupBox*>(Widget())->contentsRect();
    // QRect::right() is the last pixel inside, hence the 1 added to compare with a left edge plus
    // a width. The size hint is used because the button's actual width is set by the layout and
    // says nothing about its text. A group without buttons fits.
    return std::all_of(buttons_.begin(), buttons_.end(), [&inside](const QWidget* button) {
        return button->geometry().left() + button->sizeHint().width() <= inside.right() + 1;
    });
}

void TRadioGroup::LayOutButtons() {
    if (buttons_.empty()) {
        return;
    }
    // The buttons share the height under the caption equally, each centred in its share.
    const QWidget* box = Widget();
    const int top = QFontMetrics(box->font()).height() + 2;
    // A box 100 high with a font 16 high has top 18, so three buttons get (100 - 18 - 4) / 3 = 26
    // pixels each; buttons 20 high then sit at y 21, 47 and 73. The lower bound of 1 keeps the
    // share positive in a box too small for its buttons.
    const int share = std::max(1, (box->height() - top - 4) / static_cast<int>(buttons_.size()));
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        QWidget* button = buttons_[i];
        const int height = std::min(share, button->sizeHint().height());
        button->setGeometry(6, top + static_cast<int>(i) * share + (share - height) / 2,
                            std::max(0, box->width() - 8), height);
    }
}

TCheckBox::TCheckBox(TWinControl* parent) : TControl(parent, &parent->Form()) {
    auto* box = new QCheckBox(parent->ClientWidget());
    SetWidget(box);
    // The signal comes with each change of state, by the user or by SetChecked; setting the state
    // it already has fires nothing.
    QObject::connect(box, &QCheckBox::toggled, box, [this](bool) { Fire(OnClick); });
}

void TCheckBox::SetCaption(const std::string& caption) {
    static_cast<QCheckBox*>(Widget())->setText(ToQt(caption));
}

std::string TCheckBox::Caption() const {
    return FromQt(static_cast<QCheckBox*>(Widget())->text());
}
bool TCheckBox::Checked() const {
    return static_cast<QCheckBox*>(Widget())->isChecked();
}
void TCheckBox::SetChecked(bool checked) {
    static_cast<QCheckBox*>(Widget())->setChecked(checked);
}

TEdit::TEdit(TWinControl* parent) : TControl(parent, &parent->Form()) {
    auto* edit = new QLineEdit(parent->ClientWidget());
    SetWidget(edit);
    // textChanged, unlike textEdited, also reports text set from code, so SetText fires OnChange
    // when the text differs.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this](const QString&) { Fire(OnChange); });
}

std::string TEdit::Text() const {
    return FromQt(static_cast<QLineEdit*>(Widget())->text());
}
void TEdit::SetText(const std::string& text) {
    static_cast<QLineEdit*>(Widget())->setText(ToQt(text));
}

TComboBox::TComboBox(TWinControl* parent) : TControl(parent, &parent->Form()) {
    auto* box = new QComboBox(parent->ClientWidget());
    box->setEditable(false);
    SetWidget(box);
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [this](int) { Fire(OnChange); });
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
    auto* box = static_cast<QComboBox*>(Widget());
    // Clearing the list and adding its first item both move the current index, which would fire
    // OnChange while the list is half filled. Afterwards a list that isn't empty has item 0
    // selected, without an event.
    const QSignalBlocker quiet(box);
    box->clear();
    for (const std::string& item : items) {
        box->addItem(ToQt(item));
    }
    items_ = items;
}

int TComboBox::ItemIndex() const {
    return static_cast<const QComboBox*>(Widget())->currentIndex();
}

// An index of -1 leaves nothing selected. OnChange fires only if the index really changes.
void TComboBox::SetItemIndex(int index) {
    static_cast<QComboBox*>(Widget())->setCurrentIndex(index);
}

TButton::TButton(TWinControl* parent) : TControl(parent, &parent->Form()) {
    auto* button = new QPushButton(parent->ClientWidget());
    // Qt makes push buttons in a dialog auto-default, which would let Enter press one that was
    // never chosen as the default.
    button->setAutoDefault(false);
    button->setDefault(false);
    SetWidget(button);
    QObject::connect(button, &QPushButton::clicked, button, [this] { Click(); });
}

void TButton::SetCaption(const std::string& caption) {
    static_cast<QPushButton*>(Widget())->setText(ToQt(caption));
}

std::string TButton::Caption() const {
    return FromQt(static_cast<QPushButton*>(Widget())->text());
}

// A mouse click and a call from code take this same path. The handler runs first, while the form
// is still open, and modalResult_ is read only afterwards. The result is handed to the form before
// Close, so it is in place when closing starts.
void TButton::Click() {
    Fire(OnClick);
    if (modalResult_ != mrNone) {
        Form().SetModalResult(modalResult_);
        Form().Close();
    }
}

} // namespace dithora
