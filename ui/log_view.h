#pragma once
// The log panel: editable multi-line text. Every line the program appends ends with a
// line break; what the user types stays as typed.

#include <QPlainTextEdit>

namespace tarnwick {

class LogView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent);
    // Adds `line` after the last line.
    void AppendLine(const QString& line);
    void AppendLines(const QStringList& lines);
    // The whole text, lines separated by '\n'.
    QString Text() const;
    // Writes the text with CR LF line ends in Windows-1251; throws std::runtime_error when
    // the file cannot be written.
    void SaveToFile(const QString& path) const;

signals:
    void DoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace tarnwick
