/*
 * Tests for the SFV check window, driven through the real event loop. The fixture writes files and
 * an SFV into a temporary tree and opens a stand-alone window that hands its verification a
 * logging view in place of its own rows. A stub records every detached program start and succeeds
 * or fails as `starterSucceeds` says. Most tests wait until the summary text appears and then
 * check the logged status order, grid fields, actions, placement and saved configuration. The last
 * tests open windows owned by a fake manager, which drives the verification itself through
 * `RunVerification`.
 */
#include "checkwindow_fixture.h"

#include "checkwindow/widgets/checkicons.h"
#include "common/scripted_interaction.h"
#include "config/config.h"
#include "dataset/ntierdataset.h"
#include "dataset/widgets/ntiergrid.h"
#include "support/pacer.h"
#include "support/productinfo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// Records what the desktop was asked to open instead of starting a browser.
class TOpenedURLs : public QObject {
  Q_OBJECT

 public:
  // Registers this object for the file, http and https schemes, so any `QDesktopServices::openUrl`
  // call lands in `Open` and no browser or viewer starts. Registration by slot name needs
  // `Q_OBJECT` and the moc include at the end of the file.
  TOpenedURLs() {
    for (const char* scheme : {"file", "http", "https"}) {
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }
  }
  // Removes the handlers so no later open reaches a destroyed object. Tests declare this object
  // before the window, so it outlives the window.
  ~TOpenedURLs() override {
    for (const char* scheme : {"file", "http", "https"}) {
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
  }
  // Local files are kept as native-encoded paths so they compare directly with `tree.File`
  // strings. Other URLs are kept as their full text.
  std::vector<std::string> Opened;

 public slots:
  // Handler slot named in the registration above; it appends one entry per open request, in call
  // order.
  void Open(const QUrl& url) {
    Opened.push_back(url.isLocalFile() ? QFile::encodeName(url.toLocalFile()).toStdString()
                                       : url.toString().toStdString());
  }
};

// The window's rows as the verification's view, logging every status they are
// given, in order.
class TStatusLoggingView : public TVerifyView {
 public:
  // Holds the window's rows by reference, so this view must not outlive them.
  explicit TStatusLoggingView(TVerifyView& rows) : rows_(rows) {}

  // Logs first, then forwards, then calls the hook. A hook therefore sees the row already showing
  // the new status and may close the window from inside the verification.
  void SetStatus(int row, TFileStatus status) override {
    log.emplace_back(row, status);
    rows_.SetStatus(row, status);
    if (onStatus) onStatus(row, status);
  }
  // Every other call goes unchanged to the window's rows, so only statuses are observed.
  void ShowView() override { rows_.ShowView(); }
  void AttachSFV(const std::string& sfvPath) override { rows_.AttachSFV(sfvPath); }
  int AppendRow() override { return rows_.AppendRow(); }
  void SetFilename(int row, const std::string& name) override { rows_.SetFilename(row, name); }
  void SetPath(int row, const std::string& folder) override { rows_.SetPath(row, folder); }
  void SetLineNumber(int row, int line) override { rows_.SetLineNumber(row, line); }
  void SetSize(int row, std::int64_t size) override { rows_.SetSize(row, size); }
  void SetTimestamp(int row, TDateTime time) override { rows_.SetTimestamp(row, time); }
  TFileStatus GetStatus(int row) const override { return rows_.GetStatus(row); }
  void SetChecked(int row, std::uint32_t listed, std::optional<std::uint32_t> computed,
                  std::int64_t size) override {
    rows_.SetChecked(row, listed, computed, size);
  }
  void MakeCurrent(int row) override { rows_.MakeCurrent(row); }
  void Repaint() override { rows_.Repaint(); }
  void ShowSummary() override { rows_.ShowSummary(); }
  void SetFileDetailsXML(const std::string& text) override { rows_.SetFileDetailsXML(text); }
  void TakeFileDetailsXML(std::string&& text) override {
    rows_.TakeFileDetailsXML(std::move(text));
  }

  // Every status in call order, as (row, status) pairs; tests compare the whole sequence.
  std::vector<std::pair<int, TFileStatus>> log;
  // Optional hook run after each status; when empty, nothing is called.
  std::function<void(int, TFileStatus)> onStatus;

 private:
  TVerifyView& rows_;
};

// A check window whose verifications log every status they give.
class TRecordingWindow : public TfrmCheckSFV {
  // Built during member initialisation, after the base window exists, so `CheckRows()` is valid
  // here. It must be declared before the two references below, because members initialise in
  // declaration order and those references bind into it.
  TStatusLoggingView view_{CheckRows()};

 public:
  using TfrmCheckSFV::TfrmCheckSFV;

  // Alias into the view, so tests read and clear the log through the window.
  std::vector<std::pair<int, TFileStatus>>& log = view_.log;
  std::function<void(int, TFileStatus)>& onStatus = view_.onStatus;

 protected:
  // The verification asks for its view here, so every status the window gives passes through the
  // logging view.
  TVerifyView& VerificationView() override { return view_; }
};

// Counts the paints of what it watches.
class TPaintCounter : public QObject {
 public:
  // Counts paint events but passes them on, so painting itself is unaffected.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return QObject::eventFilter(watched, event);
  }
  int count = 0;
};

