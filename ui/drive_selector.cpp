/*
 * Offers drives and opened disc images in one combo box. Image items also carry the image's path
 * under kImageRole, which is how Roots leaves them out.
 */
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
    for (int i = 0; i < count(); ++i)
        if (itemData(i, kImageRole).isNull()) roots << itemData(i).toString();
    return roots;
}

void DriveSelector::AddImage(const QString& imagePath, const QString& root, const QString& label) {
    // An image already in the list is not added twice.
    if (findData(root) >= 0) return;
    // Adding to an empty combo box selects the new item, which would otherwise reach Changed.
    const QSignalBlocker quiet(this);
    addItem(label, root);
    setItemData(count() - 1, imagePath, kImageRole);
}

}  // namespace tarnwick
