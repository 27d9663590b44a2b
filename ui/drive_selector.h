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

signals:
    void Changed();
};

}  // namespace tarnwick
