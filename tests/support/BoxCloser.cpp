// Closing boxes by keys, and reading what they show.
#include "tests/support/BoxCloser.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int KeyAttempts = 5;

} // namespace

BoxCloser::BoxCloser(std::function<int()> chooseKey)
    : ModalBoxCatcher(
          [chooseKey = std::move(chooseKey)](QWidget* box) {
              QTest::keyClick(box->windowHandle(), static_cast<Qt::Key>(chooseKey()));
          },
          KeyAttempts) {}

bool ShowsText(const QString& shown, const QString& expected) {
    if (shown == expected)
        return true;
    // Any blank or line separator may be where a line breaks.
    const auto squeeze = [](const QString& text) {
        QString result;
        result.reserve(text.size());
        for (const QChar c : text)
            if (!c.isSpace())
                result += c;
        return result;
    };
    QString s = squeeze(shown);
    const QString e = squeeze(expected);
    if (s.endsWith(u'\u2026')) {
        s.chop(1);
        return e.startsWith(s);
    }
    return s == e;
}

QString Escaped(const QString& text, qsizetype most) {
    QString shown;
    for (const char32_t c : text.left(most).toUcs4()) {
        if (QChar::isPrint(c) && QChar::category(c) != QChar::Mark_NonSpacing && c != U'\\')
            shown += QString::fromUcs4(&c, 1);
        else
            shown += QStringLiteral("\\u{%1}").arg(static_cast<uint>(c), 0, 16);
    }
    if (text.size() > most)
        shown += QStringLiteral("... (%1 characters)").arg(text.size());
    return shown;
}
