/*
 * Builds buttons and check boxes already named, placed and given a tool tip; the parent owns what
 * is returned, so callers keep a plain pointer and do not delete it.
 */
#include "ui/beside_panel.h"

#include <QCheckBox>
#include <QPushButton>
#include <algorithm>

namespace tarnwick {

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect place, const QString& tip) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    button->setFocusPolicy(Qt::TabFocus);
    button->setToolTip(tip);
    return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const QString& caption, QRect place, const QString& tip) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    // The right edge moves out by the shortfall only: a 95-wide caption in an 80-wide place gains
    // 15, and a roomier place stays as given.
    box->setGeometry(place.adjusted(0, 0, std::max(0, box->sizeHint().width() - place.width()), 0));
    box->setFocusPolicy(Qt::TabFocus);
    box->setToolTip(tip);
    return box;
}

}  // namespace tarnwick
