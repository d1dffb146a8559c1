/*
 * Tests the identifier cache. This covers resolving a typed prefix to a listed identifier, the
 * sorted JSON text the cache is stored as, and where the cache file lives. It also covers merging
 * new identifiers into that file. The IDCacheFile fixture gives each test a fresh mkdtemp folder
 * with one cache file, which TearDown removes. Merges are checked for keeping old entries, for
 * leaving the file untouched when nothing is new, and for treating unreadable files as empty.
 * Forked writers and FolderLock show that merges running at once lose nothing.
 */
#include "client/idcache.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "client/private_file.h"
#include "core/fmt.h"

namespace dz::client {
namespace {

namespace fs = std::filesystem;

// An empty want together with a non-empty error marks a case that must fail with exactly that
// text.
struct PrefixCase {
  std::vector<std::string> ids;
  std::string prefix;
  std::string want;  // empty: an error is wanted
  std::string error;
  bool mayBeUnlisted = false;  // PrefixMayNameAnUnlistedID
};

// A prefix matching nothing listed is returned as typed, and an exact identifier beats longer ones
// it prefixes. Matching is case-sensitive ("a" does not match "A1"), and the ambiguity message
// names only the first two matches, as the three-way "a" case shows.
TEST(MatchIDPrefix, Table) {
  const PrefixCase cases[] = {
      {{"a1b2", "a1c3"}, "a1", "", "prefix 'a1' is ambiguous (matches: a1b2, a1c3)"},
      {{"a1b2", "a1c3"}, "a1b", "a1b2", ""},
      {{"a1b2", "a1c3"}, "zz", "zz", "", true},
      {{"a1b2", "a1c3"}, "a1d4", "a1d4", ""},
      {{"ab", "abc"}, "ab", "ab", ""},
      {{"abc", "abd", "ab"}, "ab", "ab", ""},
      {{"only"}, "", "only", ""},
      {{"x", "y"}, "", "", "prefix '' is ambiguous (matches: x, y)"},
      {{"A1"}, "a", "a", "", true},
      {{}, "abc", "abc", ""},
      {{"a1", "a2", "a3"}, "a", "", "prefix 'a' is ambiguous (matches: a1, a2)"},
  };
  for (const auto& c : cases) {
    const auto got = MatchIDPrefix(c.ids, c.prefix);
    if (c.want.empty() && !c.error.empty()) {
      ASSERT_FALSE(got.has_value()) << c.prefix;
      EXPECT_EQ(got.error().Text(), c.error);
    } else {
      ASSERT_TRUE(got.has_value()) << c.prefix;
      EXPECT_EQ(*got, c.want);
    }
    EXPECT_EQ(PrefixMayNameAnUnlistedID(c.ids, c.prefix), c.mayBeUnlisted) << c.prefix;
  }
}

TEST(IDCacheText, SortedUniqueCompactWithEscapes) {
  EXPECT_EQ(IDCacheText({"c", "a", "", "b", "a"}), "[\"a\",\"b\",\"c\"]\n");
  EXPECT_EQ(IDCacheText({}), "[]\n");
  EXPECT_EQ(IDCacheText({"x<y>&z"}), "[\"x\\u003cy\\u003e\\u0026z\"]\n");
}

TEST(IDCacheFilePath, HostResourceSuffix) {
  // The file name joins host, resource and "idcache" with dots, so an empty host gives a name
  // starting with a dot.
  EXPECT_EQ(IDCacheFilePath("/cfg", "example.org", "partner"), fs::path("/cfg/example.org.partner.idcache"));
  EXPECT_EQ(IDCacheFilePath("/cfg", "", "partner"), fs::path("/cfg/.partner.idcache"));
  EXPECT_EQ(IDCacheFilePath("/cfg", "127.0.0.1_8080", "partner"), fs::path("/cfg/127.0.0.1_8080.partner.idcache"));
}

class IDCacheFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the XXXXXX in place, so pattern then holds the path of the folder it
    // created.
    std::string pattern = (fs::temp_directory_path() / "dz-idcache-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const std::string& text) { std::ofstream(file()) << text; }
  std::string Read() {
    std::ifstream in(file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path file() const { return dir_ / "h.partner.idcache"; }
  fs::path dir_;
};

TEST_F(IDCacheFile, MergeKeepsOldIdentifiers) {
  Write(R"(["b","a"])");
  ASSERT_TRUE(MergeIntoIDCacheFile(file(), {"c", "a", ""}));
  EXPECT_EQ(Read(), "[\"a\",\"b\",\"c\"]\n");
  // Besides merging sorted, the rewritten file must be readable and writable by its owner only.
  EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(IDCacheFile, MergeReadsEscapedAndSpacedIdentifiers) {
  Write("[ \"x\\u003cy\" ,\n \"b\", \"q\\\"r\" ]");
  ASSERT_TRUE(MergeIntoIDCacheFile(file(), {"a", "b"}));
  EXPECT_EQ(Read(), "[\"a\",\"b\",\"q\\\"r\",\"x\\u003cy\"]\n");
  EXPECT_EQ(ReadIDCacheFile(file()).value(), (std::vector<std::string>{"a", "b", "q\"r", "x<y"}));
}

TEST_F(IDCacheFile, AFileHoldingEveryIdentifierIsLeftAsItIs) {
  Write("[\"a\",\"b\",\"c\"]\n");
  const auto before = fs::last_write_time(file());
  const auto inode = [&] {
    struct stat st {};
    ::stat(file().c_str(), &st);
    return st.st_ino;
  };
  // An unchanged inode and write time show that a merge bringing nothing new neither rewrites nor
  // replaces the file; the next merge then adds "d".
  const auto oldInode = inode();
  ASSERT_TRUE(MergeIntoIDCacheFile(file(), {"c", "a", ""}));
  EXPECT_EQ(inode(), oldInode);
  EXPECT_EQ(fs::last_write_time(file()), before);
  ASSERT_TRUE(MergeIntoIDCacheFile(file(), {"d"}));
  EXPECT_EQ(Read(), "[\"a\",\"b\",\"c\",\"d\"]\n");
}

TEST_F(IDCacheFile, ALargeCacheIsReadInBlocksAndKeptWhenNothingIsNew) {
  // Identifiers enough for several blocks of the file, one of them written with escapes.
  std::vector<std::string> ids;
  for (int i = 0; i < 5000; ++i) ids.push_back(core::Sprintf("%08d-0000-4000-8000-000000000000", i));
  ids.push_back("x<y>&z");
  ASSERT_TRUE(MergeIntoIDCacheFile(file(), ids));
  const std::string written = Read();
  ASSERT_GT(written.size(), 150000u);
  const auto before = fs::last_write_time(file());
  // The first numbered, last numbered and escaped identifiers lie far apart in the sorted file, so
  // recognising all three as known needs the whole file read.
  ASSERT_TRUE(MergeIntoIDCacheFile(file(), {ids[4999], ids[0], "x<y>&z"}));
  EXPECT_EQ(fs::last_write_time(file()), before) << "nothing new: the file is left as it is";
  ASSERT_TRUE(MergeIntoIDCacheFile(file(), {"new"}));
  auto all = ReadIDCacheFile(file());
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), ids.size() + 1);
  // A file out of order is written anew in order, even when the listing brings nothing new.
  Write("[\"b\",\n\"a\"]");
  ASSERT_TRUE(MergeIntoIDCacheFile(file(), {"a"}));
  EXPECT_EQ(Read(), "[\"a\",\"b\"]\n");
}

TEST_F(IDCacheFile, UnreadableOldFileCountsAsEmpty) {
  // Non-JSON, an object, a list of numbers and an empty file are each replaced by the new list,
  // and the merge still succeeds.
  for (const std::string old : {"not json", R"({"a":1})", R"([1,2])", ""}) {
    Write(old);
    ASSERT_TRUE(MergeIntoIDCacheFile(file(), {"n"}));
    EXPECT_EQ(Read(), "[\"n\"]\n") << old;
  }
}

// Unlike merging, reading reports a missing or truncated file as an error.
TEST_F(IDCacheFile, ReadFailsForMissingAndMalformedFiles) {
  EXPECT_FALSE(ReadIDCacheFile(file()).has_value());
  Write("[\"a\",");
  EXPECT_FALSE(ReadIDCacheFile(file()).has_value());
  Write("[\"a\",\"b\"]\n");
  EXPECT_EQ(ReadIDCacheFile(file()).value(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(IDCacheFile, AFolderKeptLockedEndsTheWaitWithAnError) {
  // While holder keeps the lock, a second FolderLock waiting 50 ms gives up with the error text;
  // once holder is reset the same wait succeeds.
  std::optional<FolderLock> holder(std::in_place, dir_);
  ASSERT_TRUE(holder->Held());
  const FolderLock waiting(dir_, std::chrono::milliseconds(50));
  ASSERT_FALSE(waiting.Held());
  EXPECT_EQ(waiting.Held().error().Text(), "the folder " + dir_.string() + " is kept locked by another process");
  holder.reset();
  EXPECT_TRUE(FolderLock(dir_, std::chrono::milliseconds(50)).Held());
}

// Several processes merging at once keep every identifier and always leave a readable file.
TEST_F(IDCacheFile, ConcurrentWritersLoseNothing) {
  // Six processes each add twenty distinct identifiers named w-r, so exactly 120 must remain; exit
  // code 1 or 2 tells which call failed in a child.
  constexpr int kWriters = 6, kRounds = 20;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int r = 0; r < kRounds; ++r) {
        if (!MergeIntoIDCacheFile(file(), {std::to_string(w) + "-" + std::to_string(r)})) ::_exit(1);
        if (!ReadIDCacheFile(file())) ::_exit(2);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(ReadIDCacheFile(file()).value().size(), static_cast<std::size_t>(kWriters * kRounds));
  // Every entry in the folder must be the cache file itself, so no other file, such as a temporary
  // one, is left behind.
  for (const auto& entry : fs::directory_iterator(dir_)) EXPECT_EQ(entry.path(), file());
}

}  // namespace
}  // namespace dz::client
