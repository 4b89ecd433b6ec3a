/*
 * Marks rows of the SFV list as skip, hide or normal, shows or drops the hidden rows, paints each
 * grid cell, shows a details tip for the current row and opens selected rows in desktop programs.
 * Marking first records the key of every selected row, then yields through the pacer between rows
 * and finds each row again by its key, because events run during a yield. MarkGood builds its own
 * selection of rows with a good status, reuses MarkSelected and clears that selection again.
 * Hidden rows come from the list's hide list, and unchecking Show Hidden deletes every row marked
 * hide.
 */
#include "manager/widgets/mainform.h"

#include "config/options.h"
#include "dataset/ntierdataset.h"
#include "dataset/widgets/ntiergrid.h"
#include "manager/desktopprograms.h"
#include "manager/managerdisplay.h"
#include "manager/rowmarks.h"
#include "manager/sfvlist.h"
#include "manager/widgets/manageractions.h"
#include "manager/widgets/managericons.h"
#include "support/guard.h"
#include "support/longoperation.h"
#include "support/messages.h"
#include "support/pacer.h"
#include "support/paths.h"
#include "support/widgets/readablecolour.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QToolTip>

#include <optional>

#include <span>

// --- Marking -----------------------------------------------------------------

void TMainForm::MarkSelected(char target) {
  // An empty list has nothing to mark and no current row to keep.
  if (ds_->RowCount() == 0) return;
  const int current = grd_->CurrentDataRow();
  // The current row is remembered by key, not position, so the same entry can be made current
  // again after marking moves or drops rows; with no valid current row (for example -1) nothing is
  // restored.
  const std::optional<std::int32_t> key =
      current >= 0 && current < ds_->RowCount() ? std::optional(list_->Key(current)) : std::nullopt;
  // When EnsureTargetRows returns false, no row is marked.
  if (!EnsureTargetRows()) return;
  // Each row is found again by its key after the yield before it.
  std::vector<std::pair<std::int32_t, int>> targets;
  // Each selected row is stored as its key with the row number it had now, and both are passed to
  // FindRowByKey later.
  for (int row = 0; row < ds_->RowCount(); ++row)
    if (ds_->IsSelected(row)) targets.emplace_back(list_->Key(row), row);
  GuardedCommand("", [&] {
    for (const auto& [rowKey, seen] : targets) {
      // Events run here, so the row number stored above may no longer hold; the key decides.
      pacer_->Yield();
      const int row = list_->FindRowByKey(rowKey, seen);
      // A row whose key is no longer found (-1) is skipped.
      if (row >= 0) MarkRow(*list_, row, target);
    }
  });
  pacer_->Flush();
  // Marking a row hide leaves it in the grid; chkShowHiddenClick then removes hidden rows unless
  // Show Hidden is checked.
  if (target == kMarkHide) chkShowHiddenClick();
  if (key) {
    const int row = list_->FindRowByKey(*key);
    if (row >= 0) grd_->SetCurrentDataRow(row);
  }
  grd_->InvalidateData();
}

void TMainForm::MarkGood(char target) {
  // The user's selection is replaced: only rows whose status counts as good stay selected.
  WithOwnSelection([this] {
    ds_->ClearSelection();
    for (int row = 0; row < ds_->RowCount(); ++row)
      if (IsGoodStatus(list_->Status(row))) ds_->SetSelected(row, true);
  });
  // With no good rows, MarkSelected is not called at all.
  if (ds_->SelectedCount() > 0) MarkSelected(target);
  // The good rows are unselected again, so they do not stay selected after the command.
  WithOwnSelection([this] { ds_->ClearSelection(); });
  grd_->viewport()->update();
}

void TMainForm::MarkGoodAfterRun() {
  if (ReadOption(*config_, kMarkGoodAsSkipAuto)) MarkGood(kMarkSkip);
}

void TMainForm::actMarkSelectedAsSkipExecute() {
  RunOperation([this] { MarkSelected(kMarkSkip); });
}

void TMainForm::actMarkSelectedAsHideExecute() {
  RunOperation([this] { MarkSelected(kMarkHide); });
}

void TMainForm::actMarkSelectedAsNormalExecute() {
  RunOperation([this] { MarkSelected(kMarkNormal); });
}

void TMainForm::actMarkGoodAsSkipExecute() {
  RunOperation([this] { MarkGood(kMarkSkip); });
}

void TMainForm::actMarkGoodAsHideExecute() {
  RunOperation([this] { MarkGood(kMarkHide); });
}

