#pragma once
// A horizontal scroll bar. OnChange fires on every change of Position, whether the user moved it
// or the program set it.

#include "platform/controls.h"

namespace dithora {

class TScrollBar : public TControl {
public:
    explicit TScrollBar(TWinControl* parent);

    int Min() const;
    int Max() const;
    int Position() const;
    int SmallChange() const;
    int LargeChange() const;
    int PageSize() const { return pageSize_; }
    void SetMin(int min);
    void SetMax(int max);
    void SetPosition(int position);
    void SetSmallChange(int step);
    void SetLargeChange(int step);
    // The thumb's share of the range; 0 gives the smallest thumb.
    void SetPageSize(int pageSize);

    TNotifyEvent OnChange;

private:
    int pageSize_ = 0;
};

} // namespace dithora
