/*
 * Tests the helpers that talk to the user: InputBox, ChooseFolder, ShellOpen and ShellOpenDefault,
 * TVersionInfo and TDlgAboutBox. Most tests install a TDialogInteraction through a
 * TScopedUserInteraction so that real dialogs show. A TDialogDriver of the dialog's type acts on
 * the dialog once it opens, and stores what it saw in locals that are checked after the call
 * returns. TUrlCatcher registers itself as the desktop handler for file, https and mailto, so open
 * requests are recorded and nothing is launched. The hidden-message test uses TScriptedScope
 * instead, which answers message boxes and lists what they asked.
 */
#include "common/scripted_interaction.h"
#include "common/temp_tree.h"
#include "support/widgets/aboutbox.h"
#include "support/widgets/dialoginteraction.h"
#include "support/widgets/shell.h"
#include "support/widgets/versioninfo.h"

#include "dialog_driver.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

class TUrlCatcher : public QObject {
  Q_OBJECT

 public:
  // The handler is registered by the slot's name, so Catch must stay a slot; the destructor
  // removes the handlers again so that they do not outlive the object.
  TUrlCatcher() {
    for (const char* scheme : {"file", "https", "mailto"}) {
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Catch");
    }
  }
  ~TUrlCatcher() override {
    for (const char* scheme : {"file", "https", "mailto"}) {
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
  }
  QList<QUrl> urls;

 public slots:
  void Catch(const QUrl& url) { urls << url; }
};

TEST(DialogInteraction, InputBoxReturnsTheTypedTextOrNothing) {
  TDialogInteraction dialogs;
  TScopedUserInteraction scope(dialogs);
  // Filled inside the driver and checked only after its block ends, so the driver has acted by
  // then.
  QString title, prompt, initial;
  {
    // Each block gets its own driver, scoped by the braces, for one dialog.
    TDialogDriver<QInputDialog> driver([&](QInputDialog& dialog) {
      title = dialog.windowTitle();
      prompt = dialog.labelText();
      initial = dialog.textValue();
      QLineEdit* edit = dialog.findChild<QLineEdit*>();
      ASSERT_NE(edit, nullptr);
      // Selecting all first makes the typed text replace the proposal instead of adding to it.
      edit->selectAll();
      QTest::keyClicks(edit, "new name.bin");
      QTest::keyClick(edit, Qt::Key_Return);
    });
    std::string value = "old.bin";
    EXPECT_TRUE(InputBox("Rename", "New name", value));
    EXPECT_EQ(value, "new name.bin");
  }
  EXPECT_EQ(title, "Rename");
  EXPECT_EQ(prompt, "New name");
  EXPECT_EQ(initial, "old.bin");
  {
    // Escape cancels, so InputBox answers false and leaves value as it was.
    TDialogDriver<QInputDialog> driver(
        [](QInputDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    std::string value = "old.bin";
    EXPECT_FALSE(InputBox("Rename", "New name", value));
    EXPECT_EQ(value, "old.bin");
  }
}

TEST(DialogInteraction, NamesThatAreNotUTF8KeepTheirBytesThroughTheInputBox) {
  struct TCase {
    const char* what;
    std::string name;
    const char* typed;  // appended by the user; nullptr leaves the proposal as it is
    std::string result;
  };
  const std::vector<TCase> cases = {
      {"Latin-1 left as proposed", "Film-\xe4", nullptr, "Film-\xe4"},
      {"Latin-1 edited", "Film-\xe4", "2",
       "Film-\xe4"
       "2"},
      {"a cut sequence", "a\xc3", nullptr, "a\xc3"},
      {"UTF-8 edited", "Film-\xc3\xa4", "2",
       "Film-\xc3\xa4"
       "2"},
  };
  TDialogInteraction dialogs;
  TScopedUserInteraction scope(dialogs);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The name must survive the round trip through text byte for byte before the dialog is tried
    // with it.
    EXPECT_EQ(TextToName(NameToText(c.name)), c.name);
    TDialogDriver<QInputDialog> driver([&](QInputDialog& dialog) {
      QLineEdit* edit = dialog.findChild<QLineEdit*>();
      ASSERT_NE(edit, nullptr);
      // Moving the cursor to the end without selecting makes the typed text append to the
      // proposal; with nothing typed, Return accepts the proposal unchanged.
      edit->end(false);
      if (c.typed) QTest::keyClicks(edit, c.typed);
      QTest::keyClick(edit, Qt::Key_Return);
    });
    std::string value = c.name;
    EXPECT_TRUE(InputBox("Rename SFV File", "Filename", value));
    EXPECT_EQ(value, c.result);
  }
}

TEST(DialogInteraction, TheFolderChooserTakesAFolderWhoseNameIsNotUTF8) {
  TDialogInteraction dialogs;
  TScopedUserInteraction scope(dialogs);
  TTempTree t;
  // The folder name holds a byte that is not valid UTF-8; ChooseFolder must give back exactly the
  // path MakeDir made.
  const std::string target = t.MakeDir("Film-\xe4/");
  TDialogDriver<QFileDialog> driver(
      [](QFileDialog& dialog) { QMetaObject::invokeMethod(&dialog, "accept"); });
  std::string folder;
  EXPECT_TRUE(ChooseFolder("Move to", t.Path(), "Film-\xe4", folder));
  EXPECT_EQ(folder, target);
}

TEST(DialogInteraction, FolderChooserGivesAFolderWithASlash) {
  TDialogInteraction dialogs;
  TScopedUserInteraction scope(dialogs);
  TTempTree t;
  const std::string target = t.MakeDir("target");
  QString title;
  {
    TDialogDriver<QFileDialog> driver([&](QFileDialog& dialog) {
      title = dialog.windowTitle();
      // The preset name is selected in the start folder: accepting takes it.
      QMetaObject::invokeMethod(&dialog, "accept");
    });
    std::string folder;
    EXPECT_TRUE(ChooseFolder("Move to", t.Path(), "target", folder));
    EXPECT_EQ(folder, target);
  }
  EXPECT_EQ(title, "Move to");
  {
    // Rejecting makes ChooseFolder answer false and leave folder untouched.
    TDialogDriver<QFileDialog> driver([](QFileDialog& dialog) { dialog.reject(); });
    std::string folder = "unchanged";
    EXPECT_FALSE(ChooseFolder("Move to", t.Path(), "", folder));
    EXPECT_EQ(folder, "unchanged");
  }
}

TEST(Shell, TargetsBecomeFileOrWebAddresses) {
  TUrlCatcher catcher;
  // The web address reaches the handler as given, a plain path becomes a file URL, the edit verb
  // still opens the mailto address, and an empty target opens nothing, so exactly three URLs are
  // caught.
  ShellOpenDefault("https://checkwell.example.org/shareware/donate.asp?appid=checkwell");
  ShellOpen("", "/data/my files/Checkwell Help.htm");
  ShellOpen("edit", "mailto:someone@example.org");
  ShellOpenDefault("");
  ASSERT_EQ(catcher.urls.size(), 3);
  EXPECT_EQ(catcher.urls[0].toString(),
            "https://checkwell.example.org/shareware/donate.asp?appid=checkwell");
  EXPECT_EQ(catcher.urls[1], QUrl::fromLocalFile("/data/my files/Checkwell Help.htm"));
  EXPECT_EQ(catcher.urls[2].scheme(), "mailto");
}

TEST(VersionInfo, TitlesItsOwnerWindowOnly) {
  QWidget window;
  window.setWindowTitle("before");
  // The title comes from VersionWindowTitle on the current version data and starts with the
  // product name and version.
  TVersionInfo info(&window);
  EXPECT_EQ(window.windowTitle().toStdString(), VersionWindowTitle(CurrentVersionData()));
  EXPECT_TRUE(window.windowTitle().startsWith("Checkwell 1.2.0"))
      << window.windowTitle().toStdString();

  QWidget child(&window);
  child.setWindowTitle("child");
  // A child widget is not titled, and empty version data leaves the window's title as it was.
  TVersionInfo onChild(&child);
  EXPECT_EQ(child.windowTitle(), "child");

  QWidget bare;
  bare.setWindowTitle("kept");
  TVersionInfo empty(&bare, TVersionData{});
  EXPECT_EQ(bare.windowTitle(), "kept");
}

TEST(AboutBox, ShowsTheVersionAndClosesWithEsc) {
  QWidget window;
  TVersionInfo info(&window);
  QString title, version, product;
  // The labels are found by their object names; the version label reads "Version " followed by
  // FileVersion.
  TDialogDriver<TDlgAboutBox> driver([&](TDlgAboutBox& box) {
    title = box.windowTitle();
    product = box.findChild<QLabel*>("lblProductName")->text();
    version = box.findChild<QLabel*>("lblVersion")->text();
    QTest::keyClick(&box, Qt::Key_Escape);
  });
  info.ShowAboutBox();
  EXPECT_TRUE(driver.Acted());
  EXPECT_EQ(title, "About Checkwell");
  EXPECT_EQ(product, "Checkwell");
  EXPECT_EQ(version.toStdString(), "Version " + info.FileVersion());
}

TEST(AboutBox, EveryTenthDoubleClickShowsTheHiddenMessage) {
  TScriptedScope script;
  // Two answers are queued, one for each hidden message the twenty double clicks below raise.
  script->Answer(0).Answer(0);
  // The "~" in the hidden text becomes a "\r" line break in the message that is shown.
  TDlgAboutBox box(CurrentVersionData(), "Checkwell", "Written in 2004~for big collections");
  QLabel* icon = box.findChild<QLabel*>("imgIcon");
  ASSERT_NE(icon, nullptr);
  // Nine double clicks ask nothing and the tenth shows the message; the count carries on, so ten
  // more show it once again.
  for (int i = 0; i < 9; ++i) QTest::mouseDClick(icon, Qt::LeftButton);
  EXPECT_TRUE(script->Asked().empty());
  QTest::mouseDClick(icon, Qt::LeftButton);
  ASSERT_EQ(script->Asked().size(), 1u);
  EXPECT_EQ(script->Asked()[0].params.Caption, "Information");
  EXPECT_EQ(script->Asked()[0].params.Text, "Written in 2004\rfor big collections");
  for (int i = 0; i < 10; ++i) QTest::mouseDClick(icon, Qt::LeftButton);
  EXPECT_EQ(script->Asked().size(), 2u);
}

TEST(AboutBox, ProductNameFallsBackToTheWindowTitle) {
  QWidget window;
  window.setWindowTitle("My Window");
  // Without version texts there is no product name, so the about box is titled from the window's
  // own title.
  TVersionData data;  // no version texts
  TVersionInfo info(&window, data);
  QString title;
  TDialogDriver<TDlgAboutBox> driver([&](TDlgAboutBox& box) {
    title = box.windowTitle();
    // Closes the box with its OK button, found by its object name.
    box.findChild<QPushButton*>("btnOK")->click();
  });
  info.ShowAboutBox();
  EXPECT_EQ(title, "About My Window");
}

#include "test_dialogs.moc"