using TStatusLog = std::vector<std::pair<int, TFileStatus>>;
using enum TFileStatus;

// One recorded call to the window's detached starter.
struct TStarted {
  QString program;
  QStringList arguments;
};

// Each test gets a fresh temporary tree, an empty record of started programs, and a starter that
// succeeds.
class CheckWindow : public ::testing::Test {
 protected:
  // Cleared so the copy test cannot pass on text left by an earlier test.
  void SetUp() override { QGuiApplication::clipboard()->clear(); }

  // An SFV in the tree listing the given (name, CRC) pairs.
  std::string WriteSFV(const std::vector<std::pair<std::string, std::string>>& entries,
                       const std::string& name = "set.sfv") {
    // A comment line first, then one "name crc" line per entry with CRLF endings; returns the path
    // that `tree.Write` gives back.
    std::string text = "; written by a test\r\n";
    for (const auto& [file, crc] : entries) text += file + " " + crc + "\r\n";
    return tree.Write(name, text);
  }

  // All three entries match their files; the sizes are 5, 6 and 7 bytes.
  std::string ThreeGoodFiles() {
    tree.Write("a.bin", "alpha");
    tree.Write("b.bin", "bravo!");
    tree.Write("c.bin", "charlie");
    return WriteSFV(
        {{"a.bin", CRCOf("alpha")}, {"b.bin", CRCOf("bravo!")}, {"c.bin", CRCOf("charlie")}});
  }

  // Two good files, one missing, one damaged, one ignored by its extension rule.
  std::string FiveEntries() {
    // The extension rule in this configuration is what makes the .nfo entry come out Ignored, so
    // its CRC field is never compared.
    tree.Write(
        "checkwell.xml",
        R"(<config><extensions><extension value=".nfo" action="IS"/></extensions></config>)");
    tree.Write("good1.bin", "one");
    tree.Write("good2.bin", "two");
    tree.Write("damaged.bin", "damaged contents");
    tree.Write("readme.nfo", "release notes");
    // Entry order fixes the rows: good1 0, missing 1, damaged 2, readme 3, good2 4.
    return WriteSFV({{"good1.bin", CRCOf("one")},
                     {"missing.bin", CRCOf("gone")},
                     {"damaged.bin", CRCOf("original contents")},
                     {"readme.nfo", "00000000"},
                     {"good2.bin", CRCOf("two")}});
  }

  // The configuration path need not exist yet. `starterSucceeds` is read when the starter runs,
  // not when it is installed, so a test can flip it afterwards. Showing the window is what lets
  // the verification of the launch file start.
  std::unique_ptr<TRecordingWindow> StandAlone(const std::string& launchFile) {
    auto window = std::make_unique<TRecordingWindow>();
    EXPECT_TRUE(window->InitStandAlone(tree.File("checkwell.xml")));
    window->SetLaunchFile(launchFile);
    window->SetDetachedStarter([this](const QString& program, const QStringList& arguments) {
      started.push_back({program, arguments});
      return starterSucceeds;
    });
    window->show();
    return window;
  }

  // Pumps events until the summary appears. A timeout is a fatal failure that returns only from
  // this helper, so the calling test goes on with the failure recorded.
  static void WaitForSummary(TfrmCheckSFV& window) {
    ASSERT_TRUE(ProcessUntil([&] { return !window.SummaryText().isEmpty(); }));
  }

  // Reads one grid field by column name and data row, as text.
  static std::string Field(const TfrmCheckSFV& window, const char* column, int row) {
    return window.Rows().FieldByName(column, row).AsString();
  }

  // Files the tests write and read, removed with the fixture.
  TTempTree tree;
  // Program and arguments of each detached start, in order.
  std::vector<TStarted> started;
  // Return value of the stub starter; false makes every start fail.
  bool starterSucceeds = true;
};

// Every row is first set Waiting, then each row in turn goes Running and then OK. The last row
// checked stays current.
TEST_F(CheckWindow, ThreeGoodFilesTurnOKOneAfterAnotherAndTheLastEndsCurrent) {
  const std::string sfv = ThreeGoodFiles();
  auto window = StandAlone(sfv);
  WaitForSummary(*window);

  EXPECT_EQ(window->log, (TStatusLog{{0, Waiting},
                                     {1, Waiting},
                                     {2, Waiting},
                                     {0, Running},
                                     {0, OK},
                                     {1, Running},
                                     {1, OK},
                                     {2, Running},
                                     {2, OK}}));
  // Only non-zero counts appear, separated by comma and two spaces.
  EXPECT_EQ(window->SummaryText(), "Files 3,  OK 3");
  EXPECT_EQ(window->Grid().CurrentDataRow(), 2);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Checkwell Visual Check - ") +
                                       QFile::decodeName(QByteArray::fromStdString(sfv)));
  EXPECT_TRUE(window->actManager->isVisible());

  // Row 1 is b.bin, whose six bytes give the Size field 6.
  EXPECT_EQ(Field(*window, "Filename", 1), "b.bin");
  EXPECT_EQ(Field(*window, "Path", 1), tree.Path());
  EXPECT_EQ(Field(*window, "Size", 1), "6");
  EXPECT_FALSE(window->Rows().FieldByName("Timestamp", 1).IsNull());
  // The working copy is the verified document, sizes included.
  EXPECT_NE(window->CheckRows().FileDetailsXML().find("size=\"7\""), std::string::npos);
  // The window keeps the launch path exactly as given.
  EXPECT_EQ(window->SFVPath(), sfv);
}

