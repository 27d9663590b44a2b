#include "ui/drive_selector.h"

namespace tarnwick {

DriveSelector::DriveSelector(const std::vector<tarnwick::Drive>& drives, const QString& folder, QWidget* parent)
    : QComboBox(parent) {
    for (const tarnwick::Drive& drive : drives)
        addItem(drive.label.isEmpty() ? drive.root : drive.root + "  [" + drive.label + "]", drive.root);
    setCurrentIndex(findData(DriveOf(folder, Roots())));
    connect(this, &QComboBox::currentIndexChanged, this, &DriveSelector::Changed);
}

QStringList DriveSelector::Roots() const {
    QStringList roots;
    for (int i = 0; i < count(); ++i) roots << itemData(i).toString();
    return roots;
}

}  // namespace tarnwick
