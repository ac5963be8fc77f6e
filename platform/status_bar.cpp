/*
 * Shows a row of sunken text labels in a plain widget and keeps their geometry in step with it.
 * AddPanel stores a label with its requested width and lays the row out at once; StatusBarWidget
 * asks for the same layout after each resize. The text lives only in the labels, and the panel
 * getters read text and position back from them.
 */
#include "platform/status_bar.h"

#include "platform/form.h"
#include "platform/qt_support.h"

#include <QLabel>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>

namespace dithora {

class StatusBarWidget : public QWidget {
public:
    StatusBarWidget(TStatusBar& bar, QWidget* parent) : QWidget(parent), bar_(bar) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        bar_.LayOutPanels();
    }

private:
    TStatusBar& bar_;
};

namespace {
// Panels sit this far apart and this far below the bar's top edge.
constexpr int PanelGap = 2;
constexpr int PanelTop = 2;
} // namespace

TStatusBar::TStatusBar(TWinControl* parent) : TControl(parent, &parent->Form()) {
    SetWidget(new StatusBarWidget(*this, parent->ClientWidget()));
}

void TStatusBar::AddPanel(int width, TAlignment alignment, const std::string& text) {
    auto* label = new QLabel(ToQt(text), Widget());
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setLineWidth(1);
    label->setIndent(2);
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (alignment == TAlignment::taCenter) {
        horizontal = Qt::AlignHCenter;
    } else if (alignment == TAlignment::taRightJustify) {
        horizontal = Qt::AlignRight;
    }
    label->setAlignment(horizontal | Qt::AlignVCenter);
    // A child added to a parent that is already visible stays hidden until it is shown.
    label->show();
    panels_.push_back({width, label});
    // The panel that was last until now shrinks back to its own width, so the whole row is laid
    // out again.
    LayOutPanels();
}

void TStatusBar::SetPanelText(int index, const std::string& text) {
    // A bad index throws std::out_of_range; a negative one turns into a huge value in the cast and
    // is caught the same way.
    panels_.at(static_cast<std::size_t>(index)).Label->setText(ToQt(text));
}

std::string TStatusBar::PanelText(int index) const {
    return FromQt(panels_.at(static_cast<std::size_t>(index)).Label->text());
}

int TStatusBar::PanelLeft(int index) const {
    return panels_.at(static_cast<std::size_t>(index)).Label->x();
}
int TStatusBar::PanelWidth(int index) const {
    return panels_.at(static_cast<std::size_t>(index)).Label->width();
}

void TStatusBar::LayOutPanels() {
    const int height = std::max(0, Widget()->height() - PanelTop);
    int left = 0;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        const bool last = i + 1 == panels_.size();
        // In a bar 300 wide, panels of 100, 50 and 80 start at 0, 102 and 154, and the last gets
        // 146 instead of 80. If the earlier panels use up the bar, the last one's width is 0, not
        // negative.
        const int width = last ? std::max(0, Widget()->width() - left) : panels_[i].Width;
        panels_[i].Label->setGeometry(left, PanelTop, width, height);
        left += width + PanelGap;
    }
}

} // namespace dithora
