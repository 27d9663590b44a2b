#pragma once
// The log under the picture: what the window did, one line each, and the log's own commands
// (Save Log, Help, About, a double click to empty it).

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace tarnwick {

class LogView;
class SaveFileDialog;

class LogPanel : public QObject {
    Q_OBJECT
public:
    // The log stands in `area`; the save dialog opens over `window`.
    LogPanel(QWidget* area, QWidget* window);

    void AppendLine(const QString& line);
    // Asks for a file and writes the log there; throws when it cannot be written.
    void Save();
    void ShowHelp();
    void ShowAbout();
    // Empties the log and shows `lines`.
    void ShowLines(const QStringList& lines);
    // The text selected in the log, onto the clipboard.
    void CopySelection();

    void Place(QRect place);
    QRect Place() const;
    // Where the log stands in the window's tab order.
    QWidget* FocusWidget() const;

private:
    LogView* view_;
    SaveFileDialog* saveDialog_;
};

}  // namespace tarnwick
