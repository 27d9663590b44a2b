/*
 * Draws a grid of file thumbnails and tells the model which rows to decode next. The delegate
 * paints a cell from the state, image, kind and name that the model returns, and the view fixes
 * the grid to the delegate's cell size. Each repaint goes through the base class first, then asks
 * the model for what is wanted, then queues rows beyond the visible ones. The visible range is
 * worked out from grid size and scroll position, so both must stay in pixels.
 */
#include "ui/thumbnail_view.h"

#include <QKeyEvent>
#include <QPainter>
#include <QHash>
#include <QScrollBar>
#include <QStaticText>
#include <QStyledItemDelegate>

#include "ui/thumbnail_model.h"

namespace tarnwick {
namespace {

constexpr int kMargin = 4;
// Reaching this count empties the whole cache, and names are then laid out again as they are
// painted.
constexpr qsizetype kNamesKept = 20000;

class ThumbnailDelegate : public QStyledItemDelegate {
public:
    // The style's icons are made once: each would read its picture again.
    explicit ThumbnailDelegate(QWidget* view)
        : QStyledItemDelegate(view),
          archiveIcon_(view->style()->standardIcon(QStyle::SP_DirIcon)),
          discIcon_(view->style()->standardIcon(QStyle::SP_DriveCDIcon)),
          fileIcon_(view->style()->standardIcon(QStyle::SP_FileIcon)),
          failedMark_(view->style()->standardIcon(QStyle::SP_MessageBoxCritical)) {}

    // Shared by the size hint and the view's grid, so the two agree: 96 + 16 = 112 pixels wide,
    // and 72 + 12 plus the text height tall.
    static QSize CellSize(const QFontMetrics& metrics) {
        return {kThumbnailBox.width() + 4 * kMargin, kThumbnailBox.height() + metrics.height() + 3 * kMargin};
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return CellSize(option.fontMetrics);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const QRect cell = option.rect.adjusted(1, 1, -1, -1);
        const bool selected = option.state & QStyle::State_Selected;
        if (selected) painter->fillRect(cell, option.palette.highlight());
        const QRect box(cell.left() + (cell.width() - kThumbnailBox.width()) / 2, cell.top() + kMargin,
                        kThumbnailBox.width(), kThumbnailBox.height());
        // A missing value converts to 0, which is Pending, so such a cell gets the dashed frame.
        const auto state = static_cast<ThumbnailState>(index.data(ThumbnailModel::StateRole).toInt());
        const QImage image = index.data(ThumbnailModel::ImageRole).value<QImage>();
        if (!image.isNull()) {
            const QPoint at(box.left() + (box.width() - image.width()) / 2, box.top() + (box.height() - image.height()) / 2);
            painter->drawImage(at, image);
            // A file cut short that still shows its first frame.
            if (state == ThumbnailState::Failed) PaintMark(painter, at + QPoint(image.width(), image.height()));
        } else if (state == ThumbnailState::Pending) {
            painter->setPen(QPen(option.palette.mid().color(), 1, Qt::DashLine));
            // A one-pixel pen draws one pixel past the rectangle's width and height, hence the
            // shrink to stay inside the box.
            painter->drawRect(box.adjusted(0, 0, -1, -1));
        } else {
            PaintKind(painter, option, box, state, index.data(ThumbnailModel::KindRole).toString());
        }
        const QRect nameArea(cell.left() + kMargin, box.bottom() + 1 + kMargin, cell.width() - 2 * kMargin,
                             option.fontMetrics.height());
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QStaticText& name = NameText(index.data(Qt::DisplayRole).toString(), option, nameArea.width());
        // Static text is placed by its top left corner, not by its baseline.
        painter->drawStaticText(nameArea.left() + (nameArea.width() - qRound(name.size().width())) / 2, nameArea.top(),
                                name);
        painter->restore();
    }

private:
    // A name shortened to `width` and laid out once: shaping the text again each time a cell is
    // painted was most of a repaint's work.
    const QStaticText& NameText(const QString& name, const QStyleOptionViewItem& option, int width) const {
        // The reference returned points into the hash, so use it before the next call, which may
        // insert or clear.
        auto found = names_.find(name);
        if (found == names_.end()) {
            // Folder after folder: kept to a bound.
            if (names_.size() >= kNamesKept) names_.clear();
            QStaticText text(option.fontMetrics.elidedText(name, Qt::ElideMiddle, width));
            // Otherwise a file name that looks like markup would be laid out as rich text.
            text.setTextFormat(Qt::PlainText);
            text.prepare({}, option.font);
            found = names_.insert(name, text);
        }
        return *found;
    }

