#pragma once

// The single-line edit box control.

#include "ui/Control.h"

#include <QString>

class QLineEdit;

// A single-line edit box over QLineEdit, in the form's font. With AutoSelect its whole text is
// selected when it receives the focus through Tab or Shift+Tab, or as the first control of its form;
// a mouse click places the caret. With AutoSize its height follows its font. Enter does nothing.
class TEdit : public TControl {
public:
    explicit TEdit(TComponent* owner);
    ~TEdit() override;

    const char* ClassName() const noexcept override { return "TEdit"; }

    QString Text() const;
    void SetText(const QString& value);
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool value) { autoSelect_ = value; }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    // 0: no limit of the box's own.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int value);

    void SelectAll();
    QString SelText() const;

    // With AutoSize, sets the height that the font asks for: its text height, the sunken edge and
    // the inner margin, 21 pixels for a text height of 13.
    void AdjustHeight();

    // Text, AutoSelect, AutoSize, MaxLength, and TControl's.
    void SetProperty(const QString& name, const QJsonValue& value) override;

    // The edges scale; with AutoSize the height then follows the font instead.
    void ChangeScale(int numerator, int denominator) override;
    // With AutoSelect, selects the whole text.
    void TabEntered() override;

private:
    QLineEdit* LineEdit() const;

    bool autoSelect_ = true;
    bool autoSize_ = true;
    int maxLength_ = 0;
};