// The counter watches the grid viewport. Each status stores the paint count seen so far, so the
// last stored value covers the whole run.
TEST_F(CheckWindow, RowsReachTheScreenOnlyAtFramesAndTheLastStateIsComplete) {
  auto window = StandAlone(ThreeGoodFiles());
  // A clock that never moves: no frame is ever due while the verification runs.
  window->Pacer().SetClock([] { return TFramePacer::TClock::time_point(); });
  TPaintCounter paints;
  window->Grid().viewport()->installEventFilter(&paints);
  int paintsWhileRunning = 0;
  // Overwritten at each status, so a zero at the end means no paint happened before the last
  // status.
  window->onStatus = [&](int, TFileStatus) { paintsWhileRunning = paints.count; };
  WaitForSummary(*window);

  // With no frame ever due, no row was painted during the run, yet the final state below is
  // complete.
  EXPECT_EQ(paintsWhileRunning, 0);
  EXPECT_EQ(window->SummaryText(), "Files 3,  OK 3");
  EXPECT_EQ(window->Grid().CurrentDataRow(), 2);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(window->CheckRows().GetStatus(row), OK);
}

// Closing at the first Running status makes that status the last one logged. Later rows never
// start, and the window has no summary.
TEST_F(CheckWindow, ClosingStopsTheVerificationAtTheNextEntryWithoutWaitingForAFrame) {
  auto window = StandAlone(ThreeGoodFiles());
  window->Pacer().SetClock([] { return TFramePacer::TClock::time_point(); });
  window->onStatus = [&](int row, TFileStatus status) {
    if (row == 0 && status == Running) window->close();
  };
  // Waits both for the first status and for the verification to have returned.
  ASSERT_TRUE(ProcessUntil([&] { return !window->log.empty() && !window->Verifying(); }));

  EXPECT_EQ(window->log.back(), (std::pair<int, TFileStatus>{0, Running}));
  EXPECT_TRUE(window->SummaryText().isEmpty());
  EXPECT_EQ(window->CheckRows().RowCount(), 0);  // put away once the verification had returned
}

// Five rows: good1 and good2 OK, readme Ignored, and missing plus damaged counted together as
// Failed 2.
TEST_F(CheckWindow, MissingDamagedAndIgnoredEntriesAddUpInTheSummary) {
  const std::string sfv = FiveEntries();
  auto window = StandAlone(sfv);
  WaitForSummary(*window);

  EXPECT_EQ(window->SummaryText(), "Files 5,  OK 2,  Ignored 1,  Failed 2");
  // Expected statuses by row, in entry order.
  const TFileStatus statuses[] = {OK, NotFound, CRCFailed, Ignored, OK};
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(window->CheckRows().GetStatus(row), statuses[row]);
    // The Status column shows the text.
    EXPECT_EQ(Field(*window, "Status", row), FileStatusText(statuses[row]));
  }
  // An ignored entry is never looked at, so it has no size.
  EXPECT_TRUE(window->Rows().FieldByName("Size", 3).IsNull());
}

// A damaged list shows its damage as failed rows: a line that is no entry under
// its number, a CRC field that is no CRC as "Invalid CRC".
TEST_F(CheckWindow, ALineThatIsNoEntryIsAFailedRowNamingTheLine) {
  tree.Write("a.bin", "alpha");
  const std::string sfv =
      tree.Write("set.sfv", "a.bin " + CRCOf("alpha") + "\r\nsome/pathb0c3bbc7\r\na.bin 0x1\r\n");
  auto window = StandAlone(sfv);
  WaitForSummary(*window);
  EXPECT_EQ(window->SummaryText(), "Files 3,  OK 1,  Failed 2");
  EXPECT_EQ(window->CheckRows().GetStatus(1), TFileStatus::Unreadable);
  // The unreadable row's name shows the one-based line number and the raw line text.
  EXPECT_EQ(Field(*window, "Filename", 1), "Line 2: some/pathb0c3bbc7");
  EXPECT_EQ(Field(*window, "Status", 2), "Invalid CRC");
}

// With a single failing entry, the OK and Ignored counts are zero and left out.
TEST_F(CheckWindow, SummaryHidesCountsOfNothing) {
  tree.Write("a.bin", "alpha");
  auto window = StandAlone(WriteSFV({{"a.bin", "DEADBEEF"}}));
  WaitForSummary(*window);
  EXPECT_EQ(window->SummaryText(), "Files 1,  Failed 1");
}

