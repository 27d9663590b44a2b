#pragma once

#include <QComboBox>

#include "ui/drives.h"

namespace tarnwick {

class DriveSelector : public QComboBox {
    Q_OBJECT
public:
    // Lists `drives` and selects the one holding `folder`.
    DriveSelector(const std::vector<Drive>& drives, const QString& folder, QWidget* parent);
    // The root of the selected drive.
    QString Drive() const { return currentData().toString(); }
    QStringList Roots() const;
    // Lists the disc image at `imagePath`, whose drive root is `root`, as `label`: once,
    // after the drives.
    void AddImage(const QString& imagePath, const QString& root, const QString& label);
    // The path of the selected disc image; "" when a drive is selected.
    QString ImagePath() const { return currentData(kImageRole).toString(); }

private:
    static constexpr int kImageRole = Qt::UserRole + 1;

signals:
    void Changed();
};

}  // namespace tarnwick
