// Lines up the fields of several grids that sit one below the other: a label column of each
// grid is made as wide as the widest label of that column in any of them, and measured again
// whenever a label's font or style changes (the skin is applied after the form is built).
#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QGridLayout;
class QWidget;

namespace mainwindow {

class AlignedColumns : public QObject {
  public:
    using QObject::QObject;

    // Lines up `column` of `grid` with the same column of the grids added before. The grid
    // holds its labels already.
    void add(QGridLayout* grid, int column);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Column {
        QPointer<QGridLayout> grid;
        int index;
        std::vector<QPointer<QWidget>> labels;
    };

    void measureLater();
    void measure();
    int widestLabel(int index) const;

    std::vector<Column> columns_;
    bool measurePending_ = false;
};

}  // namespace mainwindow