void TMainForm::actMarkGoodAsNormalExecute() {
  RunOperation([this] { MarkGood(kMarkNormal); });
}

void TMainForm::RunDefaultMark(const TChoiceOption& option, const char* question, QAction* skip,
                               QAction* hide, QAction* normal) {
  // Option values 0, 1 and 2 pick skip, hide and normal; for example 1 triggers the hide action if
  // it is enabled. Any other value, or a disabled action, asks instead, and Yes opens the options.
  const int choice = ReadOption(*config_, option);
  QAction* const items[] = {skip, hide, normal};
  if (choice >= 0 && choice < 3 && items[choice]->isEnabled()) {
    items[choice]->trigger();
    return;
  }
  if (AskQuestion(question) == mrYes) actOptionsExecute();
}

void TMainForm::actMarkSelectedExecute() {
  RunDefaultMark(kDefaultMarkSelectedAction,
                 "There is no default \"Mark Selected\" action. Would you like to choose one now?",
                 actions_->actMarkSelectedAsSkip, actions_->actMarkSelectedAsHide,
                 actions_->actMarkSelectedAsNormal);
}

void TMainForm::actMarkGoodSFVsExecute() {
  RunDefaultMark(kDefaultMarkGoodSFVsAction,
                 "There is no default \"Mark Good\" action. Would you like to choose one now?",
                 actions_->actMarkGoodAsSkip, actions_->actMarkGoodAsHide,
                 actions_->actMarkGoodAsNormal);
}

// --- Hidden rows ---------------------------------------------------------------

void TMainForm::chkShowHiddenClick() {
  if (chkShowHidden_->isChecked())
    ShowHiddenRows();
  else
    RemoveHiddenRows();
}

void TMainForm::ShowHiddenRows() {
  GuardedCommand("", [&] {
    TSFVList& list = *list_;
    // Entries are copied first: reading an SFV never edits the lists, but the
    // walk must not depend on that.
    std::vector<std::pair<std::string, std::string>> entries;
    // Only element children count; each gives its file path and status from attributes.
    for (const pugi::xml_node entry : list.GetHideList().children())
      if (entry.type() == pugi::node_element)
        entries.emplace_back(entry.attribute("file").value(), entry.attribute("status").value());
    ds_->BeginUpdate();
    // The update ends even when the loop throws out of the guarded command.
    const auto endUpdate = qScopeGuard([this] { ds_->EndUpdate(); });
    for (const auto& [file, status] : entries) {
      pacer_->Yield();
      const std::string name = ExtractFileName(file);
      const std::string folder = ExtractFilePath(file);
      // A file already in the list is skipped, so no SFV gets two rows.
      if (list.IsListed(folder, name)) continue;
      const bool missing = !FileExists(file);
      // A missing SFV cannot be read; its row shows it as gone.
      if (missing)
        list.AppendRow(status, name, folder, true, kMarkHide);
      else
        list.AddRow(status, name, folder, false, kMarkHide);
    }
  });
  // The added rows take their sorted places only after this resort.
  list_->Resort();
  pacer_->Flush();
  grd_->InvalidateData();
  UpdateSummary();
}

void TMainForm::RemoveHiddenRows() {
  // Rows are collected from last to first, so the list passed to DeleteRows is in descending
  // order.
  std::vector<int> hidden;
  for (int row = ds_->RowCount() - 1; row >= 0; --row)
    if (list_->Marked(row) == kMarkHide) hidden.push_back(row);
  if (!hidden.empty()) ds_->DeleteRows(std::move(hidden));
  grd_->InvalidateData();
}

void TMainForm::actRemoveDoneExecute() {
  std::vector<int> done;
  // As with hidden rows, the row numbers are collected in descending order.
  for (int row = ds_->RowCount() - 1; row >= 0; --row)
    if (list_->MovedOrDeleted(row)) done.push_back(row);
  if (!done.empty()) ds_->DeleteRows(std::move(done));
  grd_->InvalidateData();
}

// --- Display -------------------------------------------------------------------

void TMainForm::UpdateSummary() {
  pnlSummary_->setText(QString::fromStdString(::SummaryText(CountSummary(*list_))));
}

void TMainForm::ShowFrame() {
  grd_->InvalidateCells();
}

