/*
 * Tests the in-memory file system through OpenFile, Stat, Mkdir, Rename and RemoveAll and the File
 * handles they return. The instance is built with 64, which makes a 65-byte write fail as too
 * large. Helper methods write whole files, read them back through ReadAll with a 1 MiB cap, and
 * list a folder's names in sorted order. Writes made through a handle become visible to other
 * opens only when that handle is closed.
 */
#include "webdav/mem_fs.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace dz::webdav {
namespace {

class MemFSTest : public testing::Test {
 protected:
  void Write(const std::string& path, const std::string& content) {
    auto file = fs_.OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_TRUE(file) << file.error().Text();
    ASSERT_TRUE((*file)->Write(content));
    ASSERT_TRUE((*file)->Close());
  }

  // Returns the error's text in angle brackets instead of failing, so a content mismatch shows the
  // error in the assertion message.
  std::string Read(const std::string& path) {
    auto file = fs_.OpenFile(path, O_RDONLY, 0);
    if (!file) return "<" + file.error().Text() + ">";
    auto content = ReadAll(**file, 1 << 20);
    return content ? *content : "<" + content.error().Text() + ">";
  }

  // Readdir(0) asks for every entry. The names are sorted, so the comparisons do not depend on
  // listing order.
  std::vector<std::string> List(const std::string& dir) {
    auto file = fs_.OpenFile(dir, O_RDONLY, 0);
    EXPECT_TRUE(file);
    auto entries = (*file)->Readdir(0);
    EXPECT_TRUE(entries);
    std::vector<std::string> names;
    for (const FileInfo& info : *entries) names.push_back(info.Name);
    std::ranges::sort(names);
    return names;
  }

