#pragma once
// The component and control bases of the form-library stand-in. A control wraps one Qt widget; the
// Qt types stay behind forward declarations so that the windows never see Qt.
//
// Ownership: a form owns every component created on it (controls, menus, dialogs) and destroys them
// with itself. Positions are pixels within the parent's client area: a form's area below its menu
// bar, or a group box's whole area.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace dithora {

class TApplication;
class TForm;
class TWinControl;

using TNotifyEvent = std::function<void()>;

// A font as the form designer gives it: Height < 0 is the character height in pixels. Names that are
// not installed map to the nearest sans serif at the same pixel size.
struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;
    bool Bold = false;
};

class TComponent {
public:
    explicit TComponent(TComponent* owner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    std::string Name;

protected:
    // Destroys the owned components, the last created first.
    void DestroyComponents();

private:
    std::vector<std::unique_ptr<TComponent>> components_;
};

class TControl : public TComponent {
public:
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    void SetBounds(int left, int top, int width, int height);

    bool Visible() const;
    void SetVisible(bool visible);
    void SetFont(const TFont& font);
    void SetTabOrder(int tabOrder) { tabOrder_ = tabOrder; }
    int TabOrder() const { return tabOrder_; }
    // false: Tab passes the control by; a click or its access key still reaches it.
    void SetTabStop(bool tabStop);

    // Paints the control now, not at the next idle moment.
    void Repaint();

    TForm& Form() const { return *form_; }
    TApplication& Application() const;
    TWinControl* Parent() const { return parent_; }
    // The wrapped widget, for the platform layer and for tests that drive it like a user.
    QWidget* Widget() const { return widget_; }

protected:
    // A control on parent; form is the owner for a form itself (parent nullptr).
    TControl(TWinControl* parent, TForm* form);
    // Takes the widget (already a child of the parent's client area).
    void SetWidget(QWidget* widget);
    // Runs an event handler inside the application's guard.
    void Fire(const TNotifyEvent& handler) const;

private:
    TWinControl* parent_;
    TForm* form_;
    QWidget* widget_ = nullptr;
    int tabOrder_ = -1;
};

// A control that holds other controls.
class TWinControl : public TControl {
public:
    // The widget that children are placed on.
    virtual QWidget* ClientWidget() const { return Widget(); }
    const std::vector<TControl*>& Controls() const { return controls_; }

protected:
    using TControl::TControl;

private:
    friend class TControl;
    std::vector<TControl*> controls_;
};

} // namespace dithora