// A launch file that does not exist leaves no rows, no log, a bare title prefix, a hidden manager
// action and a message naming the path.
TEST_F(CheckWindow, MissingLaunchFileLeavesAnEmptyWindowWithoutManager) {
  auto window = StandAlone(tree.File("nowhere.sfv"));
  // Let the start event come and go.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();

  EXPECT_EQ(window->windowTitle(), "Checkwell Visual Check - ");
  EXPECT_FALSE(window->actManager->isVisible());
  EXPECT_EQ(window->CheckRows().RowCount(), 0);
  EXPECT_EQ(window->SummaryText().toStdString(),
            "The SFV file " + tree.File("nowhere.sfv") + " does not exist.");
  EXPECT_TRUE(window->log.empty());
  // The four repair actions must all stay disabled with nothing loaded; the object name labels any
  // failure.
  for (const QAction* repair :
       {window->actRemove, window->actRename, window->actRefreshCRC, window->actTidySFV}) {
    EXPECT_FALSE(repair->isEnabled()) << repair->objectName().toStdString();
  }
}

// `drag` builds local-file URL data. `drop` sends an enter event and sends the drop only when the
// enter was accepted, so its result says whether the window took the data.
TEST_F(CheckWindow, ADroppedSFVOpensInACheckWindowOfItsOwn) {
  auto window = StandAlone(ThreeGoodFiles());
  WaitForSummary(*window);
  const auto drag = [](const QStringList& files) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& file : files) urls << QUrl::fromLocalFile(file);
    data->setUrls(urls);
    return std::unique_ptr<QMimeData>(data);
  };
  // Events are aimed at the grid's centre.
  const QPoint at = window->Grid().geometry().center();
  const auto drop = [&](const QMimeData& data) {
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &dropped);
    return true;
  };
  // Written empty with an upper-case extension; the drop below still treats it as an SFV.
  const QString other = QString::fromStdString(tree.Write("other.SFV", ""));
  // A drop of only a text file is refused, and nothing starts.
  EXPECT_FALSE(drop(*drag({QString::fromStdString(tree.Write("notes.txt", "x"))})));
  EXPECT_TRUE(started.empty());
  // With an SFV among the files, the window starts its own executable once, with only the SFV as
  // argument; the text file is dropped from the arguments.
  EXPECT_TRUE(drop(*drag({QString::fromStdString(tree.File("notes.txt")), other})));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].program, QCoreApplication::applicationFilePath());
  EXPECT_EQ(started[0].arguments, QStringList{other});
  EXPECT_EQ(window->SummaryText(), "Files 3,  OK 3");  // this window goes on showing its own
}

// Three NUL bytes do not parse, so no rows appear and the title stays bare.
TEST_F(CheckWindow, SFVThatDoesNotParseLeavesTheWindowEmpty) {
  const std::string sfv = tree.Write("broken.sfv", std::string("\0\0\0", 3));
  auto window = StandAlone(sfv);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(window->CheckRows().RowCount(), 0);
  EXPECT_EQ(window->windowTitle(), "Checkwell Visual Check - ");
}

// Without a configuration the bounds are top 40, left 40, height screen minus 80, width 400; on a
// 1080-pixel screen the height is 1000. Opening writes no file.
TEST_F(CheckWindow, WithoutConfigurationTheWindowTakesTheDefaultPlaceAndSavesItOnClose) {
  auto window = StandAlone(tree.File("nowhere.sfv"));
  const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
  EXPECT_EQ(window->CurrentBounds(), (TWindowBounds{40, 40, screenHeight - 80, 400}));
  EXPECT_FALSE(tree.Exists("checkwell.xml"));

  // Moves and resizes, then records what close should save.
  window->move(55, 66);
  window->resize(420, 300);
  const TWindowBounds atClose = window->CurrentBounds();
  // Meanwhile an unattended check records a mark; the close keeps it.
  tree.Write("checkwell.xml", R"(<config><skip><skipfile file="/a.sfv"/></skip></config>)");
  window->close();

  ASSERT_TRUE(tree.Exists("checkwell.xml"));
  // Parses the saved file with pugixml to check both the placement element and the kept skip mark.
  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_string(tree.Read("checkwell.xml").c_str()));
  EXPECT_STREQ(saved.document_element().name(), "config");
  const pugi::xml_node element = saved.document_element().child("frmCheckSFV");
  ASSERT_TRUE(element);
  EXPECT_EQ(ReadCheckWindowBounds(element, 0), atClose);
  EXPECT_TRUE(saved.document_element().child("skip").child("skipfile"));
}

// Top, left and width come from the saved element. Height has no attribute here and is still
// screen height minus 80.
TEST_F(CheckWindow, SavedPlacementIsWhereTheNextWindowOpens) {
  tree.Write("checkwell.xml", R"(<config><frmCheckSFV top="70" left="90" width="500"/></config>)");
  auto window = StandAlone(tree.File("nowhere.sfv"));
  const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
  EXPECT_EQ(window->CurrentBounds(), (TWindowBounds{70, 90, screenHeight - 80, 500}));
}

