/*
 * Helpers shared by the settings dialogs. They run a dialog modally, place a window over the
 * window it belongs to, and add the standard accepting and rejecting buttons.
 */
#include "config/widgets/dialogrunner.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

int RunDialogModally(QDialog& dialog) {
  return dialog.exec();
}

void CentreOverOwner(QWidget& window) {
  const QScreen* screen = window.screen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QWidget* owner =
      window.parentWidget() != nullptr ? window.parentWidget()->window() : nullptr;
  QRect frame = window.frameGeometry();
  frame.moveCenter(owner != nullptr && owner->isVisible() ? owner->frameGeometry().center()
                                                          : area.center());
  // Example: with an available area from 0 to 1919 and a frame 400 wide, a left edge of -100
  // becomes 0 and one of 1700 becomes 1519. std::max keeps the upper bound at least the lower one,
  // so a frame wider than the area lands at the area's left edge.
  frame.moveLeft(
      std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width())));
  frame.moveTop(
      std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
  window.move(frame.topLeft());
}

QDialogButtonBox* AddOKCancel(QDialog& dialog, QPushButton*& ok, QPushButton*& cancel) {
  auto* buttons = new QDialogButtonBox(&dialog);
  ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return buttons;
}
