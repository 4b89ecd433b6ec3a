/*
 * Ties version data to an owner: the constructor retitles the owner only when it is a top-level
 * widget and the title is non-empty, and ShowAboutBox opens a modal About box on the owner's
 * window.
 */
#include "support/widgets/versioninfo.h"

#include "support/widgets/aboutbox.h"

#include <QWidget>

namespace {

QWidget* OwnerWindow(const QObject* owner) {
  auto* widget = qobject_cast<QWidget*>(const_cast<QObject*>(owner));
  return widget != nullptr ? widget->window() : nullptr;
}

}  // namespace

TVersionInfo::TVersionInfo(QObject* owner, TVersionData data)
    : QObject(owner), data_(std::move(data)) {
  const std::string title = VersionWindowTitle(data_);
  auto* window = qobject_cast<QWidget*>(owner);
  if (window != nullptr && window->isWindow() && !title.empty()) {
    window->setWindowTitle(QString::fromUtf8(title));
  }
}

void TVersionInfo::ShowAboutBox() const {
  QWidget* owner = OwnerWindow(parent());
  std::string product = data_.ProductName;
  // Without a product name, the owner window's title, possibly set by the constructor, names the
  // product.
  if (product.empty() && owner != nullptr) product = owner->windowTitle().toStdString();
  TDlgAboutBox dialog(data_, product, {}, owner);
  dialog.exec();
}
