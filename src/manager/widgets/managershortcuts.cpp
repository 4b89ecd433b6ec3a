#include "manager/widgets/managershortcuts.h"

#include "dataset/widgets/ntiergrid.h"
#include "manager/widgets/mainform.h"

#include <QAction>

namespace {

void Assign(QAction& action, const QList<QKeySequence>& keys, Qt::ShortcutContext context) {
  action.setShortcuts(keys);
  action.setShortcutContext(context);
  action.setShortcutVisibleInContextMenu(true);
  action.setToolTip(QStringLiteral("%1 (%2)").arg(
      action.text(), keys.constFirst().toString(QKeySequence::NativeText)));
}

}  // namespace

void AssignManagerShortcuts(TMainForm& form) {
  // The list takes the row keys for its actions; with the focus elsewhere they
  // are not the list's.
  form.Grid().addAction(form.actVisualCheckSFV);
  form.Grid().addAction(form.actDeleteSFVAndFiles);
  Assign(*form.actVisualCheckSFV, {Qt::Key_Return, Qt::Key_Enter}, Qt::WidgetWithChildrenShortcut);
  Assign(*form.actDeleteSFVAndFiles, {Qt::Key_Delete}, Qt::WidgetWithChildrenShortcut);
  Assign(*form.actStart, {Qt::Key_F5}, Qt::WindowShortcut);
}
