#pragma once

#include <QLabel>

class QAbstractItemView;

// The first step, shown in the middle of a list while it has no rows: where the
// folders to search are set up, and that a folder can be dropped on the window.
class TEmptyListHint : public QLabel {
  Q_OBJECT

 public:
  explicit TEmptyListHint(QAbstractItemView& list);

  static constexpr const char* kText =
      "No SFV files are listed yet.\n\n"
      "Add the folders to search with File > Paths and press Start,\n"
      "or drop a folder here to search and check it.";

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Update();

  QAbstractItemView& list_;
};
