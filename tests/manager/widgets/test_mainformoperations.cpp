#include "manager/widgets/mainform.h"

#include "checkwindow/widgets/checksfvwindow.h"
#include "common/environment.h"
#include "common/scripted_interaction.h"
#include "common/temp_tree.h"
#include "dataset/ntierdataset.h"
#include "dataset/widgets/ntiergrid.h"
#include "manager/sfvlist.h"
#include "manager/widgets/mainform_helpers.h"
#include "manager/widgets/manageractions.h"
#include "sfv/crc.h"
#include "support/pacer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>

#include <functional>
#include <random>

// Work that yields meets a window whose events go on: what those events bring
// never lands in the wrong row, and a close at any yield loses nothing.

namespace {

std::string CRCOf(const std::string& bytes) {
  return CRCToText(UpdateCRC32(0xFFFFFFFF, bytes.data(), bytes.size()) ^ 0xFFFFFFFF);
}

// Sees every widget the form gets once it is polished (a check window as it shows).
class TPolishWatch : public QObject {
 public:
  explicit TPolishWatch(std::function<void(QObject*)> seen) : seen_(std::move(seen)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ChildPolished) seen_(static_cast<QChildEvent*>(event)->child());
    return false;
  }

 private:
  std::function<void(QObject*)> seen_;
};

struct TOperationFixture {
  TTempTree tree;
  TScriptedScope script;
  std::unique_ptr<TMainForm> form;

  explicit TOperationFixture(const std::string& attributes = "") {
    tree.MakeDir("sets/");
    tree.Write("c.xml", R"(<config checkForNewVersion="N" markGoodAsSkipAuto="N" )" + attributes +
                            "><paths><path value=\"" + tree.Path() +
                            "sets/\" active=\"Y\"/></paths></config>");
    form = std::make_unique<TMainForm>(tree.File("c.xml"));
    form->resize(900, 400);
  }
  std::string Sets() const { return tree.Path() + "sets/"; }
  // A verifiable set of `files` files of `size` bytes each.
  void Set(const std::string& name, int files = 2, std::size_t size = 16) {
    std::string sfv;
    std::mt19937 random(files);
    for (int i = 0; i < files; ++i) {
      const std::string file = name + std::to_string(i) + ".rar";
      std::string bytes(size, '\0');
      for (char& byte : bytes) byte = static_cast<char>(random());
      tree.Write("sets/" + file, bytes);
      sfv += file + " " + CRCOf(bytes) + "\r\n";
    }
    tree.Write("sets/" + name + ".sfv", sfv);
  }
  void Search() { form->Actions().actStartSearchOnly->trigger(); }
  void Select(const std::string& name) {
    form->Rows().ClearSelection();
    for (int row = 0; row < form->List().RowCount(); ++row)
      if (form->List().Filename(row) == name) {
        form->Rows().SetSelected(row, true);
        form->Grid().SetCurrentDataRow(row);
      }
  }
  std::string Rows() const { return RowsText(*form); }
  void PumpEveryYield(std::function<void()> during) { ::PumpEveryYield(*form, std::move(during)); }
  QCheckBox& ShowHidden() const { return *form->findChild<QCheckBox*>("chkShowHidden"); }
};

// The result of a Visual Check goes to the set that was checked, whatever the
// events of its frames did to the list (here: "Show Hidden" ticked, which would
// insert a row above it).
TEST(MainFormOperations, ShowHiddenTickedDuringAVisualCheckChangesNoOtherRow) {
  TOperationFixture f;
  f.Set("hidden");
  f.Set("m", 40);
  f.Set("z");
  f.form->show();
  f.Search();
  f.Select("hidden.sfv");
  f.form->Actions().actMarkSelectedAsHide->trigger();
  ASSERT_EQ(f.Rows(), "m.sfv=Waiting:N;z.sfv=Waiting:N;");
  f.Select("m.sfv");
  bool ticked = false;
  TPolishWatch watch([&](QObject* child) {
    auto* window = qobject_cast<TfrmCheckSFV*>(child);
    if (window == nullptr) return;
    window->Pacer().SetInterval(std::chrono::milliseconds(0));
    window->Pacer().SetEventPump([&] {
      QCoreApplication::processEvents();
      if (!ticked) f.ShowHidden().click();
      ticked = true;
    });
  });
  f.form->installEventFilter(&watch);
  f.form->Actions().actVisualCheckSFV->trigger();
  ASSERT_TRUE(ticked);
  // However the tick was dealt with, the hidden set's row (if any) is as it was.
  const std::string rows = f.Rows();
  EXPECT_TRUE(rows == "m.sfv=Verified OK:N;z.sfv=Waiting:N;" ||
              rows == "hidden.sfv=Waiting:H;m.sfv=Verified OK:N;z.sfv=Waiting:N;")
      << rows;
  const int hidden = f.form->List().FindRowByKey(f.form->List().Key(0));
  EXPECT_EQ(f.form->List().FileDetails(hidden).find("m39.rar") == std::string::npos,
            f.form->List().Filename(hidden) == "hidden.sfv");
}

