#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>

// Fills a message pattern: each "%s", "%d" or "%p" takes the next argument, inserted unchanged, and "%%"
// gives "%". Arguments are never read as patterns themselves, so a user's "%s%n" comes out as typed.
// A pattern asking for more arguments than given is our own fault and throws Exception.
QString Format(QStringView pattern, std::initializer_list<QString> arguments);

// The error report's text: a "." follows a non-empty message whose last character's code is above
// that of "." (46); any other message stays as it is.
QString ReportText(const QString& message);

// The start-up report's text, by its own rule: a "." follows a non-empty message that does not end in
// one already, so a message ending in ")" gets one too, unlike the error report's.
QString StartupReportText(const QString& message);
