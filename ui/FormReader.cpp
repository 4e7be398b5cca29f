// Reading a form's layout: the JSON document, its settings, its controls and their bindings.
#include "ui/FormReader.h"

#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/Form.h"
#include "ui/Names.h"
#include "ui/StringGrid.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QWidget>

namespace {

// While a form's controls are made, Qt's application font is the form's. An edit box lays out its
// text once in the application's font as it is made, whatever its parent, before it takes its own:
// left as it is, Qt would look up and set up the application's font as well as the form's while the
// window is built. Once the controls are made the application's font is the one it was, so message
// boxes, and whatever else takes the application's font, keep theirs.
class ApplicationFontAsForm {
public:
    explicit ApplicationFontAsForm(const QFont& formFont)
        : saved_(QGuiApplication::font()) {
        // QGuiApplication's, not QApplication's: the widgets that exist are told nothing, and the fonts
        // that the style gives classes of widgets stay.
        QGuiApplication::setFont(formFont);
    }
    ~ApplicationFontAsForm() { QGuiApplication::setFont(saved_); }

    ApplicationFontAsForm(const ApplicationFontAsForm&) = delete;
    ApplicationFontAsForm& operator=(const ApplicationFontAsForm&) = delete;

private:
    QFont saved_;
};

} // namespace

TFormReader::TFormReader(TForm& form)
    : form_(form) {}

void TFormReader::Fail(const QString& what) const {
    throw Exception(what);
}

void TFormReader::Read(const QString& resourcePath) {
    source_ = resourcePath;
    try {
        ReadDocument();
    } catch (const Exception& e) {
        // Whatever rule broke, the report names the layout it broke in.
        throw Exception(QStringLiteral("The layout %1 of %2: %3")
                            .arg(source_, QString::fromLatin1(form_.ClassName()), e.Message()));
    }
}

void TFormReader::ReadDocument() {
    QFile file(source_);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("it cannot be opened (%1)").arg(file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        Fail(QStringLiteral("it is no JSON document (%1 at offset %2)")
                 .arg(error.errorString())
                 .arg(error.offset));
    if (!document.isObject())
        Fail(QStringLiteral("it must be an object"));
    const QJsonObject root = document.object();
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != u"Name" && it.key() != u"Settings" && it.key() != u"Controls")
            Fail(QStringLiteral("it has an unknown entry \"%1\"").arg(it.key()));

    if (root.contains(u"Name"))
        form_.SetProperty(QStringLiteral("Name"), root.value(u"Name"));
    ReadSettings(QStringLiteral("the window"), root.value(u"Settings"), form_);

    const QJsonValue controls = root.value(u"Controls");
    if (!controls.isUndefined() && !controls.isArray())
        Fail(QStringLiteral("\"Controls\" must be a list of controls"));
    {
        const ApplicationFontAsForm font(form_.Widget()->font());
        for (const QJsonValue entry : controls.toArray())
            ReadControl(entry);
    }

    form_.Loaded({});
}

void TFormReader::ReadSettings(const QString& owner, const QJsonValue& settings, TComponent& target) const {
    if (settings.isUndefined())
        return;
    if (!settings.isArray())
        Fail(QStringLiteral("the settings of %1 must be a list of [name, value] pairs").arg(owner));
    for (const QJsonValue setting : settings.toArray()) {
        const QJsonArray pair = setting.toArray();
        if (!setting.isArray() || pair.size() != 2 || !pair.at(0).isString())
            Fail(QStringLiteral("each setting of %1 must be a [name, value] pair").arg(owner));
        target.SetProperty(pair.at(0).toString(), pair.at(1));
    }
}

void TFormReader::ReadControl(const QJsonValue& entry) const {
    if (!entry.isObject())
        Fail(QStringLiteral("each control must be an object"));
    const QJsonObject object = entry.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.key() != u"Kind" && it.key() != u"Name" && it.key() != u"Settings" && it.key() != u"Events")
            Fail(QStringLiteral("a control has an unknown entry \"%1\"").arg(it.key()));
    const QString kind = object.value(u"Kind").toString();
    const QString name = object.value(u"Name").toString();
    if (kind.isEmpty() || name.isEmpty())
        Fail(QStringLiteral("each control needs a \"Kind\" and a \"Name\""));

    TControl* control = MakeControl(kind, name);
    control->SetName(name);
    // The window has no captions for its fields: a screen reader names each control as the layout does.
    if (QWidget* widget = control->Widget())
        widget->setAccessibleName(name);
    control->SetParent(&form_);
    ReadSettings(name, object.value(u"Settings"), *control);

    const QJsonValue events = object.value(u"Events");
    if (!events.isUndefined() && !events.isArray())
        Fail(QStringLiteral("the events of %1 must be a list of [event, method] pairs").arg(name));
    for (const QJsonValue binding : events.toArray()) {
        const QJsonArray pair = binding.toArray();
        if (!binding.isArray() || pair.size() != 2 || !pair.at(0).isString() || !pair.at(1).isString())
            Fail(QStringLiteral("each event of %1 must be an [event, method] pair").arg(name));
        const QString event = pair.at(0).toString();
        const QString method = pair.at(1).toString();
        const std::any* handler = form_.FindMethod(method);
        if (!handler)
            Fail(QStringLiteral("%1.%2 is bound to %3, which is no registered method of the form")
                     .arg(name, event, method));
        control->BindEvent(event, *handler);
    }
    form_.AssignField(name, control);
}

namespace {

template <class Kind> TControl* Make(TComponent* owner) {
    return new Kind(owner);
}

// The kinds of control a layout can name.
const TNamedValue<TControl* (*)(TComponent* owner)> Kinds[] = {
    {u"TEdit", Make<TEdit>},
    {u"TButton", Make<TButton>},
    {u"TStringGrid", Make<TStringGrid>},
};

} // namespace

TControl* TFormReader::MakeControl(const QString& kind, const QString& name) const {
    TControl* (*make)(TComponent*) = nullptr;
    if (!ValueFromName(Kinds, kind, make))
        Fail(QStringLiteral("%1 is of the unknown kind %2").arg(name, kind));
    return make(&form_);
}
