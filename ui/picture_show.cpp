/*
 * Paints the image its callback returns over a black full-screen window and turns keys and a timer
 * into steps. It holds no list of pictures: each Step signal asks the receiver to move on, and the
 * next paint calls the callback again. Nothing here repaints after a step, so the receiver has to
 * bring that about.
 */
#include "ui/picture_show.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <utility>

namespace tarnwick {

PictureShow::PictureShow(std::function<QImage()> picture) : QWidget(nullptr, Qt::Window), picture_(std::move(picture)) {
    setObjectName(QStringLiteral("pictureShow"));
    // paintEvent() fills the whole window, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::BlankCursor);
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("slideTimer"));
    connect(timer_, &QTimer::timeout, this, [this] { emit Step(1); });
}

// Before the show is visible this only stores the interval; Start() then starts the timer.
void PictureShow::SetInterval(int seconds) {
    interval_ = seconds;
    timer_->setInterval(seconds * 1000);
    if (isVisible() && seconds > 0)
        timer_->start();
    else
        timer_->stop();
}

void PictureShow::Start() {
    showFullScreen();
    raise();
    activateWindow();
    setFocus();
    if (interval_ > 0) timer_->start();
}

void PictureShow::Leave() {
    timer_->stop();
    hide();
}

void PictureShow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QImage image = picture_();
    if (image.isNull()) return;
    // As large as the screen allows, its shape kept, smoothly scaled.
    const QSize size = image.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect place(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(place, image);
}

void PictureShow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        // Uses close() rather than Leave(), so that closeEvent() emits Left; Leave() alone emits
        // nothing.
        case Qt::Key_F11: close(); return;
        case Qt::Key_Space:
        case Qt::Key_Right: emit Step(1); break;
        case Qt::Key_Left: emit Step(-1); break;
        default: QWidget::keyPressEvent(event); return;
    }
    // A step by hand starts the interval over.
    if (timer_->isActive()) timer_->start();
}

void PictureShow::closeEvent(QCloseEvent* event) {
    Leave();
    event->accept();
    emit Left();
}

}  // namespace tarnwick
