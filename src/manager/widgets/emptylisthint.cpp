/*
 * Lays a centred hint label over a list's viewport, visible only while the list has no model or
 * its model has no rows. Model resets, layout changes, row insertions and removals, and viewport
 * resizes all call Update, which fits the label to the viewport and sets its visibility.
 */
#include "manager/widgets/emptylisthint.h"

#include <QAbstractItemView>
#include <QEvent>

TEmptyListHint::TEmptyListHint(QAbstractItemView& list)
    : QLabel(QString::fromLatin1(kText), list.viewport()), list_(list) {
  setObjectName(QStringLiteral("lblEmptyListHint"));
  setAlignment(Qt::AlignCenter);
  setWordWrap(true);
  setTextFormat(Qt::PlainText);
  setForegroundRole(QPalette::PlaceholderText);
  // Drops and clicks go to the list below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  list.viewport()->installEventFilter(this);
  QAbstractItemModel* model = list.model();
  connect(model, &QAbstractItemModel::modelReset, this, &TEmptyListHint::Update);
  connect(model, &QAbstractItemModel::layoutChanged, this, &TEmptyListHint::Update);
  connect(model, &QAbstractItemModel::rowsInserted, this, &TEmptyListHint::Update);
  connect(model, &QAbstractItemModel::rowsRemoved, this, &TEmptyListHint::Update);
  Update();
}

bool TEmptyListHint::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_.viewport() && event->type() == QEvent::Resize) Update();
  return QLabel::eventFilter(watched, event);
}

void TEmptyListHint::Update() {
  const QAbstractItemModel* model = list_.model();
  setGeometry(list_.viewport()->rect());
  // For example, once the last row is removed, rowsRemoved makes the hint visible again; inserting
  // a row hides it.
  setVisible(model == nullptr || model->rowCount() == 0);
}
