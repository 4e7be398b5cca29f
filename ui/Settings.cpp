// Reading a setting by its row's rule, and the failure texts that name the component.
#include "ui/Settings.h"

#include "core/Exception.h"

#include <QJsonArray>

// Readers return a value only once its JSON kind is checked, since Qt's conversions would quietly
// give a default for a wrong kind; every mismatch ends in a throw.
QString DescribeComponent(const QString& name, const char* className) {
    const QString cls = QString::fromLatin1(className);
    return name.isEmpty() ? cls : QStringLiteral("%1 (%2)").arg(name, cls);
}

int TSetting::Int() const {
    const double d = value_.toDouble(0.5);
    // The range test must precede the cast, which is undefined for a double outside int. 3.0
    // passes as 3; 2.5 casts to 2, differs and fails.
    if (!value_.isDouble() || !(d >= -2147483648.0 && d <= 2147483647.0) ||
        d != static_cast<double>(static_cast<int>(d)))
        Fail();
    return static_cast<int>(d);
}

bool TSetting::Bool() const {
    if (!value_.isBool())
        Fail();
    return value_.toBool();
}

QString TSetting::Text() const {
    if (!value_.isString())
        Fail();
    return value_.toString();
}

QStringList TSetting::TextList() const {
    if (!value_.isArray())
        Fail();
    QStringList texts;
    // One item that is no text fails the whole list; an empty array passes, and FlagList then
    // returns no flags.
    for (const QJsonValue item : value_.toArray()) {
        if (!item.isString())
            Fail();
        texts << item.toString();
    }
    return texts;
}

void TSetting::Fail() const {
    throw Exception(
        QStringLiteral("%1: %2 must be %3")
            .arg(DescribeComponent(componentName_, className_), name_, QString::fromLatin1(rule_)));
}

// Must not read rule_: ApplyPart passes null for it when no row names the key.
void TSetting::FailUnknown() const {
    throw Exception(
        QStringLiteral("%1 has no property %2").arg(DescribeComponent(componentName_, className_), name_));
}

void TBinding::FailType() const {
    throw Exception(QStringLiteral("%1: the handler bound to %2 is not of its event's type")
                        .arg(DescribeComponent(componentName_, className_), event_));
}
