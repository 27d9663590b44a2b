/*
 * Ties together the picture panel, the zoom menu entries and the status label. Show() copies a
 * picture into the panel's bitmap, while menu choices and Ctrl+wheel end in setZoom(), which marks
 * the zoom as chosen and emits ZoomChosen. Until that mark is set, Place() picks the zoom from the
 * client size on each layout. The panel holds the zoom itself, so showZoomChecks() must follow a
 * change to keep the ticks right.
 */
#include "ui/picture_view.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>
#include <cmath>

#include "core/display.h"
#include "core/picture.h"
#include "ui/checkerboard.h"
#include "ui/menu_entry.h"
#include "ui/picture_panel.h"
#include "ui/playback_area.h"
#include "ui/window_layout.h"

namespace tarnwick {

// The panel and the label belong to their Qt parents, the area and the status bar, which delete
// them; the view must not use them after that.
PictureView::PictureView(PlaybackArea* area, QStatusBar* statusBar, QObject* parent)
    : QObject(parent), area_(area), panel_(new PicturePanel(area)), status_(new QLabel(statusBar)) {
    setObjectName(QStringLiteral("pictureView"));
    panel_->setObjectName(QStringLiteral("picturePanel"));
    status_->setObjectName(QStringLiteral("statusLabel"));
    area->SetPanel(panel_);
    statusBar->addWidget(status_, 1);
    connect(panel_, &PicturePanel::ZoomAsked, this, &PictureView::zoomAt);
}

void PictureView::AddViewActions(QMenu& menu) {
    zoomGroup_ = new QActionGroup(this);
    zoomGroup_->setObjectName(QStringLiteral("zoomGroup"));
    fitAction_ = AddMenuEntry(menu, tr("Fit to Panel"), {QKeySequence(Qt::CTRL | Qt::Key_F)}, QStringLiteral("fitAction"));
    fitAction_->setCheckable(true);
    zoomGroup_->addAction(fitAction_);
    for (int scale = 1; scale <= Zoom::kMaxScale; ++scale) {
        // Key_0 + scale is the digit's own key, Ctrl+2 for 2x, which works for scales up to 9.
        QList<QKeySequence> keys{QKeySequence(Qt::CTRL | (Qt::Key_0 + scale))};
        if (scale == 1) keys.prepend(QKeySequence(Qt::CTRL | Qt::Key_0));
        QAction* action = AddMenuEntry(menu, tr("%1x").arg(scale), keys, QStringLiteral("zoom%1Action").arg(scale));
        action->setCheckable(true);
        action->setData(scale);
        zoomGroup_->addAction(action);
    }
    menu.addSeparator();
    QAction* in = AddMenuEntry(menu, tr("Zoom In"),
                               {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                               QStringLiteral("zoomInAction"));
    QAction* out =
        AddMenuEntry(menu, tr("Zoom Out"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, QStringLiteral("zoomOutAction"));
    menu.addSeparator();
    QAction* undrawn = AddMenuEntry(menu, tr("Show Transparency"), {QKeySequence(Qt::CTRL | Qt::Key_T)},
                                    QStringLiteral("showUndrawnAction"));
    undrawn->setCheckable(true);
    // Set before toggled is connected below, so the panel isn't told its own state.
    undrawn->setChecked(panel_->ShowsUndrawn());
    showZoomChecks();

    connect(zoomGroup_, &QActionGroup::triggered, this, [this](QAction* chosen) {
        setZoom(chosen == fitAction_ ? Zoom{true, 1} : Zoom{false, chosen->data().toInt()});
    });
    connect(in, &QAction::triggered, this, &PictureView::zoomIn);
    connect(out, &QAction::triggered, this, &PictureView::zoomOut);
    connect(undrawn, &QAction::toggled, panel_, &PicturePanel::SetShowsUndrawn);
}

void PictureView::Show(const Picture& shown) {
    Bitmap& picture = panel_->Picture();
    picture.SetSize(shown.width(), shown.height());
    for (int32_t y = 0; y < shown.height(); ++y) PictureRowToBitmap(shown, y, picture.ScanLine(y));
    // A picture too large for the current zoom switches to fit, even after a chosen zoom.
    // zoomChosen_ stays as it was, so this doesn't count as a choice, and a smaller picture shown
    // next doesn't bring the old zoom back.
    if (!panel_->Fits(QSize(shown.width(), shown.height()))) {
        panel_->SetZoom({true, 1});
        showZoomChecks();
    }
    panel_->PictureChanged();
}

void PictureView::Copy() const {
    bool anyUndrawn = false;
    QApplication::clipboard()->setImage(ForDisplay(panel_->Picture().View(), true, anyUndrawn));
}

void PictureView::Place(QRect place, QSize client) {
    panel_->setGeometry(place);
    // A chosen zoom survives a resize; only the panel's place changes.
    if (zoomChosen_) return;
    const bool larger = client.width() > kClientSize.width() || client.height() > kClientSize.height();
    panel_->SetZoom(larger ? Zoom{true, 1} : Zoom{false, 1});
    showZoomChecks();
}

QRect PictureView::Place() const { return panel_->geometry(); }

double PictureView::Scale() const { return panel_->Scale(); }

void PictureView::SetStatus(const QString& text) { status_->setText(text); }

void PictureView::setZoom(Zoom zoom) {
    zoomChosen_ = true;
    panel_->SetZoom(zoom);
    // The area under the panel is repainted too, since it is what shows while the panel is hidden.
    area_->update(panel_->geometry());
    showZoomChecks();
    emit ZoomChosen();
}

QSize PictureView::pictureSize() const { return {panel_->Picture().Width(), panel_->Picture().Height()}; }

void PictureView::zoomIn() { setZoom(ZoomedIn(panel_->CurrentZoom(), pictureSize(), panel_->size())); }

void PictureView::zoomOut() { setZoom(ZoomedOut(panel_->CurrentZoom(), pictureSize(), panel_->size())); }

// Example: unscrolled at scale 1 with the pointer at (50, 30), the point is (50, 30). At scale 4
// it lies at (200, 120), so the bars go to (150, 90). They clamp to their ranges, so near an edge
// the point can end up away from the pointer.
void PictureView::zoomAt(int steps, QPoint at) {
    const QSize size = pictureSize();
    if (size.isEmpty()) return;
    // The picture's point under the pointer stays under it.
    const QPointF point = QPointF(panel_->ScrollOffset() + at) / panel_->Scale();
    Zoom zoom = panel_->CurrentZoom();
    for (int i = 0; i < std::abs(steps); ++i)
        zoom = steps > 0 ? ZoomedIn(zoom, size, panel_->size()) : ZoomedOut(zoom, size, panel_->size());
    // Must precede setValue(): it gives the bars their new ranges, and the old ones could cut the
    // values off.
    setZoom(zoom);
    const QPointF scrolled = point * panel_->Scale() - QPointF(at);
    panel_->horizontalScrollBar()->setValue(static_cast<int>(std::lround(scrolled.x())));
    panel_->verticalScrollBar()->setValue(static_cast<int>(std::lround(scrolled.y())));
}

void PictureView::showZoomChecks() {
    // There is nothing to tick until AddViewActions() has made the group, though Place() and
    // Show() may be called before that.
    if (!zoomGroup_) return;
    const Zoom zoom = panel_->CurrentZoom();
    for (QAction* action : zoomGroup_->actions())
        action->setChecked(action == fitAction_ ? zoom.fit : !zoom.fit && action->data().toInt() == zoom.scale);
}

}  // namespace tarnwick