// An unclosed element: `InitStandAlone` fails, and one scripted error box answered with the first
// button reports it with extra detail. Closing leaves the file byte for byte as it was.
TEST_F(CheckWindow, DamagedConfigurationIsReportedAndNeverWritten) {
  const std::string damaged = "<config><frmCheckSFV top=\"1\"></conf";
  const std::string path = tree.Write("checkwell.xml", damaged);
  TScriptedScope script;
  script->Answer(0);
  {
    TfrmCheckSFV window;
    EXPECT_FALSE(window.InitStandAlone(path));
    window.close();
  }
  ASSERT_EQ(script->Asked().size(), 1u);
  const TMessageBoxParams& report = script->Asked()[0].params;
  EXPECT_EQ(report.Caption, "Error");
  EXPECT_EQ(report.Text, ConfigLoadErrorText(path));
  EXPECT_FALSE(report.MoreText.empty());
  EXPECT_EQ(tree.Read("checkwell.xml"), damaged);
}

// The middle entry is a file so large that its hash is still running when the window closes 50 ms
// after it starts.
TEST_F(CheckWindow, ClosingMidFileStopsTheVerificationInsideThatFile) {
  tree.Write("a.bin", "alpha");
  tree.Write("c.bin", "charlie");
  {
    // Sparse, so it costs no disk space, but hashing it takes far longer than the test waits.
    QFile big(QFile::decodeName(QByteArray::fromStdString(tree.File("big.bin"))));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 16 shifted left by 30 is 17179869184 bytes (16 GiB), set by resize without writing any data.
    ASSERT_TRUE(big.resize(qint64{16} << 30));
  }
  // Its CRC field is never compared, since the run is stopped inside this file.
  const std::string sfv =
      WriteSFV({{"a.bin", CRCOf("alpha")}, {"big.bin", "00000000"}, {"c.bin", CRCOf("charlie")}});
  auto window = StandAlone(sfv);
  window->onStatus = [&](int row, TFileStatus status) {
    if (row == 1 && status == Running) {
      // The window is the timer's context, so the close is dropped if the window is gone first.
      QTimer::singleShot(50, window.get(), &QWidget::close);
    }
  };
  // Five statuses are the three Waiting plus row 0 Running and OK; row 1 Running follows.
  ASSERT_TRUE(ProcessUntil([&] { return window->log.size() >= 5; }));
  // Waits until the window is hidden and the verification has returned.
  ASSERT_TRUE(ProcessUntil([&] { return !window->isVisible() && !window->Verifying(); }));

  // Row 1 never gets a result: the abort happens inside its hash.
  EXPECT_EQ(window->log.back(), (std::pair<int, TFileStatus>{1, Running}));
  EXPECT_TRUE(window->Closing());
  EXPECT_TRUE(window->SummaryText().isEmpty());
  // An aborted verification does not replace the working copy.
  EXPECT_TRUE(window->CheckRows().FileDetailsXML().empty());
  EXPECT_EQ(window->CheckRows().RowCount(), 0);
  // Close still saves the placement to the configuration file.
  EXPECT_TRUE(tree.Exists("checkwell.xml"));
}

// Nine actions whose object names start with "act". At each status, the hook records whether any
// of them is enabled and tries to start a command.
TEST_F(CheckWindow, RepairsWaitWhileAVerificationRuns) {
  auto window = StandAlone(ThreeGoodFiles());
  ASSERT_EQ(window->findChildren<QAction*>(QRegularExpression("^act")).size(), 9);
  std::vector<bool> enabledWhileRunning;
  bool commandRan = false;
  window->onStatus = [&](int, TFileStatus) {
    enabledWhileRunning.push_back(
        std::ranges::any_of(window->findChildren<QAction*>(QRegularExpression("^act")),
                            [](const QAction* action) { return action->isEnabled(); }));
    // No command starts inside another operation.
    window->RunCommand([&] { commandRan = true; });
  };
  WaitForSummary(*window);
  // No status saw an enabled action, and the command was refused rather than queued, so it never
  // ran.
  EXPECT_EQ(std::count(enabledWhileRunning.begin(), enabledWhileRunning.end(), true), 0);
  EXPECT_FALSE(commandRan);
  // Once the verification ends, the repair actions are enabled.
  EXPECT_TRUE(window->actRemove->isEnabled());
  EXPECT_TRUE(window->actRename->isEnabled());
  EXPECT_TRUE(window->actRefreshCRC->isEnabled());
  EXPECT_TRUE(window->actTidySFV->isEnabled());
}

// The list is written in b, a order. Tidying rewrites it sorted and verifies it again.
TEST_F(CheckWindow, TidySFVRewritesTheFileAndVerifiesItAgain) {
  tree.Write("a.bin", "alpha");
  tree.Write("b.bin", "bravo!");
  const std::string sfv = WriteSFV({{"b.bin", CRCOf("bravo!")}, {"a.bin", CRCOf("alpha")}});
  auto window = StandAlone(sfv);
  WaitForSummary(*window);
  const std::string before = tree.Read("set.sfv");
  // Cleared so the log holds only the second run.
  window->log.clear();

  window->actTidySFV->trigger();

  EXPECT_NE(tree.Read("set.sfv"), before);
  EXPECT_LT(tree.Read("set.sfv").find("a.bin"), tree.Read("set.sfv").find("b.bin"));
  // The re-run logs two Waiting statuses, then each row Running and OK, with a.bin now first.
  EXPECT_EQ(window->log,
            (TStatusLog{{0, Waiting}, {1, Waiting}, {0, Running}, {0, OK}, {1, Running}, {1, OK}}));
  EXPECT_EQ(Field(*window, "Filename", 0), "a.bin");
  EXPECT_EQ(window->SummaryText(), "Files 2,  OK 2");
}

