// Runs the built checkwell-verify as a scheduler would (no environment, no display)
// for the manager's run and for the exports, and reads back what it wrote.

#include "config/configlock.h"
#include "config/udfxml.h"

#include "common/temp_tree.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using ::testing::HasSubstr;
using namespace std::chrono_literals;

namespace {

// Holds one run: status (-1 if it did not exit normally), standard output as lines and standard
// error whole.
struct TRun {
  int exitCode = -1;
  std::vector<std::string> lines;
  std::string errors;
};

// As cron or a systemd timer starts it: an empty environment.
TRun RunBare(const QStringList& arguments) {
  QProcess process;
  process.setProcessEnvironment(QProcessEnvironment());
  process.start(CHECKWELL_VERIFY_PATH, arguments);
  EXPECT_TRUE(process.waitForFinished(60000));
  TRun run;
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  std::istringstream out(process.readAllStandardOutput().toStdString());
  for (std::string line; std::getline(out, line);) run.lines.push_back(line);
  run.errors = process.readAllStandardError().toStdString();
  return run;
}

// The CRC-32 of "123456789" and a set per name below "sets/"; "bad" lists a
// wrong CRC for its second file, and a comma and a quote in a name test quoting.
struct TCollection {
  TTempTree tree;
  // config is built from tree, so tree must stay declared first.
  QString config = QString::fromStdString(tree.File("c.xml"));
  // rootAttributes is pasted into the <config> tag, so a case can change settings such as
  // markGoodAsSkipAuto.
  explicit TCollection(const std::string& rootAttributes = "") {
    for (const std::string name : {"good", "bad", "odd,\"name"}) {
      tree.Write("sets/" + name + "/one.bin", "123456789");
      tree.Write("sets/" + name + "/two.bin", "123456789");
      tree.Write("sets/" + name + "/" + name + ".sfv",
                 "one.bin CBF43926\ntwo.bin " +
                     std::string(name == "bad" ? "00000000" : "CBF43926") + "\n");
    }
    // One active path, sets/, so a manager run finds all three sets below it.
    tree.Write("c.xml", "<config " + rootAttributes + "><paths><path value=\"" + tree.Path() +
                            "sets/\" active=\"Y\"/></paths></config>");
  }
  // Reads c.xml as the run saved it and returns the status of the <skip> entry for this set's SFV,
  // or "none" when there is no such entry.
  std::string SkipStatus(const std::string& name) const {
    pugi::xml_document saved;
    LoadXMLText(saved, tree.Read("c.xml"));
    const std::string sfv = tree.File("sets/" + name + "/" + name + ".sfv");
    // child() on a missing <skip> gives a null node with no children, so a config without Skip
    // entries yields "none".
    for (const pugi::xml_node entry : saved.document_element().child("skip").children())
      if (entry.attribute("file").value() == sfv) return entry.attribute("status").value();
    return "none";
  }
};

TEST(Unattended, AScheduledRunMarksGoodSetsAndFailsForTheBadOne) {
  TCollection c;
  const TRun run = RunBare({"--manager", "--config", c.config});
  // The bad set makes the run end with 1, yet both good sets are marked Verified OK, and the
  // failed set gets no Skip entry.
  EXPECT_EQ(1, run.exitCode) << run.errors;
  EXPECT_EQ("Verified OK", c.SkipStatus("good"));
  EXPECT_EQ("Verified OK", c.SkipStatus("odd,\"name"));
  EXPECT_EQ("none", c.SkipStatus("bad"));
  ASSERT_FALSE(run.lines.empty());
  EXPECT_THAT(run.lines.back(), HasSubstr("SFV 3,  Verified OK 2,"));

  // The next run leaves the Skip-marked sets alone.
  const TRun again = RunBare({"--manager", "--config", c.config, "--format", "json"});
  EXPECT_EQ(1, again.exitCode);
  // Only the bad set is checked again. Its two file records and its SFV record make 3 lines, as
  // the JSON output has no summary line.
  EXPECT_EQ(3u, again.lines.size());
}

TEST(Unattended, WaitsForOrRefusesAConfigurationCheckwellHasOpen) {
  TCollection c;
  // Takes the configuration lock in this process, so the verifier finds it held.
  std::unique_ptr<TConfigLock> manager = TConfigLock::Acquire(c.config.toStdString());
  ASSERT_NE(nullptr, manager);
  const TRun refused = RunBare({"--manager", "--config", c.config});
  // Without --wait the run is refused at once with status 2 and marks nothing.
  EXPECT_EQ(2, refused.exitCode);
  EXPECT_THAT(refused.errors, HasSubstr("Checkwell has this configuration open"));
  EXPECT_EQ("none", c.SkipStatus("good"));

  // Drops the lock after 300 ms while the next run waits up to 30 seconds, so that run must wait
  // and then go through.
  std::thread close([&manager] {
    std::this_thread::sleep_for(300ms);
    manager.reset();
  });
  const TRun waited = RunBare({"--manager", "--wait", "30", "--config", c.config});
  close.join();
  // Status 1 from the bad set shows the waited run covered the whole collection.
  EXPECT_EQ(1, waited.exitCode) << waited.errors;
  EXPECT_EQ("Verified OK", c.SkipStatus("good"));
}

// Splits one CSV line, quotes and doubled quotes undone.
std::vector<std::string> CSVFields(const std::string& line) {
  // Starts with one empty field, so an empty line gives one empty field. Inside quotes a doubled
  // quote adds one quote, any other quote toggles quoting, and a comma splits only outside quotes:
  // a,"b,""c" gives a and b,"c.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char ch = line[i];
    if (quoted && ch == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (ch == '"') {
      quoted = !quoted;
    } else if (ch == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += ch;
    }
  }
  return fields;
}

struct TExportCase {
  const char* name;
  bool manager;
};

class UnattendedExport : public ::testing::TestWithParam<TExportCase> {};

// Both formats of the same run say the same: per file its CRCs, size and status,
// per SFV its result and counts.
TEST_P(UnattendedExport, CSVAndJSONReadBackToTheSameRecords) {
  // Without the automatic Skip, the second run checks what the first one did.
  TCollection c(GetParam().manager ? "markGoodAsSkipAuto=\"N\"" : "");
  QStringList common = {"--config", c.config};
  // The manager run in waiting mode takes its sets from the configured path; the plain run is
  // given the sets folder.
  if (GetParam().manager)
    common << "--manager"
           << "--mode"
           << "waiting";
  else
    common << QString::fromStdString(c.tree.File("sets"));
  const TRun csv = RunBare(QStringList(common) << "--format"
                                               << "csv");
  const TRun json = RunBare(QStringList(common) << "--format=json");
  EXPECT_EQ(1, csv.exitCode) << csv.errors;
  // CSV has a header line that JSON lacks, so JSON record i is CSV line i + 1.
  ASSERT_EQ(csv.lines.size(), json.lines.size() + 1);
  EXPECT_EQ("record,sfv,file,listed_crc,computed_crc,size,status,files,ok,ignored,failed",
            csv.lines[0]);
  const std::string bad = c.tree.File("sets/bad/bad.sfv");
  int files = 0;
  for (std::size_t i = 0; i < json.lines.size(); ++i) {
    const std::vector<std::string> fields = CSVFields(csv.lines[i + 1]);
    // Every record has 11 columns, as the header does, even for the name holding a comma and a
    // quote.
    ASSERT_EQ(11u, fields.size()) << csv.lines[i + 1];
    QJsonParseError error{};
    const QJsonObject record =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.lines[i]), &error).object();
    ASSERT_EQ(QJsonParseError::NoError, error.error) << json.lines[i];
    EXPECT_EQ(fields[0], record["record"].toString().toStdString());
    EXPECT_EQ(fields[1], record["sfv"].toString().toStdString());
    if (fields[0] == "file") {
      ++files;
      EXPECT_EQ(fields[2], record["file"].toString().toStdString());
      // Every file holds "123456789", so every computed CRC is CBF43926 and every size is 9.
      EXPECT_EQ("CBF43926", record["computedCRC"].toString().toStdString());
      EXPECT_EQ(fields[3], record["listedCRC"].toString().toStdString());
      EXPECT_EQ(9, record["size"].toInt());
      // Only two.bin of the bad set lists a wrong CRC.
      const bool wrong = fields[1] == bad && fields[2].ends_with("two.bin");
      EXPECT_EQ(wrong ? "CRC Failed" : "OK", fields[6]);
      EXPECT_EQ(fields[6], record["status"].toString().toStdString());
    } else {
      EXPECT_EQ(fields[6], record["result"].toString().toStdString());
      EXPECT_EQ(fields[1] == bad ? "Failed" : "Verified OK", fields[6]);
      // Each set lists two files, and only the bad set has one failed.
      EXPECT_EQ(2, record["files"].toInt());
      EXPECT_EQ(fields[1] == bad ? 1 : 0, record["failed"].toInt());
      EXPECT_EQ(std::stoi(fields[8]), record["ok"].toInt());
    }
  }
  // Three sets of two files each.
  EXPECT_EQ(6, files);
}

// Runs once with the sets folder named and once through the manager.
INSTANTIATE_TEST_SUITE_P(Cases, UnattendedExport,
                         ::testing::Values(TExportCase{"Verifier", false},
                                           TExportCase{"Manager", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
