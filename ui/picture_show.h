#pragma once
// The picture alone on the whole screen (View → Full Screen): no lists, no log. Esc leaves;
// Space and Right step to the next picture of the folder, Left to the one before; with an
// interval set it steps on by itself every so many seconds.

#include <QImage>
#include <QWidget>
#include <functional>

class QTimer;

namespace tarnwick {

class PictureShow : public QWidget {
    Q_OBJECT
public:
    // `picture` gives what the window shows now, as it is painted.
    explicit PictureShow(std::function<QImage()> picture);

    // Seconds between steps on its own; 0 for none.
    void SetInterval(int seconds);
    int Interval() const { return interval_; }
    // Shows the picture full screen, or leaves.
    void Start();
    void Leave();

signals:
    // `by` pictures on (-1 for the one before).
    void Step(int by);
    // The show was left (Esc, or the window closed).
    void Left();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<QImage()> picture_;
    QTimer* timer_;
    int interval_ = 0;
};

}  // namespace tarnwick
