/*
 * Offers the drives in a combo box, each item showing root and label and carrying the bare root as
 * its data.
 */
#include "ui/drive_combo_box.h"

namespace tarnwick {

DriveComboBox::DriveComboBox(const std::vector<tarnwick::Drive>& drives, const QString& folder, QWidget* parent)
    : QComboBox(parent) {
    for (const tarnwick::Drive& drive : drives)
        addItem(drive.label.isEmpty() ? drive.root : drive.root + "  [" + drive.label + "]", drive.root);
    // Roots reads the items, so they are added first. Connecting last keeps this first choice from
    // reaching Changed.
    setCurrentIndex(findData(DriveOf(folder, Roots())));
    connect(this, &QComboBox::currentIndexChanged, this, &DriveComboBox::Changed);
}

QStringList DriveComboBox::Roots() const {
    QStringList roots;
    for (int i = 0; i < count(); ++i) roots << itemData(i).toString();
    return roots;
}

}  // namespace tarnwick
