// The snapshot subcommand as a user meets it: a database that cannot be
// reached, an empty one, usage errors; and the corpus of real catalogs run
// through every output format, check and diff.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "snapshot/live_servers.h"

namespace fs = std::filesystem;

namespace {

const std::string kProgram = PCD_BIN_DIR "/pcd-import";

TEST(SnapshotCommand, UnreachableDatabaseNamesHostAndDatabaseNeverThePassword) {
  ServerFolder folder;
  const std::string output = folder.path() + "/out.pcd";
  for (const std::string& url :
       std::vector<std::string>{"postgresql://alice:s3cretpw@nohost.invalid/proddb",
                                "mysql://alice:s3cretpw@nohost.invalid/proddb",
                                "sqlite:" + folder.path() + "/missing.sqlite"}) {
    SCOPED_TRACE(url);
    const CommandResult result = runCommand({kProgram, "snapshot", "-o", output, url});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.find("s3cretpw"), std::string::npos) << result.err;
    if (url.rfind("sqlite:", 0) == 0) {
      EXPECT_NE(result.err.find("missing.sqlite"), std::string::npos) << result.err;
    } else {
      EXPECT_NE(result.err.find("nohost.invalid"), std::string::npos) << result.err;
      EXPECT_NE(result.err.find("proddb"), std::string::npos) << result.err;
    }
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 0);
  }
  // diff says the same about a side it cannot read.
  const CommandResult diff = runCommand({kProgram, "diff", PCD_SOURCE_DIR "/examples/sample.pcd",
                                         "postgresql://alice:s3cretpw@nohost.invalid/proddb"});
  EXPECT_EQ(diff.exitCode, 2);
  EXPECT_EQ(diff.err.find("s3cretpw"), std::string::npos) << diff.err;
  EXPECT_NE(diff.err.find("nohost.invalid"), std::string::npos) << diff.err;
}

// The program loads its database readers on first use: without them, or with
// a broken file in their place, reading a database is an error naming the
// file, never a crash.
TEST(SnapshotCommand, MissingOrBrokenReadersModuleIsAnError) {
  ServerFolder folder;
  for (const char* file : {"pcd-import", "libzelhost.so.1"})
    fs::copy_file(PCD_BIN_DIR "/" + std::string(file), folder.path() + "/" + file);
  const std::string module = folder.path() + "/libpcd_catalog_readers.so";
  const std::string output = folder.path() + "/out.pcd";
  for (const bool broken : {false, true}) {
    SCOPED_TRACE(broken ? "broken" : "missing");
    if (broken) std::ofstream(module) << "not a library\n";
    const CommandResult result = runCommand({folder.path() + "/pcd-import", "snapshot", "-o",
                                             output, "sqlite:" + folder.path() + "/any.sqlite"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(module), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(output));
  }
}

TEST(SnapshotCommand, UsageErrors) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"snapshot"},
                                             {"snapshot", "sqlite::memory:"},
                                             {"snapshot", "extract.pcd"},
                                             {"snapshot", "mysql://host:99999/db"},
                                             {"snapshot", "sqlite:a", "sqlite:b"}}) {
    std::vector<std::string> command = {kProgram};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const CommandResult result = runCommand(command);
    EXPECT_EQ(result.exitCode, 2) << arguments.back() << ": " << result.err;
    EXPECT_TRUE(result.out.empty());
  }
}

TEST(SnapshotCommand, DatabaseWithoutUserSchemaGivesAnEmptyExtractAndAWarning) {
  ServerFolder folder;
  const std::string output = folder.path() + "/empty.pcd";
  const CommandResult result =
      runCommand({kProgram, "snapshot", "-o", output, postgresUrl(newPostgresDatabase("empty"))});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("holds no user schema"), std::string::npos) << result.err;
  const CommandResult summary = runCommand({kProgram, "-q", "-f", "summary", output});
  EXPECT_EQ(summary.exitCode, 0) << summary.err;
  EXPECT_TRUE(summary.err.empty()) << summary.err;
  EXPECT_NE(summary.out.find("catalogs=1 schemas=0 tables=0"), std::string::npos) << summary.out;
}

// lint reads a database as snapshot reads it.
TEST(SnapshotCommand, LintTakesADatabaseUrl) {
  ServerFolder folder;
  const std::string database = folder.path() + "/sample.sqlite";
  const std::string script = folder.path() + "/sample.sql";
  ASSERT_EQ(runCommand({kProgram, "-q", "-f", "sql", "--dialect", "sqlite", "-o", script,
                        PCD_SOURCE_DIR "/examples/sample.pcd"})
                .exitCode,
            0);
  ASSERT_EQ(loadSqliteScript(database, fileBytes(script)), "");
  const CommandResult lint =
      runCommand({kProgram, "lint", "--fail-on", "warning", "sqlite:" + database});
  EXPECT_EQ(lint.exitCode, 1) << lint.err;
  // SQLite keeps no comments.
  EXPECT_NE(lint.out.find("[column-without-description]"), std::string::npos) << lint.out;
}

// Every output of every real catalog: written without a warning, checked
// without a problem, equal to itself. A sanitized run of the program costs
// about half a second: there each catalog gets every other format, the
// next catalog the rest.
TEST(SnapshotCorpus, EveryFormatCheckAndDiff) {
  ServerFolder folder;
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(PCD_SOURCE_DIR "/tests/data/corpus"))
    files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 10u);
#if defined(__SANITIZE_ADDRESS__)
  const size_t kEvery = 2;
#else
  const size_t kEvery = 1;
#endif
  size_t run = 0;
  const std::vector<std::vector<std::string>> formats = {{"-f", "json"},
                                                         {"-f", "summary"},
                                                         {"-f", "sql", "--dialect", "postgresql"},
                                                         {"-f", "sql", "--dialect", "mysql"},
                                                         {"-f", "sql", "--dialect", "sqlite"},
                                                         {"-f", "dot"},
                                                         {"-f", "mermaid"},
                                                         {"-f", "dbml"},
                                                         {"-f", "svg"},
                                                         {"-f", "html"},
                                                         {"-f", "markdown"}};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    for (const std::vector<std::string>& format : formats) {
      if (run++ % kEvery != 0) continue;
      const std::string output = folder.path() + "/out-" + format[1];
      std::vector<std::string> command = {kProgram, "-q", "--fail-on-warning", "-o", output};
      command.insert(command.end(), format.begin(), format.end());
      if (format[1] == "markdown") command.push_back("--force");
      command.push_back(file);
      const CommandResult result = runCommand(command);
      EXPECT_EQ(result.exitCode, 0) << format[1] << ": " << result.err;
      EXPECT_TRUE(result.err.empty()) << format[1] << ": " << result.err;
      EXPECT_TRUE(fs::exists(output)) << format[1];
    }
    const CommandResult check = runCommand({kProgram, "check", file});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_NE(check.out.find("0 errors, 0 warnings"), std::string::npos) << check.out;
    const CommandResult diff = runCommand({kProgram, "diff", file, file});
    EXPECT_EQ(diff.exitCode, 0) << diff.out << diff.err;
  }
}

}  // namespace
