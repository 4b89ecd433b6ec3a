/*
 * Opens the check window on two SFV lists it must refuse, one past the size limit and one holding
 * binary bytes. For each list it waits for the first scripted message. It then checks that the
 * message names the list with its reason and that the window loaded no rows.
 */
#include "checkwindow_fixture.h"

#include "common/scripted_interaction.h"
#include "sfv/sfvfiles.h"

#include <unistd.h>

// The window takes the same lists as the command-line verifier and says why it
// refuses one.
TEST(CheckWindowLimits, RefusedSFVIsNamedWithItsReasonAndShowsNoRows) {
  TTempTree tree;
  const std::string huge = tree.Write("huge.sfv", "");
  // The file is kMaxSFVSize plus 1 MiB. The expected text reads 257 MiB against a 256 MiB limit,
  // so the case holds only while kMaxSFVSize is 256 MiB.
  ASSERT_EQ(::truncate(huge.c_str(), kMaxSFVSize + (1 << 20)), 0);  // sparse: costs nothing
  const std::string binary =
      tree.Write("binary.sfv", std::string("a.bin\x01\x02 0\r\n\0\0\x01", 14));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {huge, " is too large for an SFV list (257 MiB; the limit is 256 MiB)."},
      {binary, " is not a text file, so it cannot be an SFV list."},
  };
  for (const auto& [sfv, reason] : cases) {
    // Each list gets its own scripted scope and window, so Asked()[0] is always the message about
    // that list.
    TScriptedScope script;
    script->Answer(0);
    TfrmCheckSFV window;
    ASSERT_TRUE(window.InitStandAlone(tree.File("checkwell.xml")));
    window.SetLaunchFile(sfv);
    window.show();
    // Runs the event loop until the scripted interaction has recorded a question. If ProcessUntil
    // gives up first, the assertion stops this case.
    ASSERT_TRUE(ProcessUntil([&] { return !script->Asked().empty(); }));
    EXPECT_EQ(script->Asked()[0].params.Text, "The SFV file " + sfv + reason);
    EXPECT_EQ(window.CheckRows().RowCount(), 0);
  }
}
