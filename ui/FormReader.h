#pragma once

// The reader of a form's layout: it makes the controls, sets their settings and binds their events.

#include <QJsonValue>
#include <QString>

class TComponent;
class TControl;
class TForm;

// Builds a form from its layout, a JSON document kept as a Qt resource:
//
//   { "Name": "Form1",
//     "Settings": [["Caption", "Form1"], ["Left", 223], ...],
//     "Controls": [{"Kind": "TEdit", "Name": "Row_Num",
//                   "Settings": [["Left", 128], ...],
//                   "Events": [["OnClick", "Add_CityClick"]]}, ...] }
//
// Settings are [name, value] pairs because their order matters and a JSON object keeps none. The
// window's settings come first; then each control, in layout order, is made by its kind ("TEdit",
// "TButton", "TStringGrid") with the form as owner and parent, receives its settings, has each event
// bound to the form's registered method of the given name, and is stored in the form's registered
// field of its name. Then the tab order is set and the form scales itself to the display.
//
// A layout that cannot be read, an unknown kind, setting or event, a value of the wrong kind, a
// method or field that is not registered, or a field of another type throws Exception naming the
// layout and the broken rule. What was made by then belongs to the form and is freed with it.
class TFormReader {
public:
    explicit TFormReader(TForm& form);

    void Read(const QString& resourcePath);

private:
    [[noreturn]] void Fail(const QString& what) const;
    void ReadDocument();
    void ReadSettings(const QString& owner, const QJsonValue& settings, TComponent& target) const;
    void ReadControl(const QJsonValue& entry) const;
    TControl* MakeControl(const QString& kind, const QString& name) const;

    TForm& form_;
    QString source_;
};
