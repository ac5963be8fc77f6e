#pragma once
// A top-level window: caption, border style, menu bar, client area, modal runs.

#include "platform/controls.h"

#include <functional>
#include <string>

class QWidget;

namespace dithora {

class TMainMenu;
class FormWindow;

enum class TFormBorderStyle { bsSizeable, bsSingle, bsToolWindow };
enum class TFormStyle { fsNormal, fsStayOnTop };
// poDefault: the window system places the window; poDesigned: at Left, Top.
enum class TPosition { poDefault, poDesigned };

enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TForm : public TWinControl {
public:
    explicit TForm(TApplication& application);
    ~TForm() override;

    TApplication& Application() const { return application_; }

    void SetCaption(const std::string& caption);
    std::string Caption() const;
    void SetBorderStyle(TFormBorderStyle style);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetFormStyle(TFormStyle style);
    TFormStyle FormStyle() const { return formStyle_; }
    void SetPosition(TPosition position) { position_ = position; }
    // The window icon, by its name in the program's resources (e.g. "dithora.xpm").
    void SetIcon(const std::string& resourceName);
    void SetMenu(TMainMenu* menu);
    TMainMenu* Menu() const { return menu_; }

    // The client area: below the menu bar, inside the frame.
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    void SetClientSize(int width, int height);

    // Left, Top, Width and Height of a form are its outer frame. The window system draws the frame,
    // so the client area is derived with this style's nominal frame (FrameWidth x FrameHeight).
    int Width() const { return ClientWidth() + FrameWidth(); }
    int Height() const { return ClientHeight() + MenuHeight() + FrameHeight(); }
    void SetWidth(int width);
    void SetHeight(int height);
    int Left() const { return left_; }
    int Top() const { return top_; }
    void SetLeft(int left);
    void SetTop(int top);
    int FrameWidth() const;
    int FrameHeight() const;
    int MenuHeight() const;

    bool Visible() const;
    void Show();
    void Hide();
    // Shows the form modally through the application's dialog host; the form's ModalResult.
    int ShowModal();
    // Hides the form; closing the main form ends the message loop; ends a modal run.
    void Close();
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }

    // Runs OnCreate inside the guard; a derived form calls it at the end of its constructor.
    void DoCreate();
    TNotifyEvent OnCreate;
    // When set, the window takes a drop of exactly one local file and runs this with its path inside
    // the guard; any other drop (text, several files, a folder, a remote address) is refused.
    std::function<void(const std::string&)> OnDropFile;

    QWidget* ClientWidget() const override;
    // The Qt modal loop behind QtDialogHost::ShowModal.
    int RunModalLoop();

private:
    friend class FormWindow;
    void ApplyGeometry();
    void ApplyWindowFlags();
    void ApplyTabOrder();
    void Closed();

    TApplication& application_;
    FormWindow* window_;
    QWidget* client_;
    TMainMenu* menu_ = nullptr;
    std::string caption_;
    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    TFormStyle formStyle_ = TFormStyle::fsNormal;
    TPosition position_ = TPosition::poDesigned;
    int clientWidth_ = 320;
    int clientHeight_ = 240;
    int left_ = 0;
    int top_ = 0;
    int modalResult_ = mrNone;
    std::function<void()> endModal_;
};

} // namespace dithora