  MemFS fs_{64};
};

// The append through the second handle stays invisible to Read until its Close. After that the
// size is 3 + 4 = 7.
TEST_F(MemFSTest, WritesTakeEffectOnClose) {
  Write("/a", "one");
  auto file = fs_.OpenFile("/a", O_RDWR, 0);
  ASSERT_TRUE(file);
  ASSERT_TRUE((*file)->Seek(0, SEEK_END));
  ASSERT_TRUE((*file)->Write("+two"));
  EXPECT_EQ(Read("/a"), "one");
  ASSERT_TRUE((*file)->Close());
  EXPECT_EQ(Read("/a"), "one+two");
  EXPECT_EQ(fs_.Stat("/a")->Size, 7);
}

// Rewriting identical bytes keeps both ModTime and ContentHash, while new bytes change the hash.
TEST_F(MemFSTest, ModificationTimeAndHashChangeOnlyWithTheContent) {
  Write("/a", "same");
  const FileInfo before = *fs_.Stat("/a");
  ASSERT_TRUE(before.ContentHash);
  Write("/a", "same");
  EXPECT_EQ(fs_.Stat("/a")->ModTime, before.ModTime);
  EXPECT_EQ(fs_.Stat("/a")->ContentHash, before.ContentHash);
  Write("/a", "other");
  EXPECT_NE(fs_.Stat("/a")->ContentHash, before.ContentHash);
}

// From offset 3 of "hello" only 2 bytes remain, and from 5 none. A negative offset or the unknown
// whence 7 fails. Seeking 2 past the end lands at 7, and writing there fills the gap with zero
// bytes: 5 + 2 + 1 = 8 bytes.
TEST_F(MemFSTest, HandlesReadSeekAndWritePastTheEnd) {
  Write("/a", "hello");
  auto file = fs_.OpenFile("/a", O_RDWR, 0);
  ASSERT_TRUE(file);
  File& f = **file;
  char buffer[8];
  EXPECT_EQ(*f.ReadAt(buffer, 3), 2u);
  EXPECT_EQ(*f.ReadAt(buffer, 5), 0u);
  EXPECT_FALSE(f.ReadAt(buffer, -1));
  EXPECT_FALSE(f.Seek(-1, SEEK_SET));
  EXPECT_FALSE(f.Seek(0, 7));
  EXPECT_EQ(*f.Seek(2, SEEK_END), 7);
  ASSERT_TRUE(f.Write("!"));
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(Read("/a"), std::string("hello\0\0!", 8));
}

// Expected kinds: a missing parent gives not exist, a file used as a parent gives not dir, O_EXCL
// on an existing name gives exist, and opening a folder for writing gives is dir. A read-only
// handle refuses writes, and 65 bytes exceed the 64 set above.
TEST_F(MemFSTest, RefusesWhatTheFlagsForbid) {
  Write("/a", "x");
  ASSERT_TRUE(fs_.Mkdir("/d", 0755));
  struct Case {
    const char* path;
    int flags;
    const core::Error& kind;
  };
  for (const Case& c : {Case{"/nope", O_RDONLY, ErrNotExist()}, Case{"/no/a", O_WRONLY | O_CREAT, ErrNotExist()},
                        Case{"/a/b", O_WRONLY | O_CREAT, ErrNotDir()},
                        Case{"/a", O_WRONLY | O_CREAT | O_EXCL, ErrExist()}, Case{"/d", O_WRONLY, ErrIsDir()}}) {
    auto file = fs_.OpenFile(c.path, c.flags, 0644);
    ASSERT_FALSE(file) << c.path;
    EXPECT_TRUE(file.error().Is(c.kind)) << c.path << ": " << file.error().Text();
  }
  auto readOnly = fs_.OpenFile("/a", O_RDONLY, 0);
  EXPECT_TRUE((*readOnly)->Write("y").error().Is(ErrPermission()));
  auto big = fs_.OpenFile("/big", O_WRONLY | O_CREAT, 0644);
  EXPECT_TRUE((*big)->Write(std::string(65, 'x')).error().Is(ErrTooLarge()));
}

// /d-sibling shows that renaming and removing /d leave alone a name that merely starts with /d. A
// folder cannot be renamed into itself. RemoveAll of a missing name succeeds, but RemoveAll of the
// root does not.
TEST_F(MemFSTest, FoldersListRemoveAndRenameWithTheirContent) {
  ASSERT_TRUE(fs_.Mkdir("/d", 0755));
  ASSERT_TRUE(fs_.Mkdir("/d/e", 0755));
  Write("/d/e/f", "deep");
  Write("/d-sibling", "keep");
  Write("/d/g", "g");
  EXPECT_EQ(List("/"), (std::vector<std::string>{"d", "d-sibling"}));
  EXPECT_EQ(List("/d"), (std::vector<std::string>{"e", "g"}));
  EXPECT_TRUE(fs_.Mkdir("/d", 0755).error().Is(ErrExist()));
  EXPECT_TRUE(fs_.Mkdir("/x/y", 0755).error().Is(ErrNotExist()));

  ASSERT_TRUE(fs_.Rename("/d", "/m"));
  EXPECT_EQ(Read("/m/e/f"), "deep");
  EXPECT_FALSE(fs_.Stat("/d/e/f"));
  EXPECT_EQ(Read("/d-sibling"), "keep");
  EXPECT_TRUE(fs_.Rename("/m", "/m/inner").error().Is(ErrInvalid()));

  ASSERT_TRUE(fs_.RemoveAll("/m"));
  EXPECT_FALSE(fs_.Stat("/m/e/f"));
  EXPECT_FALSE(fs_.Stat("/m"));
  EXPECT_EQ(Read("/d-sibling"), "keep");
  EXPECT_TRUE(fs_.RemoveAll("/m")) << "removing a missing name is no error";
  EXPECT_FALSE(fs_.RemoveAll("/"));
}

// An existing file is replaced by the rename, while an existing folder is refused with kind exist.
TEST_F(MemFSTest, RenameReplacesAFileButNotAFolder) {
  Write("/a", "a");
  Write("/b", "b");
  ASSERT_TRUE(fs_.Mkdir("/d", 0755));
  ASSERT_TRUE(fs_.Rename("/a", "/b"));
  EXPECT_EQ(Read("/b"), "a");
  EXPECT_TRUE(fs_.Rename("/b", "/d").error().Is(ErrExist()));
  EXPECT_TRUE(fs_.Rename("/nope", "/c").error().Is(ErrNotExist()));
}

// Ten bytes fail with a cap of 9 and pass with a cap of 10. The second ReadAll on the same handle
// still returns the whole content after the refused one.
TEST_F(MemFSTest, ReadAllIsCapped) {
  Write("/a", "0123456789");
  auto file = fs_.OpenFile("/a", O_RDONLY, 0);
  EXPECT_TRUE(ReadAll(**file, 9).error().Is(ErrTooLarge()));
  EXPECT_EQ(*ReadAll(**file, 10), "0123456789");
}

}  // namespace
}  // namespace dz::webdav
