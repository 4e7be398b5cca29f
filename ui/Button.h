#pragma once

// The push button control.

#include "ui/Control.h"
#include "ui/Events.h"

#include <QString>

class QPushButton;

// A push button over QPushButton. It raises OnClick for a mouse click, and for Enter, Return or the
// space bar while it has the focus; Enter elsewhere and Esc do not press it. Its caption is shown as
// written: "&" is no mnemonic.
class TButton : public TControl {
public:
    explicit TButton(TComponent* owner);
    ~TButton() override;

    const char* ClassName() const noexcept override { return "TButton"; }

    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& value);

    // Raises OnClick as a press does.
    void Click();

    // Caption, and TControl's.
    void SetProperty(const QString& name, const QJsonValue& value) override;
    // OnClick (a TNotifyEvent).
    void BindEvent(const QString& event, const std::any& handler) override;

    TNotifyEvent OnClick;

private:
    QPushButton* PushButton() const;

    QString caption_;
};
