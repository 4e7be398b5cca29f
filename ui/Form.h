#pragma once

// The form: a top-level window whose controls, fields and handlers come from its layout.

#include "ui/Badge.h"
#include "ui/Control.h"
#include "ui/Graphics.h"

#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QString>

#include <any>
#include <functional>
#include <map>
#include <type_traits>
#include <utility>

class QScrollArea;
class QScrollBar;
class TApplication;
class TFormReader;

// A top-level window whose controls lie on a client surface. With AutoScroll the surface grows to
// the right-most and bottom-most edges of its visible controls, and a scroll bar appears along each
// axis on which the client area is smaller; every control scrolls with the surface, so Left and Top
// stay in the surface's coordinates.
//
// A form's fields and handlers are registered by name, so its layout (TFormReader) can fill the
// fields with the controls it makes and bind their events to the handlers.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    const char* ClassName() const noexcept override { return "TForm"; }

    QWidget* ClientWidget() const override;

    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& value);

    // The outer rectangle on the screen: frame and caption bar included where the window manager
    // reports its frame, the client area where there is none.
    QRect BoundsRect() const override;
    // The client area: the window without its frame, scroll bars included.
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int value);
    void SetClientHeight(int value);

    TColor Color() const { return color_; }
    void SetColor(TColor value);
    // The controls take the form's font.
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& value);
    // The display density and the height of "0" in the form's font for which the layout's numbers
    // hold. After the layout is read, a form that is Scaled scales its font to the display's density
    // and its controls' edges to the font's measured text height.
    int PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int value);
    int TextHeight() const { return textHeight_; }
    void SetTextHeight(int value);
    bool Scaled() const { return scaled_; }
    void SetScaled(bool value) { scaled_ = value; }
    bool AutoScroll() const { return autoScroll_; }
    void SetAutoScroll(bool value);
    QScrollBar* HorzScrollBar() const;
    QScrollBar* VertScrollBar() const;

    // Closing the main form, by any way, ends the program through the end its application gave it;
    // the window stays shown until shutdown frees it. Another form hides. The first Show places the
    // window before it is mapped, its frame counted: at its place and outer size where they fit the
    // available area of their monitor, and otherwise fitted to it (PlaceForm). From then on the
    // window takes whatever place, size and state the window manager gives it.
    void Show();
    void Hide();
    void Close();

    // Caption, Left, Top, Width, Height (the rows a window shares with every control), ClientWidth,
    // ClientHeight, Color, Font (as every control's font is read), PixelsPerInch, TextHeight, Scaled,
    // AutoScroll, Visible, Name.
    void SetProperty(const QString& name, const QJsonValue& value) override;

    // The field registered under name takes component. Throws Exception when no field of that name is
    // registered, or when the field's type cannot hold the component.
    void AssignField(const QString& name, TComponent* component);
    // The handler registered under name, or null.
    const std::any* FindMethod(const QString& name) const;

    // Makes this the main form: closing it calls end instead of hiding it.
    void SetMainFormEnd(Badge<TApplication>, std::function<void()> end) { mainFormEnd_ = std::move(end); }
    // After the layout is read: the tab order, then the scaling.
    void Loaded(Badge<TFormReader>);

protected:
    void SetBoundsRect(const QRect& bounds) override;
    // A field that the layout fills: T* of the exact or a base class of what the layout makes there.
    template <class T> void RegisterField(const QString& name, T*& field) {
        static_assert(std::is_base_of_v<TComponent, T>, "a field holds a component");
        fields_[name] = [&field](TComponent* component) {
            T* typed = dynamic_cast<T*>(component);
            if (typed)
                field = typed;
            return typed != nullptr;
        };
    }
    // A handler that the layout binds by name, of its event's type (TNotifyEvent, TDrawCellEvent...).
    void RegisterMethod(const QString& name, std::any handler);
    // A member function of the derived form as such a handler: void (TForm1::*)(TObject*) becomes a
    // TNotifyEvent calling it on this form.
    template <class Form, class... Args>
    void RegisterMethod(const QString& name, void (Form::*method)(Args...)) {
        static_assert(std::is_base_of_v<TForm, Form>, "a handler is a method of the form");
        auto* form = static_cast<Form*>(this);
        RegisterMethod(name, std::any(std::function<void(Args...)>([form, method](Args... args) {
                           (form->*method)(std::forward<Args>(args)...);
                       })));
    }

private:
    // The top-level window; it tells the form what happens to it.
    class TWindow;

    void ScaleToDisplay();
    void ApplyColor();
    void UpdateExtents();
    void FirstActivation();
    void PlaceBeforeMapping();
    void FrameMayBeKnown();
    TWindow* Window() const;

    QString caption_;
    TColor color_ = clBtnFace;
    TFont font_;
    int pixelsPerInch_ = 96;
    int textHeight_ = 13;
    bool scaled_ = true;
    bool autoScroll_ = true;
    // The outer size asked for; the client area is that minus the frame the window will get.
    QSize outerSize_;
    bool placed_ = false;
    // Where the window was placed before it was mapped, and whether its frame was unknown then.
    QRect designed_;
    QPointer<QScreen> monitor_;
    QSize placedSize_;
    bool frameToLearn_ = false;
    // Whether the window manager has set the window's frame extents since it was placed.
    bool frameSet_ = false;
    std::map<QString, std::function<bool(TComponent*)>> fields_;
    std::map<QString, std::any> methods_;
    std::function<void()> mainFormEnd_;
};