// A close during Mark Selected saves every mark, not those made before the close.
TEST(MainFormOperations, ClosingDuringMarkingSavesEveryMark) {
  TOperationFixture f;
  constexpr int kSets = 200;
  for (int i = 0; i < kSets; ++i) f.tree.Write("sets/s" + std::to_string(i) + ".sfv", "");
  f.form->show();
  f.Search();
  ASSERT_EQ(f.form->List().RowCount(), kSets);
  for (int row = 0; row < kSets; ++row) f.form->Rows().SetSelected(row, true);
  int yields = 0;
  f.PumpEveryYield([&] {
    if (++yields == kSets / 3) f.form->close();
  });
  f.form->Actions().actMarkSelectedAsSkip->trigger();
  ASSERT_GE(yields, kSets / 3);
  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_file(f.tree.File("c.xml").c_str()));
  const pugi::xml_node skip = saved.document_element().child("skip");
  EXPECT_EQ(std::distance(skip.begin(), skip.end()), kSets);
}

// A Skip-marked set checked on its own and closed during that check keeps the
// status it had, in the row and in the saved mark; never a running text.
TEST(MainFormOperations, ClosingDuringACheckOfAMarkedSetKeepsItsStatus) {
  TOperationFixture f;
  f.Set("big", 60);
  f.form->show();
  f.Search();
  f.form->List().SetStatus(0, "Verified OK");
  f.Select("big.sfv");
  f.form->Actions().actMarkSelectedAsSkip->trigger();
  bool closed = false;
  f.PumpEveryYield([&] {
    if (!closed && f.form->List().Status(0).starts_with("Running ")) {
      closed = true;
      f.form->close();
    }
  });
  f.Select("big.sfv");
  f.form->Actions().actStartCheckSelected->trigger();
  ASSERT_TRUE(closed);
  EXPECT_EQ(f.Rows(), "big.sfv=Verified OK:S;");
  const std::string saved = f.tree.Read("c.xml");
  EXPECT_NE(saved.find("big.sfv\" status=\"Verified OK\""), std::string::npos) << saved;
}

// Closing during Move to Zips gives up the archive being written or tested: the
// sources stay, and nothing is left under the archive's name or beside it.
TEST(MainFormOperations, ClosingDuringAZipGivesUpTheArchive) {
  for (const char* phase : {"Creating ", "Testing "}) {
    TTempTree home;
    TPrivateTrash trash(home);
    TOperationFixture f;
    f.Set("one", 3, 8 << 20);
    f.tree.MakeDir("zips/");
    f.form->show();
    f.Search();
    f.form->List().SetStatus(0, "Verified OK");
    f.Select("one.sfv");
    bool closed = false;
    f.PumpEveryYield([&] {
      if (!closed && f.form->SummaryText().startsWith(QLatin1String(phase))) {
        closed = true;
        f.form->close();
      }
    });
    f.script->Folder(f.tree.Path() + "zips/");
    f.form->Actions().actMoveToZips->trigger();
    ASSERT_TRUE(closed) << phase;
    EXPECT_EQ(QDir(QString::fromStdString(f.tree.Path() + "zips/"))
                  .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden)
                  .join(","),
              "")
        << phase;
    for (const char* file : {"sets/one.sfv", "sets/one0.rar", "sets/one1.rar", "sets/one2.rar"})
      EXPECT_TRUE(f.tree.Exists(file)) << phase << file;
    EXPECT_FALSE(f.form->List().MovedOrDeleted(0)) << phase;
  }
}

// A command that reaches the window while an operation runs (its handler called
// from a frame's events) is refused: nothing of it runs inside the frame.
TEST(MainFormOperations, ACommandArrivingDuringAnOperationIsRefused) {
  struct TCase {
    const char* name;
    std::function<void(TMainForm&)> command;
  };
  const TCase cases[] = {
      {"mark", [](TMainForm& form) { form.actMarkSelectedAsSkipExecute(); }},
      {"version check", [](TMainForm& form) { form.actCheckForNewVersionExecute(); }},
      {"visual check", [](TMainForm& form) { form.actVisualCheckSFVExecute(); }},
      {"check", [](TMainForm& form) { form.actStartCheckAllExecute(); }},
  };
  for (const TCase& c : cases) {
    TOperationFixture f;
    f.Set("a");
    f.Set("b");
    f.form->show();
    f.Search();
    f.Select("a.sfv");
    bool sent = false;
    f.PumpEveryYield([&] {
      if (sent) return;
      sent = true;
      c.command(*f.form);
    });
    f.form->Actions().actStartCheckSelected->trigger();
    ASSERT_TRUE(sent) << c.name;
    EXPECT_EQ(f.Rows(), "a.sfv=Verified OK:N;b.sfv=Waiting:N;") << c.name;
    EXPECT_TRUE(f.form->findChildren<TfrmCheckSFV*>().isEmpty()) << c.name;
    EXPECT_TRUE(f.script->Texts().empty()) << c.name;
  }
}

// Renaming a set keeps the list's index of names true: hiding the renamed set with
// "Show Hidden" ticked finds it listed and adds no second row.
TEST(MainFormOperations, ARenamedSetIsFoundAsListed) {
  TOperationFixture f;
  f.Set("a");
  f.form->show();
  f.Search();
  f.Select("a.sfv");
  f.script->Input("b");
  f.form->Actions().actRename->trigger();
  ASSERT_EQ(f.Rows(), "b.sfv=Waiting:N;");
  EXPECT_TRUE(f.form->List().IsListed(f.Sets(), "b.sfv"));
  EXPECT_FALSE(f.form->List().IsListed(f.Sets(), "a.sfv"));
  f.ShowHidden().click();
  f.Select("b.sfv");
  f.form->Actions().actMarkSelectedAsHide->trigger();
  EXPECT_EQ(f.Rows(), "b.sfv=Waiting:H;");
}

}  // namespace
