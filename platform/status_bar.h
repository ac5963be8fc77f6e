#pragma once
// A status bar of text panels laid out left to right; the last panel reaches the right end of the
// bar whatever its width. There is no size grip.

#include "platform/controls.h"

#include <string>
#include <vector>

class QLabel;

namespace dithora {

enum class TAlignment { taLeftJustify, taCenter, taRightJustify };

class TStatusBar : public TControl {
public:
    explicit TStatusBar(TWinControl* parent);

    // Appends a panel.
    void AddPanel(int width, TAlignment alignment, const std::string& text = {});
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    void SetPanelText(int index, const std::string& text);
    std::string PanelText(int index) const;
    // Left edge and width of a panel as laid out now.
    int PanelLeft(int index) const;
    int PanelWidth(int index) const;

private:
    friend class StatusBarWidget;
    void LayOutPanels();
    struct Panel {
        int Width;
        QLabel* Label;
    };
    std::vector<Panel> panels_;
};

} // namespace dithora
