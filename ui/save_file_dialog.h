#pragma once
// The save-file dialog at its default settings: no filter, no default suffix, no title of
// its own, no question before replacing a file.

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace tarnwick {

class SaveFileDialog : public QObject {
    Q_OBJECT
public:
    explicit SaveFileDialog(QWidget* parent);
    // False when the user cancels.
    bool Execute();
    QString FileName() const { return fileName_; }

    // Asks for a name ("" for cancel); tests put their answer here.
    std::function<QString()> ask;

private:
    QString fileName_;
};

}  // namespace tarnwick
