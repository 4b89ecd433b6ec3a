/*
 * A list window for the extension rules held in the owner's configuration document. The grid shows
 * a copy of the `extensions` element, while every action changes the live element kept in
 * extensions_. Changed then reloads the grid from the document and asks the owner to save. The
 * window registers itself in the owner's window menu when built and removes itself from it once on
 * close.
 */
#include "config/widgets/configureextensions.h"

#include "config/widgets/listtools.h"

#include "config/configowner.h"
#include "config/extensionlist.h"
#include "config/udfxml.h"
#include "config/widgets/extension.h"
#include "config/widgets/extensionactions.h"
#include "dataset/ntierdataset.h"
#include "dataset/widgets/ntiergrid.h"
#include "support/guard.h"
#include "support/messages.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>

#include <vector>

namespace {

constexpr const char* kCaption = "Configure Extensions";

}  // namespace

TfrmConfigureExtensions::TfrmConfigureExtensions(TConfigOwner& owner, QWidget* parent)
    : QMainWindow(parent, Qt::Window), owner_(owner) {
  setObjectName(QStringLiteral("frmConfigureExtensions"));
  // The window is deleted when it closes, so closing it is also what destroys it.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromLatin1(kCaption));
  resize(720, 320);

  const TListTools tools = AddListTools(
      *this, "popExtensions", [this] { actNewExecute(); }, [this] { actEditExecute(); },
      [this] { actDeleteExecute(); });
  actNew = tools.New;
  actEdit = tools.Edit;
  actDelete = tools.Delete;
  popup_ = tools.Popup;

  ds_ = new TNTierDataset("ds", this);
  grd_ = new TNTierGrid(this);
  grd_->setObjectName(QStringLiteral("grd"));
  // Returning false leaves the grid's own text. Row 0 and every column but Action are left that
  // way. In the Action column the stored code is shown as its description, and a null field is
  // shown as the description of an empty code.
  grd_->SetOnFormatText([](const TNTierGrid& grid, int column, int row, std::string& text) {
    if (row == 0 || grid.Columns(column).Name != "Action") return false;
    const TNTierField& action = grid.FieldAt("Action", row);
    text = ExtensionActionDescription(action.IsNull() ? std::string() : action.AsString());
    return true;
  });
  grd_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grd_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup_->popup(grd_->viewport()->mapToGlobal(at)); });
  connect(grd_, &TNTierGrid::OnDblClickData, this, [this](TNTierGrid*, int, int row) {
    // The double click edits only when row is above 0, so row 0 never starts an edit.
    if (row > 0) actEdit->trigger();
  });
  connect(grd_, &TNTierGrid::AfterRefreshData, this, &TfrmConfigureExtensions::UpdateActions);
  connect(ds_, &TNTierDataset::OnRefreshData, this, &TfrmConfigureExtensions::dsRefreshData);
  setCentralWidget(grd_);
  statusBar();

  auto* closeChild = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
  connect(closeChild, &QShortcut::activated, this, &QWidget::close);

  move(70, 70);
  // Edit and Delete start disabled while the dataset has no rows. DefineColumns then loads the
  // rows, and AfterRefreshData calls UpdateActions again to enable them.
  UpdateActions();
  DefineColumns();
  owner_.AddWindowMenuItem(kCaption, this);
}

TfrmConfigureExtensions::~TfrmConfigureExtensions() {
  // The grid is told to drop its dataset before the Qt children, ds_ among them, are destroyed, so
  // it never refers to a dataset that is gone.
  grd_->SetDataset(nullptr);
}

void TfrmConfigureExtensions::DefineColumns() {
  ds_->AddColumn("Value", "Extension", NTierType::String, NTierOption::Displayed);
  ds_->AddColumn("Action", "Action", NTierType::String, NTierOption::Displayed);
  ds_->PrepareColumns();
  grd_->SetDataset(ds_);
  grd_->ColumnsChanged();
  grd_->RefreshData();
}

// The rows come from a copy of `extensions` as a document of its own.
void TfrmConfigureExtensions::dsRefreshData() {
  // extensions_ is set here, on each refresh. The actions write to this node, so the live element
  // is found again every time the list reloads.
  extensions_ = FindOrCreateExtensions(owner_.Config());
  // Loading from a copy keeps the dataset's rows apart from the live nodes that the actions
  // change.
  ds_->LoadFromXML(*CopyAsDocument(extensions_));
}

void TfrmConfigureExtensions::UpdateActions() {
  const bool any = ds_->RowCount() > 0;
  actEdit->setEnabled(any);
  actDelete->setEnabled(any);
}

void TfrmConfigureExtensions::Changed() {
  // The list shows the document first: a file that cannot be written leaves the
  // change in the document, and the list must not hide it.
  grd_->RefreshData();
  owner_.SaveConfig();
}

void TfrmConfigureExtensions::actNewExecute() {
  TdlgExtension dialog(owner_.Config(), QStringLiteral("Extension [New]"), this);
  if (runDialog_(dialog) != QDialog::Accepted) return;
  // The new rule goes at the end of the live element. Its place in the list shown depends only on
  // the dataset's sort.
  pugi::xml_node rule = extensions_.append_child("extension");
  SetAttribute(rule, "value", dialog.Extension());
  SetAttribute(rule, "action", dialog.Action());
  Changed();
}

void TfrmConfigureExtensions::actEditExecute() {
  const int row = grd_->CurrentDataRow();
  // CurrentDataRow may be negative or past the rows when there is no current row; nothing happens
  // then.
  if (row < 0 || row >= ds_->RowCount()) return;
  const std::string value = ds_->FieldByName("Value", row).AsString();
  // The rule is found again by its value in the live document. The row index means nothing there,
  // because the grid shows a copy.
  pugi::xml_node rule = FindExtensionRule(extensions_, value);
  if (!rule) {
    ShowWarning("Extension " + value + " was not found.");
    return;
  }
  TdlgExtension dialog(owner_.Config(), QStringLiteral("Extension [Edit]"), this);
  dialog.SetExtension(value);
  // The dialog keeps the rule's current value so that its check in accept can be given that value.
  dialog.SetOldValue(value);
  dialog.SetAction(ds_->FieldByName("Action", row).AsString());
  if (runDialog_(dialog) != QDialog::Accepted) return;
  SetAttribute(rule, "value", dialog.Extension());
  SetAttribute(rule, "action", dialog.Action());
  Changed();
}

void TfrmConfigureExtensions::actDeleteExecute() {
  if (grd_->ActionRowCount() == 0) return;
  grd_->EnsureSelection();
  const int selected = ds_->SelectedCount();
  const std::string question =
      std::string("Delete the selected extension") + (selected > 1 ? "s" : "") + "?";
  if (AskQuestion(question, 0, qbNo, qbNo) != mrYes) return;
  // The values are all read before any rule is removed. The dataset still shows the old rows until
  // Changed refreshes it, and each rule is then found by value. A value no longer in the document
  // is skipped.
  std::vector<std::string> values;
  for (int i = 0; i < selected; ++i)
    values.push_back(ds_->FieldByName("Value", ds_->SelectedRow(i)).AsString());
  for (const std::string& value : values) {
    if (pugi::xml_node rule = FindExtensionRule(extensions_, value))
      rule.parent().remove_child(rule);
  }
  Changed();
}

void TfrmConfigureExtensions::closeEvent(QCloseEvent* event) {
  event->accept();
  // closed_ makes a repeated close event remove the menu item only once.
  if (closed_) return;
  closed_ = true;
  owner_.RemoveWindowMenuItem(kCaption);
}