    // A file without a picture: an icon, the kind under it, and a mark when it failed.
    void PaintKind(QPainter* painter, const QStyleOptionViewItem& option, QRect box, ThumbnailState state,
                   const QString& kind) const {
        constexpr int kIcon = 32;
        const QRect iconPlace(box.left() + (box.width() - kIcon) / 2, box.top() + kMargin, kIcon, kIcon);
        // Unknown and failed files share the plain file icon; only the mark tells them apart.
        const QIcon& icon = state == ThumbnailState::Archive ? archiveIcon_ : state == ThumbnailState::Disc ? discIcon_ : fileIcon_;
        icon.paint(painter, iconPlace);
        // bottomRight() is the last pixel inside the icon, so the mark ends three pixels beyond
        // the icon's edge.
        if (state == ThumbnailState::Failed) PaintMark(painter, iconPlace.bottomRight() + QPoint(4, 4));
        const QRect kindArea(box.left(), iconPlace.bottom() + 1 + kMargin, box.width(), box.bottom() - iconPlace.bottom() - kMargin);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(kindArea, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, kind);
    }

    // The failure mark, its bottom right corner at `corner` (exclusive).
    void PaintMark(QPainter* painter, QPoint corner) const {
        constexpr int kMark = 16;
        failedMark_.paint(painter, QRect(corner - QPoint(kMark, kMark), QSize(kMark, kMark)));
    }

    QIcon archiveIcon_, discIcon_, fileIcon_, failedMark_;
    // Mutable because painting is const yet fills the cache.
    mutable QHash<QString, QStaticText> names_;
};

}  // namespace

ThumbnailView::ThumbnailView(QWidget* parent) : QListView(parent) {
    // Opaque, so that a repaint of the grid leaves the panel, buttons and log it covers alone.
    setAutoFillBackground(true);
    setViewMode(QListView::IconMode);
    // Icon mode lets cells be dragged by default; static cells keep the places that RowsInSight
    // computes.
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Makes the scroll bar's value a pixel offset, which RowsInSight divides by the cell height.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new ThumbnailDelegate(this));
    setGridSize(ThumbnailDelegate::CellSize(fontMetrics()));
    verticalScrollBar()->setSingleStep(gridSize().height() / 4);
}

// Partly visible lines count as in sight. With cells 112 × 100, a viewport of 500 × 300 and a
// scroll of 250, there are 4 columns, first is 2 * 4 = 8 and last is (549 / 100 + 1) * 4 - 1 = 23.
// Without rows the result is {0, -1}.
std::pair<int, int> ThumbnailView::RowsInSight() const {
    const int count = model() ? model()->rowCount() : 0;
    const QSize cell = gridSize();
    const int columns = std::max(1, viewport()->width() / cell.width());
    const int top = verticalScrollBar()->value();
    const int first = top / cell.height() * columns;
    const int last = ((top + viewport()->height() - 1) / cell.height() + 1) * columns - 1;
    return {first, std::min(last, count - 1)};
}

void ThumbnailView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    auto* thumbnails = qobject_cast<ThumbnailModel*>(model());
    if (!thumbnails) return;
    thumbnails->RequestWanted();
    // For rows 8 to 23 the call below asks for 24 to 55.
    const auto [first, last] = RowsInSight();
    // Two pages, so that the threads still have work while the last cell of a page finishes.
    thumbnails->Prefetch(last + 1, last + 2 * (last - first + 1));
}

void ThumbnailView::keyPressEvent(QKeyEvent* event) {
    // Enter without a current cell falls through to the list's own handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        emit Opened(currentIndex());
        return;
    }
    QListView::keyPressEvent(event);
}

}  // namespace tarnwick
