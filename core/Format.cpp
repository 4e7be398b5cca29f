/*
 * Builds message texts: Format copies a pattern in one pass from left to right, and two helpers
 * add a closing full stop, each by its own rule.
 */
#include "core/Format.h"

#include "core/Exception.h"

QString Format(QStringView pattern, std::initializer_list<QString> arguments) {
    QString result;
    result.reserve(pattern.size());
    auto next = arguments.begin();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // A "%" at the very end selects nothing and is copied: "50%" stays "50%".
        if (c != u'%' || i + 1 == pattern.size()) {
            result += c;
            continue;
        }
        const QChar kind = pattern[++i];
        if (kind == u'%') {
            result += u'%';
        } else if (kind == u's' || kind == u'd' || kind == u'p') {
            if (next == arguments.end())
                throw Exception(
                    QStringLiteral("Format: the pattern \"%1\" asks for more arguments than given")
                        .arg(pattern.toString()));
            result += *next++;
        } else {
            // An unknown kind keeps both characters and takes no argument: "%x" stays "%x".
            result += c;
            result += kind;
        }
    }
    return result;
}

QString ReportText(const QString& message) {
    // "e" (101) gains a stop; "!" (33) does not.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

QString StartupReportText(const QString& message) {
    if (message.isEmpty() || message.endsWith(u'.'))
        return message;
    return message + u'.';
}
