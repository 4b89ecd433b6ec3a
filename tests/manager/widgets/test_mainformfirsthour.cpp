#include "manager/widgets/mainform.h"

#include "common/environment.h"
#include "common/local_http_server.h"
#include "common/scripted_interaction.h"
#include "common/temp_tree.h"
#include "dataset/ntierdataset.h"
#include "dataset/widgets/ntiergrid.h"
#include "manager/jobprogress.h"
#include "manager/sfvlist.h"
#include "manager/weblinks.h"
#include "manager/widgets/manageractions.h"
#include "manager/widgets/progressdisplay.h"
#include "sfv/crc.h"
#include "support/pacer.h"

#include <gtest/gtest.h>
#include <algorithm>

#include <QAction>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QUrl>

namespace {

using namespace std::chrono_literals;

std::string CRCOf(const std::string& bytes) {
  return CRCToText(UpdateCRC32(0xFFFFFFFF, bytes.data(), bytes.size()) ^ 0xFFFFFFFF);
}

struct TFirstHour {
  TTempTree tree;
  TScriptedScope script;
  std::unique_ptr<TMainForm> form;

  void Create(const std::string& config) {
    tree.Write("c.xml", config);
    form = std::make_unique<TMainForm>(tree.File("c.xml"));
    form->resize(900, 400);
  }
  // A good set of `files` files of `size` bytes each in folder.
  void Set(const std::string& folder, const std::string& name, int files, std::size_t size) {
    std::string sfv;
    for (int i = 0; i < files; ++i) {
      const std::string file = name + std::to_string(i) + ".rar";
      const std::string bytes(size, static_cast<char>('a' + i));
      tree.Write(folder + file, bytes);
      sfv += file + " " + CRCOf(bytes) + "\r\n";
    }
    tree.Write(folder + name + ".sfv", sfv);
  }
  std::string Rows() const {
    std::string text;
    for (int row = 0; row < form->List().RowCount(); ++row)
      text += form->List().Filename(row) + "=" + form->List().Status(row) + ";";
    return text;
  }
  void WaitForComplete() {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->RunStateText() == "Complete" && form->Actions().actStart->isEnabled(); },
        10000));
  }
};

// A build without a version service asks nobody at start and says nothing; its
// menu entry names the distribution's packages, and no web page is offered.
TEST(FirstHour, WithoutAServiceNothingIsAskedNorShown) {
  TLocalHttpServer server{20s};
  ASSERT_TRUE(server.Start());
  const TScopedEnvironment site("CHECKWELL_SITE_URL", "");
  TFirstHour f;
  f.Create("<config/>");
  f.form->show();
  QTest::qWait(300);
  EXPECT_TRUE(f.script->Asked().empty());
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_FALSE(f.form->Actions().actHomepage->isVisible());
  EXPECT_FALSE(f.form->Actions().actDonate->isVisible());

  f.script->Press("OK");
  f.form->Actions().actCheckForNewVersion->trigger();
  EXPECT_EQ(f.script->Texts(), std::vector<std::string>{kUpdatesByPackagesText});
  EXPECT_TRUE(server.Requests().empty());
  f.form->close();
}

// The empty window says what to do; a folder dropped on it is searched and
// checked as a launched path of this session.
TEST(FirstHour, ADroppedFolderLeadsToACheckedList) {
  TFirstHour f;
  f.Create(R"(<config checkForNewVersion="N"/>)");
  f.Set("dropped/a/", "one", 2, 1000);
  f.Set("dropped/b/", "two", 1, 500);
  f.form->show();
  const auto* hint = f.form->findChild<QLabel*>(QStringLiteral("lblEmptyListHint"));
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->isVisible());

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(f.tree.Path() + "dropped"))});
  const QPoint at = f.form->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(f.form.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(f.form.get(), &drop);
  EXPECT_TRUE(drop.isAccepted());

  f.WaitForComplete();
  f.form->Rows().Sort("Filename");
  EXPECT_EQ(f.Rows(), "one.sfv=Verified OK;two.sfv=Verified OK;");
  EXPECT_EQ(f.form->LaunchPaths(), std::vector<std::string>{f.tree.Path() + "dropped/"});
  EXPECT_TRUE(f.form->LaunchedPathsToggle().isChecked());
  EXPECT_FALSE(f.form->LaunchedPathsToggle().isHidden());
  EXPECT_FALSE(hint->isVisible());
  EXPECT_EQ(f.form->Progress().Text().toStdString(), "Checked 2 of 2 sets (2.44 KB) in 0:00");
  f.form->close();
}

// What the status bar is given while a run goes on: each set of how many, the
// bytes read of the bytes listed; and at the end what the run did, with the
// search folder that could not be searched.
TEST(FirstHour, ARunReportsItsFiguresAndAMissingSearchFolder) {
  TFirstHour f;
  f.tree.MakeDir("sets/");
  f.Create("<config checkForNewVersion=\"N\"><paths><path value=\"" + f.tree.Path() +
           "sets/\" active=\"Y\"/><path value=\"" + f.tree.Path() +
           "unplugged/\" active=\"Y\"/></paths></config>");
  f.Set("sets/", "first", 3, 4000);
  f.Set("sets/", "second", 1, 6000);
  f.form->show();
  std::vector<std::string> seen;
  std::uint64_t total = 0;  // counted beside the check: it may come late or not at all
  f.form->Pacer().SetInterval(0ms);
  f.form->Pacer().SetEventPump([&] {
    QCoreApplication::processEvents();
    const TJobProgress& job = f.form->Progress().Job();
    if (!job.Running() || job.Searching()) return;
    const TJobProgress::TFigures figures = job.Figures();
    if (figures.Set == 0) return;
    const std::string line = std::to_string(figures.Set) + "/" + std::to_string(figures.Sets);
    if (seen.empty() || seen.back() != line) seen.push_back(line);
    total = std::max(total, figures.Total);
    EXPECT_TRUE(f.form->Progress().BarShown());
  });
  f.form->Actions().actStartSearchAndCheck->trigger();
  f.WaitForComplete();
  EXPECT_EQ(seen, (std::vector<std::string>{"1/2", "2/2"}));
  // A count the run outpaced is never shown; one that is shown is whole.
  EXPECT_TRUE(total == 0 || total == 18000u) << total;
  EXPECT_FALSE(f.form->Progress().BarShown());
  EXPECT_EQ(f.form->Progress().Text().toStdString(),
            "Checked 2 of 2 sets (17.6 KB) in 0:00 \u00b7 Could not search " + f.tree.Path() +
                "unplugged/");
  f.form->close();
}

// Column widths and the sort order come back at the next start.
TEST(FirstHour, ColumnWidthsAndSortOrderAreKept) {
  TFirstHour f;
  f.Create(R"(<config checkForNewVersion="N"/>)");
  TNTierGrid& grid = f.form->Grid();
  int status = -1;
  for (int column = 0; column < grid.ColCount(); ++column)
    if (grid.Columns(column).Name == "Status") status = column;
  ASSERT_GE(status, 0);
  grid.SetColumnWidth(status, 177);
  f.form->Rows().Sort("*Status");
  f.form->close();

  f.form = std::make_unique<TMainForm>(f.tree.File("c.xml"));
  EXPECT_EQ(f.form->Grid().ColumnWidth(status), 177);
  EXPECT_EQ(f.form->Rows().SortFields(), "*Status");
  f.form->close();
}

}  // namespace
