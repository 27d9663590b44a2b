#include "ui/folders.h"

#include <algorithm>
#include <stdexcept>

namespace tarnwick {

void CheckFolderReadable(const QString& folder) {
    if (!QDir(folder).isReadable())
        throw std::runtime_error("Cannot open folder \"" + folder.toStdString() + "\"");
}

QString JoinPath(const QString& folder, const QString& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

void SortNames(QStringList& names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
}

QStringList SortedNames(const QString& folder, QDir::Filters filters) {
    QStringList names = QDir(folder).entryList(filters | QDir::NoDotAndDotDot, QDir::Unsorted);
    SortNames(names);
    return names;
}

}  // namespace tarnwick