// The current row is 1, while rows 0 and 2 are selected. Only the current row's bare name reaches
// the clipboard.
TEST_F(CheckWindow, CopyFilenameTakesTheCurrentRowOnlyWithoutItsFolder) {
  auto window = StandAlone(ThreeGoodFiles());
  WaitForSummary(*window);
  window->Grid().SetCurrentDataRow(1);
  window->Rows().SetSelected(0, true);
  window->Rows().SetSelected(2, true);

  window->actCopyFilename->trigger();

  EXPECT_EQ(QGuiApplication::clipboard()->text(), "b.bin");
}

// Rows 0 to 2 are good1, missing and damaged. Only the two files on disk are opened, in row order.
TEST_F(CheckWindow, ShortcutOpensTheHighlightedFilesThatExist) {
  TOpenedURLs desktop;
  auto window = StandAlone(FiveEntries());
  WaitForSummary(*window);
  for (int row = 0; row < 3; ++row) window->Rows().SetSelected(row, true);

  window->actLaunch->trigger();

  // "missing.bin" is passed over without a word.
  EXPECT_EQ(desktop.Opened,
            (std::vector<std::string>{tree.File("good1.bin"), tree.File("damaged.bin")}));
}

// With nothing selected, the current row is opened.
TEST_F(CheckWindow, ShortcutWithoutSelectionOpensTheCurrentRow) {
  TOpenedURLs desktop;
  auto window = StandAlone(ThreeGoodFiles());
  WaitForSummary(*window);
  window->Grid().SetCurrentDataRow(0);
  window->actLaunch->trigger();
  EXPECT_EQ(desktop.Opened, (std::vector<std::string>{tree.File("a.bin")}));
}

// Rows 1 and 2 are selected. The missing file gives one warning, answered with the first button,
// and the damaged file is still sent on.
TEST_F(CheckWindow, SendToNotepadWarnsAboutMissingFilesAndGoesOn) {
  TOpenedURLs desktop;
  auto window = StandAlone(FiveEntries());
  WaitForSummary(*window);
  window->Rows().SetSelected(1, true);  // missing.bin
  window->Rows().SetSelected(2, true);  // damaged.bin
  TScriptedScope script;
  script->Answer(0);

  window->actSendToNotepad->trigger();

  ASSERT_EQ(script->Asked().size(), 1u);
  EXPECT_EQ(script->Asked()[0].params.Text, "File not found : " + tree.File("missing.bin") + ".");
  EXPECT_EQ(script->Asked()[0].params.Caption, "Warning");
  // The existing file went to an editor, or to the desktop when there is none.
  const QString damaged = QFile::decodeName(QByteArray::fromStdString(tree.File("damaged.bin")));
  // Which branch holds depends on whether the window started an editor or fell back to the
  // desktop.
  if (started.empty()) {
    EXPECT_EQ(desktop.Opened, (std::vector<std::string>{tree.File("damaged.bin")}));
  } else {
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].arguments, QStringList{damaged});
  }
}

// Menu items take their text from each action's status tip. Eight items are split by two
// separators, and the last item is the manager.
TEST_F(CheckWindow, ContextMenuItemsReadAsTheActionsHints) {
  auto window = StandAlone(ThreeGoodFiles());
  WaitForSummary(*window);
  // The menu is created without a parent, so the test owns and deletes it.
  const std::unique_ptr<QMenu> menu(window->CreateContextMenu(nullptr));
  QStringList captions;
  QStringList kinds;
  for (const QAction* item : menu->actions()) {
    kinds << (item->isSeparator() ? "-" : "item");
    if (!item->isSeparator()) captions << item->text();
  }
  EXPECT_EQ(captions,
            (QStringList{"Open selected file(s)", "Send To Notepad",
                         "Remove selected file(s) from SFV", "Rename selected file(s)",
                         "Recalulate CRC for selected file(s)", "Tidy and rewrite the SFV file",
                         "Copy Filename to Clipboard", "Launch full Checkwell"}));
  EXPECT_EQ(kinds, (QStringList{"item", "item", "-", "item", "item", "item", "item", "item", "-",
                                "item"}));
  EXPECT_TRUE(menu->actions().back()->isVisible());

  // A hint changed later shows the next time the menu opens.
  window->actLaunch->setStatusTip("Open it");
  // The menu is rebuilt on each call, so a changed tip shows in a new menu.
  const std::unique_ptr<QMenu> again(window->CreateContextMenu(nullptr));
  EXPECT_EQ(again->actions().front()->text(), "Open it");

  // Hovering an action leaves the status bar blank.
  EXPECT_TRUE(window->actLaunch->showStatusText());
  // `showStatusText` reports the event as handled, yet the status bar stays blank.
  EXPECT_EQ(window->statusBar()->currentMessage(), "");
}

