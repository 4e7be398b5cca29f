#pragma once

// The static text control: a label that paints its caption itself and takes clicks.

#include "ui/Control.h"
#include "ui/Events.h"
#include "ui/Types.h"

#include <QFont>
#include <QString>

// A text that paints itself: opaque in clBtnFace (the colour of a form that keeps the default), no frame, the
// caption as plain text (an
// "&" is an "&", never a mnemonic). It never takes the focus; a left press and release over any part
// of it is a click.
class TStaticText : public TControl {
public:
    explicit TStaticText(TComponent* owner);
    ~TStaticText() override;

    const char* ClassName() const noexcept override { return "TStaticText"; }

    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& value);

    // taLeftJustify at start. Every alignment wraps a caption wider than the label at word
    // boundaries; the text always starts at the top edge.
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);

    // On at start: the label is refitted to its caption when the caption or its font changes, never
    // when its bounds are written.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);

    // Put on a parent, the label takes the parent's font and is refitted in it.
    void SetParent(TWinControl* parent) override;

    // What a click does: raises OnClick with the label as Sender. The mouse and the press action of
    // assistive technology both come here.
    void Click();

    // Caption, Alignment (taLeftJustify, taRightJustify, taCenter), AutoSize, and TControl's.
    void SetProperty(const QString& name, const QJsonValue& value) override;
    // OnClick (a TNotifyEvent).
    void BindEvent(const QString& event, const std::any& handler) override;

    TNotifyEvent OnClick;

private:
    // The widget; as a nested class it reads the label's state directly.
    class TLabelWidget;

    // The size AutoSize gives: the caption's extent on one line, every character counted, plus
    // 4 pixels each way (four 1-pixel thin borders).
    QSize FittedSize() const;
    void FitIfFontChanged();
    void Fit();

    QString caption_;
    TAlignment alignment_ = taLeftJustify;
    bool autoSize_ = true;
    // The font the label was last fitted in: Qt reports font changes that change nothing.
    QFont fittedFont_;
    bool reparenting_ = false;
};
