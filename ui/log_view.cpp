#include "ui/log_view.h"

#include <QScrollBar>
#include <QTextBlock>
#include <stdexcept>

#include "core/output_file.h"
#include "ui/cp1251.h"

namespace tarnwick {

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent) {
    // Long lines (a conversion's summary, a path) wrap, so that they are read without scrolling.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setReadOnly(true);
}

void LogView::AppendLine(const QString& line) {
    // The view follows new lines unless the user scrolled up to read older ones.
    QScrollBar* bar = verticalScrollBar();
    const bool following = bar->value() == bar->maximum();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    // A line the user left unfinished is ended first, so the new line stands on its own.
    end.insertText(end.block().text().isEmpty() ? line + '\n' : '\n' + line + '\n');
    if (following) bar->setValue(bar->maximum());
}

void LogView::AppendLines(const QStringList& lines) {
    for (const QString& line : lines) AppendLine(line);
}

QString LogView::Text() const {
    // The raw text keeps no-break spaces, which the plain-text form would turn into blanks.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, '\n');
    return text;
}

void LogView::SaveToFile(const QString& path) const {
    QString text = Text();
    text.replace('\n', QStringLiteral("\r\n"));
    const QByteArray bytes = EncodeWindows1251(text);
    const Status written = WriteWholeFile(path.toStdString(), bytes.constData(), static_cast<std::size_t>(bytes.size()), Naming::ByUser);
    if (!written)
        throw std::runtime_error("Cannot create file \"" + path.toStdString() + "\". " + written.error().cause);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseDoubleClickEvent(event);
    emit DoubleClicked();
}

}  // namespace tarnwick
