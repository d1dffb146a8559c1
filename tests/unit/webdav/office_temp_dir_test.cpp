/*
 * Tests the office temp folder helpers. CreateOfficeTempDir is expected to make a fresh folder
 * that only its owner may use, with a "webdav-office-" prefix, and to print nothing.
 * RemoveOfficeTempDir is expected to delete that folder with its files and print one cleanup line.
 * When the folder cannot be made, creation falls back to /tmp with a warning, and removal then
 * leaves /tmp alone. When removal fails, it only prints a warning. TmpDirOverride swaps TMPDIR so
 * that creation can be made to fail.
 */
#include "webdav/office_temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "../recordio/capture_stdout.h"

namespace dz::webdav {
namespace {

// Points the system's temporary folder at `dir` for the lifetime of the object.
class TmpDirOverride {
 public:
  explicit TmpDirOverride(const std::string& dir) {
    // old_ stays empty when TMPDIR was unset, which tells the destructor to unset it rather than
    // set an empty value.
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", dir.c_str(), 1);
  }
  // Restoring TMPDIR keeps the override from leaking into later tests in the same process.
  ~TmpDirOverride() {
    if (old_)
      ::setenv("TMPDIR", old_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> old_;
};

TEST(OfficeTempDir, IsAPrivateFolderThatCleanupRemovesWithItsFiles) {
  std::filesystem::path dir;
  const std::string created = recordio::testing::CaptureStdout([&] { dir = CreateOfficeTempDir(); });
  EXPECT_EQ(created, "");
  EXPECT_TRUE(dir.filename().string().starts_with("webdav-office-")) << dir;
  // A name equal to the bare prefix would mean no unique part was added.
  EXPECT_NE(dir.filename().string(), "webdav-office-");
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  // 0700 means only the owner may read, write or enter the folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A file with a lock-file style name shows that removal takes the folder's contents too.
  std::ofstream(dir / "~$accounts.xlsx") << "lock";

  const std::string removed = recordio::testing::CaptureStdout([&] { RemoveOfficeTempDir(dir); });
  EXPECT_EQ(removed, "[virtualfs] cleaned up temp dir: " + dir.string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST(OfficeTempDir, FallsBackToTmpWithAWarningAndNeverRemovesIt) {
  std::filesystem::path dir;
  std::string out;
  {
    // The inner scope restores TMPDIR right after creation, before any assertion runs.
    TmpDirOverride tmp("/nonexistent-dz-folder");
    out = recordio::testing::CaptureStdout([&] { dir = CreateOfficeTempDir(); });
  }
  EXPECT_EQ(dir, "/tmp");
  EXPECT_TRUE(out.starts_with("[virtualfs] warning: could not create temp dir: ")) << out;
  // The fallback folder is shared, so removing it must print nothing and leave it in place.
  EXPECT_EQ(recordio::testing::CaptureStdout([&] { RemoveOfficeTempDir(dir); }), "");
  EXPECT_TRUE(std::filesystem::is_directory("/tmp"));
}

TEST(OfficeTempDir, CleanupFailureIsAWarning) {
  // Root ignores permission bits, so removal would not fail and the warning could not be provoked.
  if (::geteuid() == 0) GTEST_SKIP() << "root may remove anything";
  const std::filesystem::path dir = CreateOfficeTempDir();
  std::filesystem::create_directory(dir / "locked");
  std::ofstream(dir / "locked" / "f") << "x";
  // Without owner write on "locked", its file cannot be unlinked, so removal fails partway.
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const std::string out = recordio::testing::CaptureStdout([&] { RemoveOfficeTempDir(dir); });
  EXPECT_TRUE(out.starts_with("[virtualfs] warning: could not cleanup temp dir " + dir.string() + ": ")) << out;
  // Write access is given back first so that remove_all can clean up what the failed removal left.
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_all);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dz::webdav