// With the manager action hidden after a failed load, the menu's last item is hidden too.
TEST_F(CheckWindow, ContextMenuHidesManagerWhenTheActionIsHidden) {
  auto window = StandAlone(tree.File("nowhere.sfv"));
  const std::unique_ptr<QMenu> menu(window->CreateContextMenu(nullptr));
  EXPECT_FALSE(menu->actions().back()->isVisible());
}

// The toolbar is found by object name; it uses 24-pixel icons with captions underneath and holds
// one separator after the first button.
TEST_F(CheckWindow, ToolBarShowsCaptionsUnderTwentyFourPixelImages) {
  auto window = StandAlone(tree.File("nowhere.sfv"));
  const auto* toolBar = window->findChild<QToolBar*>("tbrTools");
  ASSERT_NE(toolBar, nullptr);
  EXPECT_EQ(toolBar->iconSize(), QSize(24, 24));
  EXPECT_EQ(toolBar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  QStringList captions;
  for (const QAction* action : toolBar->actions()) {
    captions << (action->isSeparator() ? "-" : action->text());
  }
  EXPECT_EQ(captions, (QStringList{"Shortcut", "-", "Remove", "Rename", "Refresh CRC", "Manager"}));
}

// Clicking the picture asks the desktop to open the product page URL built with this path and
// query.
TEST_F(CheckWindow, ProductPictureOpensTheDonationPage) {
  TOpenedURLs desktop;
  auto window = StandAlone(tree.File("nowhere.sfv"));
  auto* picture = window->findChild<QLabel*>("imgProduct");
  ASSERT_NE(picture, nullptr);
  ASSERT_FALSE(picture->pixmap().isNull());
  QTest::mouseClick(picture, Qt::LeftButton);
  EXPECT_EQ(desktop.Opened,
            (std::vector<std::string>{ProductPageURL("/shareware/donate.asp?appid=checkwell")}));
}

// The manager is the window's own executable, started with no arguments; the window then hides.
TEST_F(CheckWindow, ManagerStartsTheProgramWithoutArgumentsAndCloses) {
  auto window = StandAlone(ThreeGoodFiles());
  WaitForSummary(*window);
  window->actManager->trigger();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].program, QCoreApplication::applicationFilePath());
  EXPECT_TRUE(started[0].arguments.isEmpty());
  EXPECT_FALSE(window->isVisible());
}

// A failed start shows one warning, answered with the first button, and the window stays open.
TEST_F(CheckWindow, ManagerThatCannotStartKeepsTheWindowOpen) {
  auto window = StandAlone(ThreeGoodFiles());
  WaitForSummary(*window);
  starterSucceeds = false;
  TScriptedScope script;
  script->Answer(0);
  window->actManager->trigger();
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(script->Asked().size(), 1u);
  EXPECT_EQ(script->Asked()[0].params.Caption, "Warning");
}

// A stand-alone window ignores Ctrl+F4 and closes on Escape.
TEST_F(CheckWindow, EscapeClosesButCtrlF4OnlyClosesWindowsOfTheManager) {
  auto window = StandAlone(tree.File("nowhere.sfv"));
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(window.get(), Qt::Key_F4, Qt::ControlModifier);
  EXPECT_TRUE(window->isVisible());
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_FALSE(window->isVisible());

  // A window owned by a manager closes on Ctrl+F4 and schedules its own deletion. The `QPointer`
  // becomes null once the deferred delete runs.
  TFakeOwner owner;
  QPointer<TfrmCheckSFV> child = new TfrmCheckSFV(&owner);
  child->show();
  QApplication::setActiveWindow(child);
  ASSERT_TRUE(QTest::qWaitForWindowActive(child));
  QTest::keyClick(child, Qt::Key_F4, Qt::ControlModifier);
  EXPECT_TRUE(child.isNull() || !child->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(child.isNull());
}

// Clearing the current row removes the highlight, so cell colours come only from the status
// glyphs.
TEST_F(CheckWindow, GlyphsAndStatusColoursArePainted) {
  auto window = StandAlone(FiveEntries());
  WaitForSummary(*window);
  window->Grid().SetCurrentDataRow(-1);
  const QImage image = window->Grid().viewport()->grab().toImage();
  // Counts pixels in column 0 of a data row whose channels are each within 60 of the colour.
  const auto countNear = [&](int row, const QColor& colour) {
    // Grid row r shows data row r - 1; the header is not part of the viewport.
    const QRect cell = window->Grid().CellRect(0, row + 1);
    int count = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
      for (int x = cell.left(); x <= cell.right(); ++x) {
        // Scales viewport coordinates to image pixels. The grab may be at a higher device pixel
        // ratio: with a ratio of 2, a 100-pixel viewport gives a 200-pixel image, and x 50 reads
        // pixel 100.
        const QColor pixel =
            image.pixelColor(x * image.width() / window->Grid().viewport()->width(),
                             y * image.height() / window->Grid().viewport()->height());
        if (std::abs(pixel.red() - colour.red()) < 60 &&
            std::abs(pixel.green() - colour.green()) < 60 &&
            std::abs(pixel.blue() - colour.blue()) < 60) {
          ++count;
        }
      }
    }
    return count;
  };
  // Rows 0, 1 and 3 are OK, missing and ignored; the missing row must show no green at all.
  EXPECT_GT(countNear(0, QColor(0, 128, 0)), 5);    // OK: green tick
  EXPECT_GT(countNear(1, QColor(255, 0, 0)), 5);    // not found: red cross
  EXPECT_GT(countNear(3, QColor(128, 0, 128)), 5);  // Ignored: purple mark
  EXPECT_EQ(countNear(1, QColor(0, 128, 0)), 0);
}

