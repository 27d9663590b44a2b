#pragma once
// The fixed texts of the log panel, one entry per line.

#include <QString>
#include <QStringList>

namespace tarnwick {

QStringList InitialLogLines();
QStringList HelpLines();
// The header line ends with `caption`.
QStringList AboutLines(const QString& caption);

}  // namespace tarnwick
