/*
 * Makes a label column line up across several grid layouts. add records the widgets that sit alone
 * in the given column of a grid and starts watching them. measure then gives each recorded column
 * a minimum width equal to the widest size hint among all labels recorded under the same column
 * index. Polish, font and style events on any watched label schedule one deferred measurement.
 */
#include "AlignedColumns.hpp"

#include <QEvent>
#include <QGridLayout>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace mainwindow {

void AlignedColumns::add(QGridLayout* grid, int column) {
    Column entry{grid, column, {}};
    for (int i = 0; i < grid->count(); ++i) {
        int row = 0;
        int first = 0;
        int rowSpan = 0;
        int columnSpan = 0;
        grid->getItemPosition(i, &row, &first, &rowSpan, &columnSpan);
        QWidget* label = grid->itemAt(i)->widget();
        // Only a widget that occupies exactly this column counts; a layout item without a widget,
        // or one spanning several columns, stays out of the width.
        if (label != nullptr && first == column && columnSpan == 1) {
            label->installEventFilter(this);
            entry.labels.emplace_back(label);
        }
    }
    columns_.push_back(std::move(entry));
    measure();
}

bool AlignedColumns::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Polish:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            // The label takes its new font after the event; measure once all labels have.
            measureLater();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void AlignedColumns::measureLater() {
    if (!measurePending_) {
        measurePending_ = true;
        // The zero-delay timer runs once the event loop is back, so a burst of events from many
        // labels ends in a single measurement; the flag is cleared first so that a later change
        // can queue another.
        QTimer::singleShot(0, this, [this] {
            measurePending_ = false;
            measure();
        });
    }
}

void AlignedColumns::measure() {
    for (const Column& column : columns_) {
        if (column.grid != nullptr) {
            column.grid->setColumnMinimumWidth(column.index, widestLabel(column.index));
        }
    }
}

int AlignedColumns::widestLabel(int index) const {
    int widest = 0;
    for (const Column& column : columns_) {
        // Grids are matched by column index alone: two grids added with column 0 both take the
        // width of the widest label in either of them.
        if (column.index != index) {
            continue;
        }
        for (const QPointer<QWidget>& label : column.labels) {
            if (label != nullptr) {
                widest = std::max(widest, label->sizeHint().width());
            }
        }
    }
    return widest;
}

}  // namespace mainwindow