// --- Opened by the manager ----------------------------------------------------

TEST_F(CheckWindow, ManagersWindowBorrowsItsConfigurationAndReportsBack) {
  // Placement stored in the owner's configuration is what the owned window opens at.
  TFakeOwner owner;
  WriteWindowBounds(owner.config.document_element().append_child("frmCheckSFV"),
                    TWindowBounds{33, 44, 321, 432});
  const std::string sfv = ThreeGoodFiles();
  QPointer<TfrmCheckSFV> window = new TfrmCheckSFV(&owner);
  // An owned window's title has no product prefix until a file is verified.
  EXPECT_EQ(window->windowTitle(), "Visual Check - ");
  EXPECT_EQ(window->CurrentBounds(), (TWindowBounds{33, 44, 321, 432}));

  // The manager verifies with the window as its view.
  const std::string text = tree.Read("set.sfv");
  std::string details;
  bool mine = false;
  // The window passes its options to the callback, which runs the verification with them, so
  // statuses go to the window's rows.
  const TVerifyResult result = window->RunVerification([&](const TVerifyOptions& options) {
    return VerifySFV(text, tree.Path(), "set.sfv", owner.config, details, mine, options);
  });
  EXPECT_EQ(result, vrVerifiedOK);
  EXPECT_TRUE(window->isVisible());
  const std::string caption = "Visual Check - " + sfv;
  EXPECT_EQ(window->windowTitle().toStdString(), caption);
  // The caption and window are registered in the owner's menu.
  EXPECT_EQ(owner.menu, std::vector<std::string>{caption});
  EXPECT_EQ(owner.menuWindows, std::vector<QObject*>{window.data()});
  EXPECT_EQ(window->SummaryText(), "Files 3,  OK 3");

  window->move(10, 20);
  // Close saves once through the owner, removes the menu entry and writes the new top into the
  // owner's configuration, not a file in the tree. The window is then deleted later.
  window->close();
  EXPECT_EQ(owner.saves, 1);
  EXPECT_TRUE(owner.menu.empty());
  EXPECT_EQ(ReadCheckWindowBounds(owner.config.document_element().child("frmCheckSFV"), 0).Top, 20);
  EXPECT_FALSE(tree.Exists("checkwell.xml"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

// Tidying in an owned window gives the SFV path back to the owner and closes. The recheck is
// posted, so it runs only at the next event processing.
TEST_F(CheckWindow, RepairInManagersWindowHandsTheSFVBackAndCloses) {
  TFakeOwner owner;
  const std::string sfv = ThreeGoodFiles();
  QPointer<TfrmCheckSFV> window = new TfrmCheckSFV(&owner);
  const std::string text = tree.Read("set.sfv");
  std::string details;
  bool mine = false;
  window->RunVerification([&](const TVerifyOptions& options) {
    return VerifySFV(text, tree.Path(), "set.sfv", owner.config, details, mine, options);
  });

  window->actTidySFV->trigger();

  EXPECT_EQ(owner.recheckPath, sfv);
  EXPECT_TRUE(window.isNull() || !window->isVisible());
  EXPECT_EQ(owner.rechecks, 0);  // posted, not sent
  QCoreApplication::processEvents();
  EXPECT_EQ(owner.rechecks, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

// The first yield closes the window and flushes deferred deletes. The window must survive that
// flush, the verification must return aborted, and only the next flush deletes it.
TEST_F(CheckWindow, ManagersWindowClosedDuringItsVerificationGoesOnlyAfterIt) {
  TFakeOwner owner;
  ThreeGoodFiles();
  QPointer<TfrmCheckSFV> window = new TfrmCheckSFV(&owner);
  const std::string text = tree.Read("set.sfv");
  std::string details;
  bool mine = false;
  bool aliveAfterClose = false;
  const TVerifyResult result = window->RunVerification([&](TVerifyOptions options) {
    // The init-capture copies the original yield before this assignment replaces it; calling
    // `options.Yield` inside would call this wrapper again.
    options.Yield = [&, yield = options.Yield] {
      // Acts only once: after close, the window is hidden or closing.
      if (window->isVisible() && !window->Closing()) {
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aliveAfterClose = !window.isNull();
      }
      // The original yield still runs every time, so the verification can see the close and abort.
      yield();
    };
    return VerifySFV(text, tree.Path(), "set.sfv", owner.config, details, mine, options);
  });
  EXPECT_EQ(result, vrAborted);
  EXPECT_TRUE(aliveAfterClose);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

}  // namespace

#include "test_checkwindow.moc"
