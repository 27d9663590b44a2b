/*
 * Asks for a file name through a replaceable function and keeps the answer.
 */
#include "ui/save_file_dialog.h"

#include <QFileDialog>

namespace tarnwick {

SaveFileDialog::SaveFileDialog(QWidget* parent) : QObject(parent) {
    ask = [parent] {
        return QFileDialog::getSaveFileName(parent, QString(), QString(), QString(), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
}

bool SaveFileDialog::Execute() {
    const QString chosen = ask();
    // Cancelling leaves the name from the last successful call in place.
    if (chosen.isEmpty()) return false;
    fileName_ = chosen;
    return true;
}

}  // namespace tarnwick
