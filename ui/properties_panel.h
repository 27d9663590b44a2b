#pragma once
// View → Properties: a dock beside the lists that shows, read-only, the fields of the file
// shown (see load/file_properties.h), the palette's colours as swatches beside their values,
// and copies it all as text.

#include <QDockWidget>
#include <QString>

class QTextBrowser;

namespace tarnwick {

class DiscDrive;

class PropertiesPanel : public QDockWidget {
    Q_OBJECT
public:
    PropertiesPanel(const DiscDrive& disc, QWidget* parent);

    // Shows the properties of the file at `path` ("" for none), while the panel is open;
    // opened later, it shows the file then.
    void ShowFile(const QString& path);
    // What the panel shows, as plain text.
    QString Text() const { return text_; }

private:
    void refresh();

    const DiscDrive& disc_;
    QTextBrowser* view_;
    QString path_;
    QString text_;
};

}  // namespace tarnwick