void TMainForm::grdDrawCell(TNTierGrid& grid, QPainter& canvas, int column, int row,
                            const QRect& rect, TGridDrawState state) {
  // Grid row 0 is the header row, so data row n is grid row n + 1; fixed cells and rows outside
  // the data are painted plainly.
  const int dataRow = row - 1;
  if (state.Fixed || dataRow < 0 || dataRow >= ds_->RowCount()) {
    grid.PaintCell(canvas, column, row, rect, state);
    return;
  }
  const std::string status = list_->Status(dataRow);
  const TRowLook look = RowLook(status, list_->MovedOrDeleted(dataRow), state.Selected);
  QPen pen = canvas.pen();
  // The row's colour is passed through ReadableRowText against the cell's background before it is
  // used for the text.
  pen.setColor(
      ReadableRowText(RowColour(look.Colour, pen.color()), canvas.brush().color(), state.Selected));
  canvas.setPen(pen);
  QFont font = canvas.font();
  font.setStrikeOut(look.StruckOut);
  canvas.setFont(font);
  // Only the Glyph column draws images; every other column is painted with the pen and font set
  // above.
  if (grid.Columns(column).Name != "Glyph") {
    grid.PaintCell(canvas, column, row, rect, state);
    return;
  }
  const std::vector<TGlyphPlace> places = RowGlyphs(
      status, list_->Marked(dataRow), list_->Mine(dataRow), ReadOption(*config_, kIndicateMine));
  std::vector<TCellImage> images;
  for (const TGlyphPlace& place : places) images.push_back({place.Slot, place.Index});
  grid.PaintCell(canvas, column, row, rect, state, std::span<const TCellImage>(images));
}

void TMainForm::CloseDetailsTip() {
  // tip_ is set to null, so a second call only clears the text.
  if (tip_ != nullptr) {
    tip_->close();
    tip_->deleteLater();
    tip_ = nullptr;
  }
  tipText_.clear();
}

void TMainForm::ShowFileDetails() {
  CloseDetailsTip();
  // The tip is closed in every case first, so clearing showDetails_ and calling this hides it.
  if (ds_->RowCount() == 0 || !showDetails_) return;
  const int row = grd_->CurrentDataRow();
  if (row < 0 || row >= ds_->RowCount()) return;
  const std::string text = ::FileDetailsTipText(list_->FileDetails(row), list_->Path(row));
  if (text.empty()) return;
  tipText_ = QString::fromStdString(text);
  auto* tip = new QLabel(tipText_, this, Qt::ToolTip);
  tip->setObjectName(QStringLiteral("tipFileDetails"));
  tip->setTextFormat(Qt::PlainText);
  tip->setWordWrap(false);
  tip->setFrameShape(QFrame::Box);
  tip->setAutoFillBackground(true);
  tip->setPalette(QToolTip::palette());
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The width limit is the primary screen's width less 20, or 1004 when there is no primary
  // screen.
  const int limit = (screen != nullptr ? screen->geometry().width() : 1024) - 20;
  tip->adjustSize();
  // Only the width is limited; a narrower tip keeps its own size.
  if (tip->width() > limit) tip->resize(limit, tip->height());
  // The tip sits 300 pixels right of the viewport's top-left corner, in screen coordinates.
  tip->move(grd_->viewport()->mapToGlobal(QPoint(300, 0)));
  tip->show();
  tip_ = tip;
}

// --- Desktop programs ---------------------------------------------------------

void TMainForm::actSendToNotepadExecute() {
  if (grd_->ActionRowCount() == 0) return;
  // Clearing showDetails_ and calling ShowFileDetails closes any open tip before the editor opens.
  showDetails_ = false;
  ShowFileDetails();
  EnsureTargetRows();
  RunOperation([this] {
    const TDesktopCommand editor = TextEditorCommand();
    for (int row = 0; row < ds_->RowCount(); ++row) {
      if (!ds_->IsSelected(row)) continue;
      const std::string file = list_->FullPath(row);
      // Rows whose file is gone are skipped; each remaining file gets its own editor process with
      // the editor's arguments plus the path.
      if (!FileExists(file)) continue;
      std::vector<std::string> arguments = editor.Arguments;
      arguments.push_back(file);
      StartDetached(editor.Program, arguments);
    }
  });
}

void TMainForm::actExploreExecute() {
  if (grd_->ActionRowCount() == 0) return;
  EnsureTargetRows();
  RunOperation([this] {
    const TDesktopCommand manager = FileManagerCommand();
    for (int row = 0; row < ds_->RowCount(); ++row) {
      if (!ds_->IsSelected(row)) continue;
      std::vector<std::string> arguments = manager.Arguments;
      // The folder is passed, not the file, and it is not checked for existence.
      arguments.push_back(list_->Path(row));
      StartDetached(manager.Program, arguments);
    }
  });
}
