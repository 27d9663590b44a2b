#pragma once
// The thumbnail grid: one cell per file, its thumbnail over its name, in the model's order.
// Painting asks the model for the cells in sight, which decodes them first; the two pages below
// are queued behind them so that scrolling finds them ready.

#include <QListView>

namespace tarnwick {

// The largest thumbnail: the picture panel's shape.
inline constexpr QSize kThumbnailBox{96, 72};

class ThumbnailView : public QListView {
    Q_OBJECT
public:
    explicit ThumbnailView(QWidget* parent);
    // Rows in sight, first to last; an empty range (last < first) when none.
    std::pair<int, int> RowsInSight() const;

signals:
    // Enter or a double click on a cell.
    void Opened(const QModelIndex& index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tarnwick
