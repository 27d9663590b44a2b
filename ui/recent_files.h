#pragma once
// File → Open Recent: the files and folders opened last, newest first, kept between runs.

#include <QMenu>
#include <QStringList>

class QSettings;

namespace tarnwick {

class RecentFiles : public QMenu {
    Q_OBJECT
public:
    static constexpr int kKept = 10;
    RecentFiles(QSettings& settings, QWidget* parent);
    // `path` (absolute) becomes the newest entry.
    void Add(const QString& path);
    QStringList Paths() const { return paths_; }

signals:
    void Chosen(const QString& path);

private:
    void Rebuild();

    QSettings& settings_;
    QStringList paths_;
};

}  // namespace tarnwick
