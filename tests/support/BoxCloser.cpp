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

namespace {

// Any blank or line separator may be where a line breaks.
QString WithoutBlanks(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            result += c;
    return result;
}

// What a box shows without its blanks, and whether it ends in an ellipsis, which it drops.
struct Characters {
    QString characters;
    bool cutShort = false;
};

Characters CharactersOf(const QString& shown) {
    Characters result{WithoutBlanks(shown)};
    result.cutShort = result.characters.endsWith(u'\u2026');
    if (result.cutShort)
        result.characters.chop(1);
    return result;
}

} // namespace

bool ShowsText(const QString& shown, const QString& expected) {
    if (shown == expected)
        return true;
    const auto [characters, cutShort] = CharactersOf(shown);
    const QString all = WithoutBlanks(expected);
    return cutShort ? all.startsWith(characters) : characters == all;
}

QString ShownCharacters(const QString& shown) {
    return CharactersOf(shown).characters;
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
