#pragma once
// The picture shown and how it is seen: the picture panel, its zoom (the View menu's Fit,
// scales, Zoom In and Out, and Ctrl+wheel), the undrawn pixels, the clipboard copy and the
// status line under the window's parts.

#include <QObject>
#include <QRect>
#include <QSize>

#include "ui/zoom.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QStatusBar;

namespace tarnwick {

class Picture;
class PicturePanel;
class PlaybackArea;

class PictureView : public QObject {
    Q_OBJECT
public:
    // The panel stands in `area`, the status line in `statusBar`.
    PictureView(PlaybackArea* area, QStatusBar* statusBar, QObject* parent);

    // Adds the zoom entries and Show Transparency to the View menu.
    void AddViewActions(QMenu& menu);
    PicturePanel& Panel() const { return *panel_; }
    // Draws `shown` into the panel; one larger than the panel is seen whole first.
    void Show(const Picture& shown);
    // Puts the panel's picture on the clipboard, undrawn pixels transparent.
    void Copy() const;
    // The panel at `place` in a client area of `client`: until the user picks a zoom, a
    // window larger than at first fits the picture to the panel.
    void Place(QRect place, QSize client);
    QRect Place() const;
    // Screen pixels per picture pixel now.
    double Scale() const;
    void SetStatus(const QString& text);

signals:
    // The user picked another zoom.
    void ZoomChosen();

private:
    void setZoom(Zoom zoom);
    void zoomIn();
    void zoomOut();
    // Ctrl+wheel: `steps` zoom steps with the picture's point at `at` kept under the pointer.
    void zoomAt(int steps, QPoint at);
    QSize pictureSize() const;
    void showZoomChecks();

    PlaybackArea* area_;
    PicturePanel* panel_;
    QLabel* status_;
    QActionGroup* zoomGroup_ = nullptr;
    QAction* fitAction_ = nullptr;
    bool zoomChosen_ = false;
};

}  // namespace tarnwick
