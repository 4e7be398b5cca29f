// The message box that arranges its text itself, so that no text takes it past the screen.
#include "ui/Dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr int TabColumns = 8;
constexpr char16_t Ellipsis = u'\u2026';

// Each tab becomes the blanks up to the next multiple of eight columns of its line.
QString ExpandTabs(const QString& text) {
    QString result;
    result.reserve(text.size());
    qsizetype column = 0;
    for (const QChar c : text) {
        if (c == u'\t') {
            const qsizetype blanks = TabColumns - column % TabColumns;
            result += QString(blanks, u' ');
            column += blanks;
        } else {
            result += c;
            column = c == u'\n' ? 0 : column + 1;
        }
    }
    return result;
}

struct Line {
    QString text;
    qreal width = 0;
};

// Breaks one paragraph into lines no wider than width where mode allows; the blanks at a break go with
// it, while the paragraph's own last line keeps its blanks.
void BreakParagraph(const QString& paragraph, const QFont& font, qreal width, QTextOption::WrapMode mode,
                    qsizetype limit, QList<Line>& lines) {
    if (paragraph.isEmpty()) {
        lines.append(Line{});
        return;
    }
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < limit;
         line = layout.createLine()) {
        line.setLineWidth(width);
        QString text = paragraph.mid(line.textStart(), line.textLength());
        const bool broken = line.textStart() + line.textLength() < paragraph.size();
        while (broken && !text.isEmpty() && text.back().isSpace())
            text.chop(1);
        lines.append(Line{text, line.naturalTextWidth()});
    }
    layout.endLayout();
}

// The text as the box shows it, broken into lines: at word boundaries to lines no wider than
// softWidth; a single word wider than that keeps its own line, up to hardWidth, beyond which it is
// broken anywhere. More lines than maxLines are cut, the last shown line ending in "…".
QString Arrange(const QString& text, const QFont& font, qreal softWidth, qreal hardWidth, int maxLines) {
    const QFontMetricsF metrics(font);
    maxLines = qMax(1, maxLines);
    // One line more than can be shown tells that the text must be cut.
    const qsizetype limit = qsizetype(maxLines) + 1;
    QList<Line> lines;
    for (const QString& paragraph : ExpandTabs(text).split(u'\n')) {
        if (lines.size() >= limit)
            break;
        QList<Line> soft;
        BreakParagraph(paragraph, font, softWidth, QTextOption::WordWrap, limit, soft);
        for (const Line& line : soft) {
            if (line.width <= hardWidth)
                lines.append(line);
            else
                BreakParagraph(line.text, font, hardWidth, QTextOption::WrapAnywhere, limit, lines);
            if (lines.size() >= limit)
                break;
        }
    }
    if (lines.size() > maxLines) {
        lines.resize(maxLines);
        QString& last = lines.back().text;
        // Cut whole characters (grapheme clusters) until the ellipsis fits.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, last);
        graphemes.toEnd();
        while (!last.isEmpty() && metrics.horizontalAdvance(last + Ellipsis) > hardWidth) {
            const qsizetype previous = graphemes.toPreviousBoundary();
            last.truncate(previous < 0 ? 0 : previous);
        }
        last += Ellipsis;
    }
    QStringList shown;
    shown.reserve(lines.size());
    for (const Line& line : lines)
        shown.append(line.text);
    return shown.join(u'\n');
}

// A message box that sizes itself: QMessageBox's own sizing has fixed pixel limits and lets a long
// text grow the box past the screen's bottom.
class MessageBox : public QMessageBox {
public:
    MessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon)
        : QMessageBox(icon, caption, QString(), QMessageBox::Ok)
        , text_(text) {
        setTextFormat(Qt::PlainText);
        setDefaultButton(QMessageBox::Ok);
        setEscapeButton(QMessageBox::Ok);
        label_ = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        // The label shows the text broken into lines, perhaps cut short; a screen reader reads it whole.
        if (label_)
            label_->setAccessibleName(text_);
    }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        Fit();
    }

    bool event(QEvent* event) override {
        const bool result = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest)
            Fit();
        return result;
    }

    void changeEvent(QEvent* event) override {
        QMessageBox::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            Fit();
    }

private:
    QScreen* TargetScreen() const {
        if (const QWidget* active = QApplication::activeWindow();
            active && active != this && active->screen())
            return active->screen();
        return QGuiApplication::primaryScreen();
    }

    void Fit() {
        if (!isVisible() || fitting_ || !label_ || !layout())
            return;
        fitting_ = true;
        QScreen* screen = TargetScreen();
        const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
        // The frame is known once the window system has framed the box; until then it counts as none.
        const QSize frame = frameGeometry().size() - geometry().size();

        // What the box adds around its text, measured with a text wider than its button row.
        label_->setWordWrap(false);
        label_->setText(QString(64, u'M'));
        layout()->activate();
        const QSize chrome = layout()->totalMinimumSize() - label_->minimumSizeHint();

        const QFont font = label_->font();
        const qreal hardWidth = qMax(1, available.width() - frame.width() - chrome.width());
        const qreal softWidth = qMin<qreal>(available.width() / 2, hardWidth);
        const int lineHeight = qMax(1, int(std::ceil(QFontMetricsF(font).lineSpacing())));
        const int maxLines = (available.height() - frame.height() - chrome.height()) / lineHeight;
        label_->setText(Arrange(text_, font, softWidth, hardWidth, maxLines));
        layout()->activate();
        const QSize size = layout()->totalMinimumSize().boundedTo(available.size() - frame);
        setFixedSize(size);

        // Centred on the screen, and never beyond its edges.
        const QSize outer = size + frame;
        QPoint corner = available.center() - QPoint(outer.width() / 2, outer.height() / 2) + QPoint(1, 1);
        corner.setX(qBound(available.left(), corner.x(), available.right() - outer.width() + 1));
        corner.setY(qBound(available.top(), corner.y(), available.bottom() - outer.height() + 1));
        move(corner);
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
        fitting_ = false;
    }

    QString text_;
    QLabel* label_ = nullptr;
    bool fitting_ = false;
};

} // namespace

void ShowMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon) {
    MessageBox box(caption, text, icon);
    box.exec();
}
