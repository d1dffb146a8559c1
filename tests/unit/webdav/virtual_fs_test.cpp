#include "webdav/virtual_fs.h"

#include <fcntl.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "handler_calls.h"
#include "virtual_fs_fake.h"
#include "webdav/handler.h"
#include "webdav/http_meta.h"
#include "webdav/temp_files.h"

namespace dz::webdav {
namespace {

using testing_support::CallMeter;
using testing_support::FakeGateway;
using testing_support::Headers;

constexpr std::string_view kBases[] = {"accounts", "partners", "clients", "tasks"};

// A virtual file system over a fake server, with a clock the test moves and a temporary folder of
// its own; standard output is collected for the log lines.
class VirtualFSTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "dz-vfs-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    parent_ = pattern;
    for (std::string_view base : kBases) {
      auto gateway = std::make_shared<FakeGateway>(std::string(base), meter_);
      fakes_[std::string(base)] = gateway;
      gateways_[std::string(base)] = gateway;
    }
    testing::internal::CaptureStdout();
  }

  void TearDown() override {
    log_ += testing::internal::GetCapturedStdout();
    // The test's own failure messages went to the captured output too.
    if (HasFailure()) std::cout << log_;
    std::filesystem::remove_all(parent_);
  }

  std::shared_ptr<VirtualFS> Make(VirtualFSOptions options = {}) {
    options.Clock = [this] { return core::Time::Unix(seconds_.load(), 0); };
    options.TempParent = parent_.string();
    return NewVirtualFS(gateways_, std::move(options));
  }

  // Everything printed so far.
  std::string Log() {
    log_ += testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    return log_;
  }

  void Advance(int seconds) { seconds_ += seconds; }

  // An office program on this machine.
  static inline const ClientIdentity kOffice{"127.0.0.1", "office"};

  // Holds the fetches of a fake resource inside the call until it is opened.
  class FetchGate {
   public:
    // Called inside each fetch: notes the first one and waits for the gate to open.
    void Pass() {
      if (!entered_.exchange(true)) started_.set_value();
      opened_.wait();
    }
    // Waits until the first fetch is inside.
    void WaitUntilEntered() { started_.get_future().wait(); }
    // Lets every fetch go on.
    void Open() { release_.set_value(); }

   private:
    std::atomic<bool> entered_{false};
    std::promise<void> started_;
    std::promise<void> release_;
    std::shared_future<void> opened_ = release_.get_future().share();
  };

  // A gate that the fetches of `base` pass through from now on.
  std::shared_ptr<FetchGate> HoldFetches(std::string_view base) {
    auto gate = std::make_shared<FetchGate>();
    Fake(base).OnExport([gate] { gate->Pass(); });
    return gate;
  }

  FakeGateway& Fake(std::string_view base) { return *fakes_.at(std::string(base)); }

  std::size_t TotalExports() {
    std::size_t n = 0;
    for (auto& [base, fake] : fakes_) n += fake->Exports().size();
    return n;
  }

  std::size_t TotalImports() {
    std::size_t n = 0;
    for (auto& [base, fake] : fakes_) n += fake->Imports().size();
    return n;
  }

  static core::Result<std::string> ReadFile(FileSystem& fs, std::string_view name) {
    auto file = fs.OpenFile(name, O_RDONLY, 0);
    if (!file) return core::Fail(file.error());
    auto content = ReadAll(**file, 1 << 20);
    (void)(*file)->Close();
    return content;
  }

  static core::Status WriteFile(FileSystem& fs, std::string_view name, std::string_view content) {
    return WriteFileAs(fs, ClientIdentity{}, name, content);
  }

  // Reads a file as a GET of `client` with the If-None-Match list `ifNoneMatch` does, answered in
  // full: the client is told to hold what it was served.
  static core::Result<std::string> ReadFileAs(FileSystem& fs, const ClientIdentity& client, std::string_view name,
                                              std::string_view ifNoneMatch = {}) {
    auto file = fs.OpenFile(name, O_RDONLY, 0);
    if (!file) return core::Fail(file.error());
    auto content = ReadAll(**file, 1 << 20);
    (*file)->ServedTo(client, ifNoneMatch);
    (void)(*file)->Close();
    return content;
  }

  // Writes a file as a PUT of `client` does, naming the base by `ifMatch` when not empty.
  static core::Status WriteFileAs(FileSystem& fs, const ClientIdentity& client, std::string_view name,
                                  std::string_view content, std::string_view ifMatch = {}) {
    auto file = fs.OpenFile(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!file) return core::Fail(file.error());
    (*file)->SaveFrom(client, ifMatch);
    if (auto written = (*file)->Write(content); !written) return core::Fail(written.error());
    return (*file)->Close();
  }

  // The files and folders in the test's own folder, outside the file system's temporary folder.
  std::set<std::string> OutsideEntries(const std::shared_ptr<VirtualFS>& fs) const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(parent_)) {
      if (!entry.path().string().starts_with(fs->TempDir() + "/") && entry.path() != fs->TempDir()) {
        names.insert(entry.path().string());
      }
    }
    return names;
  }

  std::filesystem::path parent_;
  std::atomic<std::int64_t> seconds_{1'700'000'000};
  std::shared_ptr<CallMeter> meter_ = std::make_shared<CallMeter>();
  std::map<std::string, std::shared_ptr<FakeGateway>> fakes_;
  ResourceGateways gateways_;
  std::string log_;
};

TEST_F(VirtualFSTest, StartsWithSixteenFilesAndAPrivateTempDir) {
  auto fs = Make();
  EXPECT_TRUE(fs->TempDir().starts_with((parent_ / "webdav-office-").string())) << fs->TempDir();
  EXPECT_TRUE(std::filesystem::is_directory(fs->TempDir()));
  EXPECT_EQ(std::filesystem::status(fs->TempDir()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_EQ(Log(), "[virtualfs] using temp dir for Office files: " + fs->TempDir() +
                       "\n[virtualfs] initialized 16 virtual files\n");
  EXPECT_EQ(TotalExports(), 0u) << "generation happens on demand only";
  fs->RemoveTempDir();
  EXPECT_FALSE(std::filesystem::exists(fs->TempDir()));
  EXPECT_NE(Log().find("[virtualfs] cleaned up temp dir: " + fs->TempDir() + "\n"), std::string::npos);
}

TEST_F(VirtualFSTest, RootListingHoldsTheSixteenNamesAndUsesTheCache) {
  auto fs = Make();
  auto root = fs->OpenFile("/", O_RDONLY, 0);
  ASSERT_TRUE(root);
  auto entries = (*root)->Readdir(0);
  ASSERT_TRUE(entries);
  std::vector<std::string> names;
  for (const FileInfo& info : *entries) {
    names.push_back(info.Name);
    EXPECT_FALSE(info.IsDir);
    EXPECT_EQ(info.Mode, 0644u);
    EXPECT_EQ(info.Size, static_cast<std::int64_t>((info.Name + " rev 1").size()));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"accounts.xlsx", "accounts.json", "accounts.yaml", "accounts.csv",
                                             "partners.xlsx", "partners.json", "partners.yaml", "partners.csv",
                                             "clients.xlsx", "clients.json", "clients.yaml", "clients.csv",
                                             "tasks.xlsx", "tasks.json", "tasks.yaml", "tasks.csv"}));
  EXPECT_EQ(TotalExports(), 16u);
  auto accounts = Fake("accounts").Exports();
  std::ranges::sort(accounts);
  EXPECT_EQ(accounts, (std::vector<std::string>{"csv", "json", "xlsx", "yaml"}));
  for (std::string_view base : kBases) EXPECT_EQ(Fake(base).Fetches(), 1) << base << ": its four files share one fetch";

  Advance(10);
  ASSERT_TRUE((*root)->Readdir(0));
  EXPECT_EQ(TotalExports(), 16u) << "a listing within 10 s exports nothing";
  Advance(1);
  ASSERT_TRUE((*root)->Readdir(0));
  EXPECT_EQ(TotalExports(), 32u) << "after 10 s every file is exported again";

  auto rootInfo = fs->Stat("");
  ASSERT_TRUE(rootInfo);
  EXPECT_TRUE(rootInfo->IsDir);
  EXPECT_EQ(rootInfo->Name, "/");
  EXPECT_EQ(rootInfo->Mode, 0755u);
}

TEST_F(VirtualFSTest, ARootListingEncodesTheFormatsOfAResourceSideBySide) {
  auto fs = Make();
  // Each encoding of the partners waits until all four run, or gives up after a while.
  std::mutex mu;
  std::condition_variable cv;
  int started = 0;
  Fake("partners").OnEncode([&] {
    std::unique_lock lock(mu);
    ++started;
    cv.notify_all();
    cv.wait_for(lock, std::chrono::seconds(5), [&] { return started >= 4; });
  });
  auto root = fs->OpenFile("/", O_RDONLY, 0);
  ASSERT_TRUE(root);
  ASSERT_TRUE((*root)->Readdir(0));
  EXPECT_EQ(Fake("partners").MaxEncodingsAtOnce(), 4);
  EXPECT_EQ(Fake("partners").Fetches(), 1);
  EXPECT_EQ(meter_->maxInFlight, 1) << "the server is still called one call at a time";
}

TEST_F(VirtualFSTest, ReadExportsOnceAndServesTheCacheFor10Seconds) {
  auto fs = Make();
  auto first = ReadFile(*fs, "/accounts.json");
  ASSERT_TRUE(first) << first.error().Text();
  EXPECT_EQ(*first, "accounts.json rev 1");
  EXPECT_EQ(Fake("accounts").Exports(), (std::vector<std::string>{"json"}));

  Fake("accounts").SetRevision("2");
  Advance(10);
  EXPECT_EQ(*ReadFile(*fs, "accounts.json"), "accounts.json rev 1");
  EXPECT_TRUE(fs->Stat("accounts.json"));
  EXPECT_EQ(Fake("accounts").Exports().size(), 1u) << "reads and Stat within 10 s make no server call";

  Advance(1);
  EXPECT_EQ(*ReadFile(*fs, "accounts.json"), "accounts.json rev 2");
  EXPECT_EQ(Fake("accounts").Exports().size(), 2u);
  EXPECT_EQ(TotalExports(), 2u);
}

TEST_F(VirtualFSTest, NamesAreNormalisedAndCompared) {
  auto fs = Make();
  for (std::string_view name : {"accounts.json", "/accounts.json", "  accounts.json\t", " /accounts.json "}) {
    auto content = ReadFile(*fs, name);
    ASSERT_TRUE(content) << name;
    EXPECT_EQ(*content, "accounts.json rev 1") << name;
  }
  EXPECT_EQ(Fake("accounts").Exports().size(), 1u);
  for (std::string_view name : {"Accounts.json", "accounts.yml", "accounts", "x/accounts.json", "//accounts.json"}) {
    auto opened = fs->OpenFile(name, O_RDONLY, 0);
    ASSERT_FALSE(opened) << name;
    EXPECT_TRUE(opened.error().Is(ErrNotExist())) << name << ": " << opened.error().Text();
    EXPECT_TRUE(fs->Stat(name).error().Is(ErrNotExist())) << name;
  }
}

TEST_F(VirtualFSTest, EntityTagAndTimeChangeOnlyWithTheContent) {
  auto fs = Make();
  Advance(5);
  auto before = fs->Stat("clients.csv");
  ASSERT_TRUE(before);
  Advance(20);
  auto same = fs->Stat("clients.csv");
  Advance(20);
  auto opened = fs->OpenFile("clients.csv", O_RDONLY, 0);
  ASSERT_TRUE(opened);
  auto handleInfo = (*opened)->Stat();
  EXPECT_EQ(Fake("clients").Exports().size(), 3u);
  EXPECT_EQ(EntityTag(*same), EntityTag(*before));
  EXPECT_EQ(same->ModTime, before->ModTime);
  EXPECT_EQ(EntityTag(*handleInfo), EntityTag(*before)) << "a GET answers with the same tag";
  EXPECT_EQ(handleInfo->ModTime, before->ModTime);

  Fake("clients").SetRevision("2");
  Advance(20);
  auto changed = fs->Stat("clients.csv");
  EXPECT_NE(EntityTag(*changed), EntityTag(*before));
  EXPECT_EQ(changed->ModTime, core::Time::Unix(seconds_.load(), 0));
}

// A file whose content cannot be made is a failure of the platform server, never the previous
// content (which may no longer be the server's) nor an empty file.
TEST_F(VirtualFSTest, AFailedGenerationFailsAndIsRememberedBriefly) {
  const auto failsWith = [](const auto& result, std::string_view text) {
    ASSERT_FALSE(result) << "served as a file";
    EXPECT_TRUE(result.error().Is(ErrBadGateway())) << result.error().Text();
    EXPECT_EQ(result.error().Text(), text);
  };
  auto fs = Make();
  ASSERT_EQ(*ReadFile(*fs, "tasks.csv"), "tasks.csv rev 1");
  Fake("tasks").SetExportError(core::NewError("failed to export tasks from server: 500"));
  Advance(11);
  failsWith(ReadFile(*fs, "tasks.csv"), "failed to export tasks from server: 500");
  EXPECT_NE(Log().find("[virtualfs] error generating tasks.csv: failed to export tasks from server: 500\n"),
            std::string::npos);
  EXPECT_EQ(Fake("tasks").Fetches(), 2);
  // Within the failure's lifetime no reader of the resource asks the server again.
  Advance(2);
  failsWith(ReadFile(*fs, "tasks.csv"), "failed to export tasks from server: 500");
  failsWith(fs->Stat("tasks.json"), "failed to export tasks from server: 500");
  EXPECT_EQ(Fake("tasks").Fetches(), 2);
  // A name is still known without a platform call, with the content last made.
  EXPECT_EQ(fs->Lookup("tasks.csv")->Size, static_cast<std::int64_t>(std::string_view("tasks.csv rev 1").size()));
  Advance(2);
  failsWith(ReadFile(*fs, "tasks.csv"), "failed to export tasks from server: 500");
  EXPECT_EQ(Fake("tasks").Fetches(), 3) << "after 3 s the next access tries again";
  Fake("tasks").SetExportError(std::nullopt);
  Advance(4);
  EXPECT_EQ(*ReadFile(*fs, "tasks.csv"), "tasks.csv rev 1") << "served again once the server answers";

  // A format that cannot be encoded fails alone.
  Fake("tasks").SetEncodeError("xlsx", core::NewError("failed to convert tasks to XLSX: text too long"));
  Advance(11);
  failsWith(ReadFile(*fs, "tasks.xlsx"), "failed to convert tasks to XLSX: text too long");
  EXPECT_EQ(*ReadFile(*fs, "tasks.yaml"), "tasks.yaml rev 1");
  EXPECT_NE(Log().find("[virtualfs] error generating tasks.xlsx: failed to convert tasks to XLSX: text too long\n"),
            std::string::npos);
  Fake("tasks").SetEncodeError("xlsx", std::nullopt);

  // Nor is a file that was never made served empty.
  Fake("partners").SetExportError(core::NewError("down"));
  failsWith(ReadFile(*fs, "partners.json"), "down");
  failsWith(fs->Stat("partners.csv"), "down");
}

// A listing shows every file with the size of its current content, or fails: a file that cannot
// be made is never left out nor listed empty.
TEST_F(VirtualFSTest, AListingFailsWhenAFileCannotBeMade) {
  auto fs = Make();
  const auto list = [&]() -> core::Result<std::vector<FileInfo>> {
    auto root = fs->OpenFile("/", O_RDONLY, 0);
    if (!root) return core::Fail(root.error());
    return (*root)->Readdir(0);
  };
  ASSERT_EQ(list()->size(), 16u);
  ASSERT_TRUE(fs->RemoveAll("clients.json"));
  EXPECT_EQ(list()->size(), 16u) << "a DELETE hides a file from its own client at most (HiddenFrom)";
  Fake("partners").SetExportError(core::NewError("failed to export partners from server: 503"));
  Advance(11);
  const auto failed = list();
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().Is(ErrBadGateway()));
  EXPECT_EQ(failed.error().Text(), "failed to export partners from server: 503");
  EXPECT_NE(Log().find("[virtualfs] cannot list partners.xlsx: failed to export partners from server: 503\n"),
            std::string::npos);
}

TEST_F(VirtualFSTest, WritingAHandleAndClosingItImportsOnce) {
  auto fs = Make();
  ASSERT_TRUE(WriteFile(*fs, "/partners.yaml", "- name: x\n"));
  EXPECT_EQ(Fake("partners").Imports(), (std::vector<std::pair<std::string, std::string>>{{"- name: x\n", "yaml"}}));
  EXPECT_EQ(TotalImports(), 1u);
  const std::string log = Log();
  EXPECT_NE(log.find("[virtualfs] WRITE mode for partners.yaml (create=true, truncate=true)\n"
                     "[virtualfs] partners.yaml closing with 10 bytes (modified=true)\n"
                     "[virtualfs] successfully imported partners.yaml\n"
                     "[virtualfs] partners.yaml updated (10 bytes)\n"),
            std::string::npos)
      << log;
  // The saved file shows the saved bytes while they count as current, then the server's records.
  EXPECT_EQ(*ReadFile(*fs, "partners.yaml"), "- name: x\n");
  EXPECT_TRUE(Fake("partners").Exports().empty());
  Advance(11);
  EXPECT_EQ(*ReadFile(*fs, "partners.yaml"), "partners.yaml rev 1");
}

TEST_F(VirtualFSTest, AFailedImportIsReportedByClose) {
  auto fs = Make();
  Fake("clients").SetImportError(AsConflict(core::NewError("failed to parse json: bad")));
  auto file = fs->OpenFile("clients.json", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_TRUE(file);
  ASSERT_TRUE((*file)->Write("{"));
  auto closed = (*file)->Close();
  ASSERT_FALSE(closed);
  EXPECT_TRUE(closed.error().Is(ErrConflict()));
  EXPECT_TRUE((*file)->Close()) << "later calls do nothing";
  EXPECT_EQ(Fake("clients").Imports().size(), 1u);
  EXPECT_NE(Log().find("[virtualfs] error importing clients.json: failed to parse json: bad\n"), std::string::npos);
}

TEST_F(VirtualFSTest, AnOpenWithoutAWriteImportsNothing) {
  auto fs = Make();
  ASSERT_EQ(*ReadFile(*fs, "tasks.yaml"), "tasks.yaml rev 1");
  ASSERT_TRUE(WriteFileAs(*fs, kOffice, "Save.tmp", "bytes"));
  ASSERT_TRUE(fs->RemoveAllBy("tasks.yaml", kOffice));
  EXPECT_TRUE(fs->HiddenFrom("tasks.yaml", kOffice));
  auto file = fs->OpenFile("tasks.yaml", O_WRONLY | O_TRUNC, 0644);
  ASSERT_TRUE(file);
  ASSERT_TRUE((*file)->Close());
  EXPECT_EQ(TotalImports(), 0u);
  EXPECT_FALSE(fs->HiddenFrom("tasks.yaml", kOffice)) << "the write open cleared the deleted mark";
}

TEST_F(VirtualFSTest, HandlesReadWriteAndSeekTheirOwnCopy) {
  auto fs = Make();
  auto reader = fs->OpenFile("accounts.csv", O_RDONLY, 0);
  ASSERT_TRUE(reader);
  char buffer[8];
  EXPECT_EQ(*(*reader)->ReadAt(std::span<char>(buffer, 8), 9), 8u);
  EXPECT_EQ(std::string(buffer, 8), "csv rev ");
  EXPECT_EQ(*(*reader)->ReadAt(std::span<char>(buffer, 8), 100), 0u);
  EXPECT_FALSE((*reader)->ReadAt(std::span<char>(buffer, 8), -1));
  EXPECT_TRUE((*reader)->Write("x").error().Is(ErrPermission()));
  EXPECT_TRUE((*reader)->Readdir(0).error().Is(ErrNotDir()));
  EXPECT_EQ(*(*reader)->Seek(-3, SEEK_END), 15);
  auto negative = (*reader)->Seek(-20, SEEK_CUR);
  ASSERT_FALSE(negative);
  EXPECT_EQ(negative.error().Text(), "negative position");
  EXPECT_EQ((*reader)->Seek(0, 7).error().Text(), "invalid whence");
  EXPECT_EQ(*(*reader)->Read(std::span<char>(buffer, 8)), 3u) << "the position stayed at 15";

  auto writer = fs->OpenFile("accounts.csv", O_RDWR, 0644);
  ASSERT_TRUE(writer);
  EXPECT_EQ((*writer)->Stat()->Size, 18) << "a write open without truncate starts from the stored content";
  ASSERT_TRUE((*writer)->Seek(5, SEEK_END));
  ASSERT_TRUE((*writer)->Write("!"));
  ASSERT_TRUE((*writer)->Close());
  const auto imports = Fake("accounts").Imports();
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0].first, std::string("accounts.csv rev 1") + std::string(5, '\0') + "!");
}

TEST_F(VirtualFSTest, ReadOnlyRefusesWriteOpensOnly) {
  VirtualFSOptions options;
  options.ReadOnly = true;
  auto fs = Make(options);
  for (int flags : {O_WRONLY, O_RDWR, O_WRONLY | O_CREAT | O_TRUNC}) {
    auto opened = fs->OpenFile("accounts.json", flags, 0644);
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().Is(ErrPermission()));
  }
  EXPECT_TRUE(ReadFile(*fs, "accounts.json"));
  EXPECT_TRUE(fs->OpenFile("/", O_RDONLY, 0));
}

TEST_F(VirtualFSTest, MkdirAndRemovingOtherNamesAreRefused) {
  auto fs = Make();
  for (std::string_view name : {"dir", "/", "accounts.json", "x.tmp"}) {
    EXPECT_TRUE(fs->Mkdir(name, 0755).error().Is(ErrPermission())) << name;
  }
  ASSERT_TRUE(WriteFile(*fs, "Book1.tmp", "bytes"));
  for (std::string_view name : {"Book1.tmp", "", "nothing.txt"}) {
    EXPECT_TRUE(fs->RemoveAll(name).error().Is(ErrPermission())) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(fs->TempDir() + "/Book1.tmp"));
  for (auto [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"accounts.json", "accounts.csv"}, {"x.tmp", "y.tmp"}, {"accounts.json", "x.tmp"}}) {
    EXPECT_TRUE(fs->Rename(from, to).error().Is(ErrPermission())) << from << " -> " << to;
  }
  // A name no file can have is missing, as for a write open.
  EXPECT_TRUE(fs->Rename("x.tmp", "other.json").error().Is(ErrNotExist()));
}

TEST_F(VirtualFSTest, TempFilesAreRealFilesInTheTempDir) {
  auto fs = Make();
  ASSERT_TRUE(WriteFile(*fs, "/Book1.tmp", "bytes"));
  const std::string path = fs->TempDir() + "/Book1.tmp";
  EXPECT_TRUE(std::filesystem::exists(path));
  auto info = fs->Stat("Book1.tmp");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Size, 5);
  EXPECT_EQ(*ReadFile(*fs, "Book1.tmp"), "bytes");
  EXPECT_TRUE(fs->Stat("Other.tmp").error().Is(ErrNotExist()));
  const std::string log = Log();
  EXPECT_NE(log.find("[virtualfs] created temp file: " + path + "\n[virtualfs] closed temp file: " + path +
                     " (keeping for Excel rename)\n"),
            std::string::npos)
      << log;
  auto root = fs->OpenFile("", O_RDONLY, 0);
  auto entries = (*root)->Readdir(0);
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->size(), 16u);
  for (const FileInfo& entry : *entries) EXPECT_NE(entry.Name, "Book1.tmp") << "never listed";
}

TEST_F(VirtualFSTest, TheOfficeSaveSequenceImportsOnce) {
  auto fs = Make();
  ASSERT_TRUE(ReadFile(*fs, "accounts.xlsx"));
  ASSERT_TRUE(WriteFileAs(*fs, kOffice, "~$accounts.xlsx", "owner lock"));
  ASSERT_TRUE(WriteFileAs(*fs, kOffice, "ABC.tmp", "workbook bytes"));
  ASSERT_TRUE(fs->RemoveAllBy("accounts.xlsx", kOffice));
  EXPECT_TRUE(fs->HiddenFrom("/accounts.xlsx", kOffice));
  EXPECT_EQ(*ReadFile(*fs, "accounts.xlsx"), "accounts.xlsx rev 1") << "the others still read it";
  ASSERT_TRUE(fs->Rename("/ABC.tmp", "/accounts.xlsx"));
  EXPECT_FALSE(fs->HiddenFrom("accounts.xlsx", kOffice));
  EXPECT_EQ(Fake("accounts").Imports(), (std::vector<std::pair<std::string, std::string>>{{"workbook bytes", "xlsx"}}));
  EXPECT_EQ(TotalImports(), 1u);
  const std::string log = Log();
  EXPECT_NE(log.find("[virtualfs] DELETE accounts.xlsx (Excel atomic write - marking as deleted)\n"
                     "[virtualfs] RENAME ABC.tmp -> accounts.xlsx\n"
                     "[virtualfs] successfully imported accounts.xlsx from temp file ABC.tmp\n"),
            std::string::npos)
      << log;
  // The import was told what the client had read before the save.
  EXPECT_EQ(Fake("accounts").Bases(), std::vector<std::vector<std::string>>{{"accounts.xlsx rev 1"}});
  // Listed again with the saved bytes, then exported afresh; the temporary file stays until shutdown.
  const std::size_t exports = Fake("accounts").Exports().size();
  EXPECT_EQ(*ReadFile(*fs, "accounts.xlsx"), "workbook bytes");
  EXPECT_EQ(Fake("accounts").Exports().size(), exports);
  Advance(11);
  EXPECT_EQ(*ReadFile(*fs, "accounts.xlsx"), "accounts.xlsx rev 1");
  EXPECT_EQ(Fake("accounts").Exports().size(), exports + 1);
  EXPECT_TRUE(std::filesystem::exists(fs->TempDir() + "/ABC.tmp"));
  // Office lock files can be removed; a missing one does not exist.
  ASSERT_TRUE(fs->RemoveAll("~$accounts.xlsx"));
  EXPECT_FALSE(std::filesystem::exists(fs->TempDir() + "/~$accounts.xlsx"));
  EXPECT_TRUE(fs->RemoveAll("~$accounts.xlsx").error().Is(ErrNotExist()));
  ASSERT_TRUE(WriteFile(*fs, ".~lock.accounts.xlsx#", "owner"));
  ASSERT_TRUE(fs->RemoveAll("/.~lock.accounts.xlsx#"));
  EXPECT_FALSE(std::filesystem::exists(fs->TempDir() + "/.~lock.accounts.xlsx#"));
}

TEST_F(VirtualFSTest, AFailedRenameImportLeavesTheFileDeleted) {
  auto fs = Make();
  ASSERT_TRUE(WriteFileAs(*fs, kOffice, "ABC.tmp", "no workbook"));
  ASSERT_TRUE(fs->RemoveAllBy("accounts.xlsx", kOffice));
  Fake("accounts").SetImportError(AsConflict(core::NewError("failed to parse xlsx: error opening xlsx reader")));
  auto renamed = fs->RenameBy("ABC.tmp", "accounts.xlsx", kOffice);
  ASSERT_FALSE(renamed);
  EXPECT_TRUE(renamed.error().Is(ErrConflict()));
  EXPECT_TRUE(fs->HiddenFrom("accounts.xlsx", kOffice));
  EXPECT_NE(Log().find("[virtualfs] error importing from temp file: failed to parse xlsx: error opening xlsx reader\n"),
            std::string::npos);
  auto missing = fs->Rename("Gone.tmp", "accounts.xlsx");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Is(ErrNotExist()));
  EXPECT_NE(Log().find("[virtualfs] error reading temp file " + fs->TempDir() + "/Gone.tmp: "), std::string::npos);
  // A deleted file that no save follows is shown to its client again after 30 seconds.
  Advance(29);
  EXPECT_TRUE(fs->HiddenFrom("accounts.xlsx", kOffice));
  Advance(2);
  EXPECT_FALSE(fs->HiddenFrom("accounts.xlsx", kOffice));
  auto back = fs->Stat("accounts.xlsx");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Size, static_cast<std::int64_t>(std::string("accounts.xlsx rev 1").size()));
}

// A DELETE of a table file hides it only from the client that sent it, and only when that client
// wrote an office temporary file (not a lock file) within the last minute; any other DELETE changes
// nothing.
TEST_F(VirtualFSTest, ADeleteHidesATableFileOnlyFromAClientThatWroteATemporaryFileLately) {
  const ClientIdentity other{"127.0.0.1", "rclone/v1.60.1"};
  struct Case {
    const char* name;
    const char* written;  // the temporary file kOffice writes first, none when empty
    int secondsBefore;    // how long before the DELETE it does
    bool hidden;
  };
  const Case cases[] = {
      {"a temporary file a moment before", "Save.tmp", 1, true},
      {"a temporary file 59 seconds before", "lu123.tmp", 59, true},
      {"a temporary file 61 seconds before", "Save.tmp", 61, false},
      {"a lock file only", ".~lock.partners.csv#", 1, false},
      {"nothing written", "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto fs = Make();
    if (*c.written != '\0') {
      ASSERT_TRUE(WriteFileAs(*fs, kOffice, c.written, "bytes"));
    }
    Advance(c.secondsBefore);
    ASSERT_TRUE(fs->RemoveAllBy("partners.csv", kOffice));
    EXPECT_EQ(fs->HiddenFrom("partners.csv", kOffice), c.hidden);
    EXPECT_FALSE(fs->HiddenFrom("partners.csv", other));
    EXPECT_FALSE(fs->HiddenFrom("partners.json", kOffice));
    EXPECT_EQ(*ReadFile(*fs, "partners.csv"), "partners.csv rev 1");
    EXPECT_NE(Log().find(c.hidden ? "[virtualfs] DELETE partners.csv (Excel atomic write - marking as deleted)\n"
                                  : "[virtualfs] DELETE partners.csv ignored: records are never deleted by a DELETE\n"),
              std::string::npos);
  }
  // Another client's temporary file lets no DELETE of this one hide anything.
  auto fs = Make();
  ASSERT_TRUE(WriteFileAs(*fs, other, "Save.tmp", "bytes"));
  ASSERT_TRUE(fs->RemoveAllBy("partners.csv", kOffice));
  EXPECT_FALSE(fs->HiddenFrom("partners.csv", kOffice));
  EXPECT_EQ(TotalImports(), 0u);
}

TEST_F(VirtualFSTest, TempNamesThatAreNotOnePlainNameAreRefused) {
  auto fs = Make();
  const std::set<std::string> before = OutsideEntries(fs);
  const std::string nul("x\0y.tmp", 7);
  for (std::string_view name : {std::string_view("../evil.tmp"), std::string_view("../../etc/evil.tmp"),
                                std::string_view("sub/x.tmp"), std::string_view("..\\evil.tmp"),
                                std::string_view("a\\b~"), std::string_view(nul), std::string_view("/x/../y.tmp")}) {
    auto opened = fs->OpenFile(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_FALSE(opened) << name;
    EXPECT_TRUE(opened.error().Is(ErrPermission())) << name << ": " << opened.error().Text();
    EXPECT_TRUE(fs->Stat(name).error().Is(ErrPermission())) << name;
    EXPECT_TRUE(fs->Rename(name, "accounts.json").error().Is(ErrPermission())) << name;
  }
  EXPECT_EQ(OutsideEntries(fs), before);
  EXPECT_TRUE(std::filesystem::is_empty(fs->TempDir()));
  EXPECT_EQ(TotalImports(), 0u);
  // A name made only of points is no temporary name at all.
  EXPECT_TRUE(fs->OpenFile("..", O_WRONLY | O_CREAT, 0644).error().Is(ErrNotExist()));
}

TEST_F(VirtualFSTest, OverLargeWritesStoreNothing) {
  VirtualFSOptions options;
  options.MaxFileBytes = 8;
  auto fs = Make(options);
  auto table = fs->OpenFile("accounts.json", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_TRUE(table);
  ASSERT_TRUE((*table)->Write("12345"));
  EXPECT_TRUE((*table)->Write("67890").error().Is(ErrTooLarge()));
  EXPECT_TRUE((*table)->Close());
  EXPECT_EQ(TotalImports(), 0u) << "a save that does not fit is not imported in part";

  auto temp = fs->OpenFile("Big.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_TRUE(temp);
  ASSERT_TRUE((*temp)->Write("12345"));
  EXPECT_TRUE((*temp)->Write("67890").error().Is(ErrTooLarge()));
  (void)(*temp)->Close();
  EXPECT_FALSE(std::filesystem::exists(fs->TempDir() + "/Big.tmp"));
  EXPECT_TRUE(fs->Rename("Big.tmp", "accounts.json").error().Is(ErrNotExist()));
}

TEST_F(VirtualFSTest, ServerCallsRunOneAtATime) {
  // Every access finds the content expired, so listings call the server too.
  VirtualFSOptions options;
  options.CacheLifetime = core::Duration(-1);
  auto fs = Make(options);
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 3; ++round) {
        if (i % 2 == 0) {
          auto root = fs->OpenFile("/", O_RDONLY, 0);
          ASSERT_TRUE((*root)->Readdir(0));
        } else {
          ASSERT_TRUE(WriteFile(*fs, std::string(kBases[i % 4]) + ".json", "[]"));
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(meter_->maxInFlight, 1);
  EXPECT_EQ(TotalImports(), 9u);
}

TEST_F(VirtualFSTest, CachedFilesAreServedWhileAnExportRuns) {
  auto fs = Make();
  ASSERT_TRUE(ReadFile(*fs, "accounts.json"));
  auto gate = HoldFetches("partners");
  auto slow = std::async(std::launch::async, [&] { return ReadFile(*fs, "partners.json"); });
  gate->WaitUntilEntered();
  // The export of partners.json holds the server lock; a cached file needs no server call.
  auto fast = std::async(std::launch::async, [&] { return ReadFile(*fs, "accounts.json"); });
  const bool servedMeanwhile = fast.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  // A second read of the stale file waits for the running export and then uses its result.
  auto again = std::async(std::launch::async, [&] { return ReadFile(*fs, "partners.json"); });
  gate->Open();
  EXPECT_TRUE(servedMeanwhile);
  EXPECT_EQ(*fast.get(), "accounts.json rev 1");
  EXPECT_EQ(*slow.get(), "partners.json rev 1");
  EXPECT_EQ(*again.get(), "partners.json rev 1");
  EXPECT_EQ(Fake("partners").Exports().size(), 1u);
}

TEST_F(VirtualFSTest, ASaveShowsItsBytesAndMakesTheOtherFilesOfItsResourceStale) {
  auto fs = Make();
  for (std::string_view format : {"xlsx", "json", "yaml", "csv"})
    ASSERT_TRUE(ReadFile(*fs, "partners." + std::string(format)));
  ASSERT_TRUE(ReadFile(*fs, "clients.json"));
  ASSERT_EQ(Fake("partners").Fetches(), 1);
  const auto before = fs->Stat("partners.csv");
  Fake("partners").SetRevision("2");
  ASSERT_TRUE(WriteFile(*fs, "partners.csv", "saved"));
  EXPECT_EQ(Fake("partners").Bases(), std::vector<std::vector<std::string>>{{"partners.csv rev 1"}});

  // A client that checks its upload finds the bytes it sent, under a new tag.
  const auto after = fs->Stat("partners.csv");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->Size, 5);
  EXPECT_NE(EntityTag(*after), EntityTag(*before));
  EXPECT_EQ(*ReadFile(*fs, "partners.csv"), "saved");
  // The resource's other files show the server's records afresh, from one fetch.
  for (std::string_view format : {"xlsx", "json", "yaml"}) {
    EXPECT_EQ(*ReadFile(*fs, "partners." + std::string(format)), "partners." + std::string(format) + " rev 2");
  }
  EXPECT_EQ(Fake("partners").Fetches(), 2);
  EXPECT_EQ(*ReadFile(*fs, "clients.json"), "clients.json rev 1") << "other resources keep their content";
  EXPECT_EQ(Fake("clients").Fetches(), 1);
  // A second save is merged against what the first one saved (with what its rows became) and
  // against what was served before.
  ASSERT_TRUE(WriteFile(*fs, "partners.csv", "saved again"));
  EXPECT_EQ(Fake("partners").Bases().back(), (std::vector<std::string>{"saved", "partners.csv rev 1"}));
  EXPECT_EQ(Fake("partners").BaseRows().back(), (std::vector<std::string>{"saved", ""}));
}

// Saved CSV bytes that an office import reads into other cells are not shown to a client that
// saved them under its lock (an office program that may open them again at once), and shown to one
// without a lock for the cache's lifetime only (a client that checks its upload).
TEST_F(VirtualFSTest, SavedCsvBytesAreKeptOnlyWhenAnOfficeImportReadsTheirCells) {
  struct Case {
    const char* name;
    std::string bytes;
    bool locked;
    bool shown;
    bool kept;  // still shown once the cache's lifetime is over
  };
  const std::string unalike = "name,street\nA,Markt 7; 2. OG\n";
  const Case cases[] = {
      {"a cell with a semicolon quoted", "name,street\nA,\"Markt 7; 2. OG\"\n", true, true, true},
      {"a cell with a semicolon unquoted in a comma file, under a lock", unalike, true, false, false},
      {"a cell with a semicolon unquoted in a comma file, without a lock", unalike, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualFSOptions options;
    options.LockHolders = [&](std::string_view) {
      return c.locked ? std::vector<ClientIdentity>{kOffice} : std::vector<ClientIdentity>{};
    };
    auto fs = Make(options);
    ASSERT_TRUE(ReadFileAs(*fs, kOffice, "partners.csv"));
    Fake("partners").SetRevision("2");
    ASSERT_TRUE(WriteFileAs(*fs, kOffice, "partners.csv", c.bytes));
    // Bytes not shown give way to the records as this program writes them.
    EXPECT_EQ(*ReadFile(*fs, "partners.csv"), c.shown ? c.bytes : "partners.csv rev 2");
    Advance(11);
    if (!c.kept) {
      EXPECT_EQ(*ReadFile(*fs, "partners.csv"), "partners.csv rev 2");
    }
    // Either way a save that follows may have been made from them.
    ASSERT_TRUE(WriteFile(*fs, "partners.csv", "saved again"));
    const std::vector<std::string> bases = Fake("partners").Bases().back();
    EXPECT_NE(std::ranges::find(bases, c.bytes), bases.end());
  }
}

TEST_F(VirtualFSTest, ASaveHasOneBaseTheContentItsClientHoldsElseEveryKeptContentToChooseFrom) {
  const ClientIdentity office{"127.0.0.1", "office"};
  const ClientIdentity sync{"127.0.0.1", "sync"};
  const ClientIdentity stranger{"10.0.0.7", "office"};
  auto fs = Make();
  ASSERT_EQ(*ReadFileAs(*fs, office, "partners.csv"), "partners.csv rev 1");
  Fake("partners").SetRevision("2");
  Advance(11);
  ASSERT_EQ(*ReadFileAs(*fs, sync, "partners.csv"), "partners.csv rev 2");
  const std::string rev2Tag = *fs->Stat("partners.csv")->ContentHash;
  // Another file of the resource, or an anonymous read, tells nothing about partners.csv.
  ASSERT_TRUE(ReadFileAs(*fs, office, "partners.json"));
  ASSERT_TRUE(ReadFile(*fs, "partners.csv"));

  struct Step {
    const char* name;
    ClientIdentity client;
    std::string bytes;
    std::string ifMatch;
    std::vector<std::string> bases;
  };
  const Step steps[] = {
      {"the copy the office client was served, and its newer copy of another file",
       office,
       "office 1",
       "",
       {"partners.csv rev 1", "partners.json rev 2"}},
      {"the copy the sync client was served", sync, "sync 1", "", {"partners.csv rev 2"}},
      {"the office client's own last save", office, "office 2", "", {"office 1"}},
      {"a named content before the client's own", office, "office 3", "\"" + rev2Tag + "\"", {"partners.csv rev 2"}},
      {"a client never seen: every kept content",
       stranger,
       "stranger",
       "",
       {"office 3", "office 2", "sync 1", "office 1", "partners.csv rev 2", "partners.csv rev 1"}},
      {"an anonymous save: every kept content",
       ClientIdentity{},
       "anonymous",
       "",
       {"stranger", "office 3", "office 2", "sync 1", "office 1", "partners.csv rev 2", "partners.csv rev 1"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(WriteFileAs(*fs, step.client, "partners.csv", step.bytes, step.ifMatch));
    EXPECT_EQ(Fake("partners").Bases().back(), step.bases);
    EXPECT_FALSE(Fake("partners").Outdated().back());
  }
  // A client whose content is no longer kept has none: every kept content is offered, and the
  // save may change nothing. A client that holds a lock keeps its content whatever the limits.
  std::vector<ClientIdentity> locking;
  VirtualFSOptions few;
  few.KeptVersionsPerFile = 2;
  few.LockHolders = [&](std::string_view name) {
    return name == "partners.csv" ? locking : std::vector<ClientIdentity>{};
  };
  fs = Make(few);
  ASSERT_TRUE(ReadFileAs(*fs, office, "partners.csv"));
  Fake("partners").SetRevision("3");
  Advance(11);
  ASSERT_TRUE(ReadFileAs(*fs, sync, "partners.csv"));
  locking = {sync};
  for (int rev = 4; rev <= 6; ++rev) {
    Fake("partners").SetRevision(std::to_string(rev));
    Advance(11);
    ASSERT_TRUE(ReadFile(*fs, "partners.csv"));
  }
  ASSERT_TRUE(WriteFileAs(*fs, office, "partners.csv", "late"));
  EXPECT_EQ(Fake("partners").Bases().back(),
            (std::vector<std::string>{"partners.csv rev 6", "partners.csv rev 5", "partners.csv rev 3"}));
  EXPECT_TRUE(Fake("partners").Outdated().back());
  ASSERT_TRUE(WriteFileAs(*fs, sync, "partners.csv", "locked"));
  EXPECT_EQ(Fake("partners").Bases().back(), std::vector<std::string>{"partners.csv rev 3"});
  EXPECT_FALSE(Fake("partners").Outdated().back());
  // After the kept hour the clients are forgotten, but known for a day more to have held a copy
  // that is gone: their saves may change nothing. After that they are strangers.
  locking.clear();
  Advance(3601);
  ASSERT_TRUE(ReadFile(*fs, "partners.csv"));
  ASSERT_TRUE(WriteFileAs(*fs, office, "partners.csv", "later"));
  EXPECT_EQ(Fake("partners").Bases().back(), std::vector<std::string>{"partners.csv rev 6"});
  EXPECT_TRUE(Fake("partners").Outdated().back());
  Advance(24 * 3600 + 1);
  ASSERT_TRUE(ReadFile(*fs, "partners.csv"));
  ASSERT_TRUE(WriteFileAs(*fs, sync, "partners.csv", "a day later"));
  EXPECT_EQ(Fake("partners").Bases().back(), std::vector<std::string>{"partners.csv rev 6"});
  EXPECT_FALSE(Fake("partners").Outdated().back());
}

TEST_F(VirtualFSTest, UnderALockTheClientsCopyMovesOnlyByItsSavesAndReadsConditionalOnIt) {
  const ClientIdentity office{"127.0.0.1", "office"};
  std::vector<ClientIdentity> locking;
  VirtualFSOptions options;
  options.LockHolders = [&](std::string_view name) {
    return name == "partners.xlsx" ? locking : std::vector<ClientIdentity>{};
  };
  auto fs = Make(options);
  const auto revise = [&](std::string_view revision) {
    Fake("partners").SetRevision(std::string(revision));
    Advance(11);
  };
  const auto tagOf = [&] { return "\"" + *fs->Stat("partners.xlsx")->ContentHash + "\""; };
  const auto saveBases = [&](std::string_view bytes) {
    EXPECT_TRUE(WriteFileAs(*fs, office, "partners.xlsx", bytes));
    return Fake("partners").Bases().back();
  };
  // An office program reads the document, then locks it.
  ASSERT_TRUE(ReadFileAs(*fs, office, "partners.xlsx"));
  locking = {office};
  fs->LockedBy("/partners.xlsx", office);
  // Before it stores, it reads the changed file again without loading it: its copy stays.
  revise("2");
  ASSERT_EQ(*ReadFileAs(*fs, office, "partners.xlsx"), "partners.xlsx rev 2");
  EXPECT_EQ(saveBases("stored 1"), std::vector<std::string>{"partners.xlsx rev 1"});
  // Its save moves it; a read conditional on another copy, or on any ("*"), does not.
  revise("3");
  ASSERT_TRUE(ReadFileAs(*fs, office, "partners.xlsx", "\"elsewhere\""));
  ASSERT_TRUE(ReadFileAs(*fs, office, "partners.xlsx", "*"));
  EXPECT_EQ(saveBases("stored 2"), std::vector<std::string>{"stored 1"});
  // A read conditional on its copy, answered in full, is a copy it loads.
  const std::string held = tagOf();
  revise("4");
  ASSERT_TRUE(ReadFileAs(*fs, office, "partners.xlsx", held));
  EXPECT_EQ(saveBases("stored 3"), std::vector<std::string>{"partners.xlsx rev 4"});
  // Once the lock is gone, a read moves the copy again.
  locking.clear();
  revise("5");
  ASSERT_TRUE(ReadFileAs(*fs, office, "partners.xlsx"));
  EXPECT_EQ(saveBases("stored 4"), std::vector<std::string>{"partners.xlsx rev 5"});
  // Reopened later, the document is locked first and read after the lock: that read is the copy
  // it loads.
  revise("6");
  ASSERT_TRUE(fs->Stat("partners.xlsx"));
  locking = {office};
  fs->LockedBy("/partners.xlsx", office);
  ASSERT_TRUE(ReadFileAs(*fs, office, "partners.xlsx"));
  EXPECT_EQ(saveBases("reopened"), std::vector<std::string>{"partners.xlsx rev 6"});
  // So is the first read of a client that never read the file before it locked; a read after
  // that, as before a store, is not.
  locking.clear();
  const ClientIdentity editor{"127.0.0.1", "editor"};
  locking = {editor};
  fs->LockedBy("/partners.xlsx", editor);
  ASSERT_TRUE(ReadFileAs(*fs, editor, "partners.xlsx"));
  revise("7");
  ASSERT_TRUE(ReadFileAs(*fs, editor, "partners.xlsx"));
  ASSERT_TRUE(WriteFileAs(*fs, editor, "partners.xlsx", "edited"));
  EXPECT_EQ(Fake("partners").Bases().back(), std::vector<std::string>{"reopened"});
}

TEST_F(VirtualFSTest, ALostCopyOfTheSavedFileIsNotReplacedByAnotherFilesCopy) {
  const ClientIdentity mount{"127.0.0.1", "mount"};
  VirtualFSOptions few;
  few.KeptVersionsPerFile = 2;
  auto fs = Make(few);
  ASSERT_TRUE(ReadFileAs(*fs, mount, "partners.csv"));
  for (int rev = 2; rev <= 4; ++rev) {
    Fake("partners").SetRevision(std::to_string(rev));
    Advance(11);
    ASSERT_TRUE(ReadFile(*fs, "partners.csv"));
  }
  // The client reads another file of the resource, then saves its old copy of partners.csv.
  ASSERT_TRUE(ReadFileAs(*fs, mount, "partners.json"));
  ASSERT_TRUE(WriteFileAs(*fs, mount, "partners.csv", "old copy, edited"));
  EXPECT_EQ(Fake("partners").Bases().back(), (std::vector<std::string>{"partners.csv rev 4", "partners.csv rev 3"}));
  EXPECT_TRUE(Fake("partners").Outdated().back());
  // A client that never held partners.csv may have made it from another file (Save As).
  const ClientIdentity office{"127.0.0.1", "office"};
  ASSERT_TRUE(ReadFileAs(*fs, office, "partners.json"));
  ASSERT_TRUE(WriteFileAs(*fs, office, "partners.csv", "saved as"));
  EXPECT_EQ(Fake("partners").Bases().back(), std::vector<std::string>{"partners.json rev 4"});
  EXPECT_FALSE(Fake("partners").Outdated().back());
}

TEST_F(VirtualFSTest, ASaveThatChangesNothingLeavesTheResourcesOtherFilesAsTheyAre) {
  auto fs = Make();
  for (std::string_view format : {"xlsx", "json", "yaml", "csv"})
    ASSERT_TRUE(ReadFile(*fs, "partners." + std::string(format)));
  Fake("partners").SetRevision("2");
  // Two saves that change no record, as a sync client stores a workbook and a JSON file at once:
  // each file shows the bytes saved to it.
  Fake("partners").SetImportChanges(false);
  ASSERT_TRUE(WriteFile(*fs, "partners.xlsx", "workbook as saved"));
  ASSERT_TRUE(WriteFile(*fs, "partners.json", "json as saved"));
  EXPECT_EQ(*ReadFile(*fs, "partners.xlsx"), "workbook as saved");
  EXPECT_EQ(*ReadFile(*fs, "partners.json"), "json as saved");
  EXPECT_EQ(*ReadFile(*fs, "partners.csv"), "partners.csv rev 1");
  EXPECT_EQ(Fake("partners").Fetches(), 1);
  // A save that changes records makes the other files show them, but for bytes saved a moment
  // ago, which stay until the cache lifetime after their save has passed.
  Fake("partners").SetImportChanges(true);
  Advance(5);
  ASSERT_TRUE(WriteFile(*fs, "partners.yaml", "yaml as saved"));
  EXPECT_EQ(*ReadFile(*fs, "partners.csv"), "partners.csv rev 2");
  EXPECT_EQ(*ReadFile(*fs, "partners.xlsx"), "workbook as saved");
  EXPECT_EQ(*ReadFile(*fs, "partners.yaml"), "yaml as saved");
  Advance(6);
  EXPECT_EQ(*ReadFile(*fs, "partners.xlsx"), "partners.xlsx rev 2");
  EXPECT_EQ(*ReadFile(*fs, "partners.yaml"), "yaml as saved");
}

TEST_F(VirtualFSTest, SavedBytesOutliveTheCacheWhileTheyShowTheServersRecords) {
  // The fake's saved bytes show the records of the revision they name, exactly unless they say
  // they hold a spreadsheet's forms.
  const std::string saved = "[ partners rev 1, as a client wrote them ]";
  const std::string spreadsheet = "[ partners rev 1, with spreadsheet forms ]";
  const ClientIdentity office{"127.0.0.1", "office"};
  const ClientIdentity other{"127.0.0.1", "other"};
  std::vector<ClientIdentity> locking;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<ClientIdentity> locks;
    std::function<void(FileSystem&)> meanwhile;
    // What the file shows after `meanwhile`, and after the cache lifetime once more.
    std::string shown;
    std::string later;
  };
  const Case cases[] = {
      {"records unchanged, past the cache", saved, {}, [this](FileSystem&) { Advance(11); }, saved, saved},
      {"a record changed on the platform",
       saved,
       {},
       [this](FileSystem&) {
         Fake("partners").SetRevision("2");
         Advance(11);
       },
       "partners.json rev 2",
       "partners.json rev 2"},
      {"another file's save that changed records the bytes still show",
       saved,
       {},
       [](FileSystem& fs) { ASSERT_TRUE(WriteFile(fs, "partners.csv", "csv as saved")); },
       saved,
       saved},
      {"another file's save a moment later that changed records the bytes show otherwise",
       saved,
       {},
       [this](FileSystem& fs) {
         Fake("partners").SetRevision("2");
         ASSERT_TRUE(WriteFile(fs, "partners.csv", "csv as saved"));
       },
       saved,
       "partners.json rev 2"},
      {"a spreadsheet's forms, the saving client holding a lock",
       spreadsheet,
       {office},
       [this](FileSystem&) { Advance(11); },
       spreadsheet,
       spreadsheet},
      {"a spreadsheet's forms, another client holding a lock",
       spreadsheet,
       {other},
       [this](FileSystem&) { Advance(11); },
       "partners.json rev 1",
       "partners.json rev 1"},
      {"a spreadsheet's forms, no lock",
       spreadsheet,
       {},
       [this](FileSystem&) { Advance(11); },
       "partners.json rev 1",
       "partners.json rev 1"},
  };
  VirtualFSOptions options;
  options.LockHolders = [&](std::string_view) { return locking; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fake("partners").SetRevision("1");
    locking = c.locks;
    auto fs = Make(options);
    ASSERT_TRUE(ReadFileAs(*fs, office, "partners.json"));
    Fake("partners").SetImportChanges(false);
    ASSERT_TRUE(WriteFileAs(*fs, office, "partners.json", c.bytes));
    Fake("partners").SetImportChanges(true);
    const auto before = fs->Stat("partners.json");
    ASSERT_TRUE(before);
    c.meanwhile(*fs);
    // Each check is made with records fetched afresh, and each time the bytes stay or go whole.
    for (const std::string& shown : {c.shown, c.later}) {
      const auto after = fs->Stat("partners.json");
      ASSERT_TRUE(after);
      EXPECT_EQ(*ReadFile(*fs, "partners.json"), shown);
      EXPECT_EQ(EntityTag(*after) == EntityTag(*before), shown == c.bytes);
      if (shown == c.bytes) {
        EXPECT_TRUE(after->ModTime == before->ModTime);
      }
      Advance(11);
    }
  }
  // Generated content is never checked against the records it came from.
  auto fs = Make();
  const int checks = Fake("partners").ShowsChecks();
  for (int lifetime = 0; lifetime < 2; ++lifetime) {
    ASSERT_TRUE(fs->Stat("partners.json"));
    Advance(11);
  }
  EXPECT_EQ(Fake("partners").ShowsChecks(), checks);
}

TEST_F(VirtualFSTest, SavesOfAResourceRunOneAtATimeEachAgainstWhatTheOneBeforeLeft) {
  const ClientIdentity client{"127.0.0.1", "curl"};
  std::atomic<int> arrived{0};
  VirtualFSOptions options;
  options.CheckSave = [&](std::string_view, std::string_view, std::string_view) {
    ++arrived;
    return core::Status();
  };
  auto fs = Make(options);
  ASSERT_TRUE(ReadFileAs(*fs, client, "partners.csv"));
  // The first save waits inside the platform's import until the second has arrived.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> first{true};
  Fake("partners").OnImport([&] {
    if (first.exchange(false)) released.wait();
  });
  auto one = std::async(std::launch::async, [&] { return WriteFileAs(*fs, client, "partners.csv", "two new rows"); });
  auto two = std::async(std::launch::async, [&] { return WriteFileAs(*fs, client, "partners.csv", "two new rows"); });
  while (arrived.load() < 2) std::this_thread::yield();
  // Give the second save the moment it needs to reach the wait for the first.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Fake("partners").Imports().size(), 1u);
  release.set_value();
  ASSERT_TRUE(one.get());
  ASSERT_TRUE(two.get());
  EXPECT_EQ(Fake("partners").Bases(),
            (std::vector<std::vector<std::string>>{{"partners.csv rev 1"}, {"two new rows"}}));
  EXPECT_EQ(Fake("partners").BaseRows().back(), std::vector<std::string>{"two new rows"})
      << "the second save finds the rows of the first";
}

TEST_F(VirtualFSTest, KeptContentsAreBoundedByCountBytesAndAge) {
  struct Case {
    const char* name;
    std::size_t perFile;
    std::size_t bytes;
    std::vector<std::string> bases;
  };
  const Case cases[] = {
      {"by count", 3, 1000, {"partners.csv rev 5", "partners.csv rev 4", "partners.csv rev 3"}},
      {"by bytes besides the newest", 32, 40, {"partners.csv rev 5", "partners.csv rev 4", "partners.csv rev 3"}},
      {"the newest whatever its size", 32, 0, {"partners.csv rev 5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualFSOptions options;
    options.KeptVersionsPerFile = c.perFile;
    options.KeptBytesPerResource = c.bytes;
    auto fs = Make(options);
    for (int rev = 1; rev <= 5; ++rev) {
      Fake("partners").SetRevision(std::to_string(rev));
      Advance(11);
      ASSERT_TRUE(ReadFile(*fs, "partners.csv"));
    }
    ASSERT_TRUE(WriteFile(*fs, "partners.csv", "saved"));
    EXPECT_EQ(Fake("partners").Bases().back(), c.bases);
  }
  // A content older than an hour is no base; the newest stays.
  auto fs = Make();
  ASSERT_TRUE(ReadFile(*fs, "partners.csv"));
  Fake("partners").SetRevision("2");
  Advance(11);
  ASSERT_TRUE(ReadFile(*fs, "partners.csv"));
  Advance(3600);
  ASSERT_TRUE(WriteFile(*fs, "partners.csv", "saved"));
  EXPECT_EQ(Fake("partners").Bases().back(), std::vector<std::string>{"partners.csv rev 2"});
}

TEST_F(VirtualFSTest, ReadersOfAFailingFileShareOneCall) {
  auto fs = Make();
  Fake("partners").SetExportError(core::NewError("failed to export partners from server: 500"));
  auto gate = HoldFetches("partners");
  auto leader = std::async(std::launch::async, [&] { return ReadFile(*fs, "partners.json"); });
  gate->WaitUntilEntered();
  std::vector<std::future<core::Result<std::string>>> readers;
  for (std::string_view name : {"partners.json", "partners.csv", "partners.json", "partners.xlsx"}) {
    readers.push_back(std::async(std::launch::async, [&fs, name] { return ReadFile(*fs, name); }));
  }
  gate->Open();
  EXPECT_FALSE(leader.get());
  for (auto& reader : readers) {
    const auto read = reader.get();
    ASSERT_FALSE(read) << *read;
    EXPECT_EQ(read.error().Text(), "failed to export partners from server: 500");
  }
  EXPECT_EQ(Fake("partners").Fetches(), 1) << "the failure is shared and remembered";
}

TEST_F(VirtualFSTest, RequestsBeyondTheWaitingLimitAreNotHeld) {
  VirtualFSOptions options;
  options.MaxWaitingForServer = 1;
  auto fs = Make(options);
  ASSERT_EQ(*ReadFile(*fs, "accounts.json"), "accounts.json rev 1");
  Advance(11);
  auto gate = HoldFetches("partners");
  auto slow = std::async(std::launch::async, [&] { return ReadFile(*fs, "partners.json"); });
  gate->WaitUntilEntered();
  // The expired file would wait behind the running export: it is refused at once, not served as
  // it was.
  const auto busy = ReadFile(*fs, "accounts.json");
  ASSERT_FALSE(busy);
  EXPECT_TRUE(busy.error().Is(ErrBusy()));
  EXPECT_EQ(busy.error().Text(), "1 requests already wait for the platform server");
  EXPECT_FALSE(fs->Stat("clients.csv"));
  gate->Open();
  EXPECT_EQ(*slow.get(), "partners.json rev 1");
  EXPECT_EQ(Fake("accounts").Fetches(), 1);
  EXPECT_EQ(Fake("clients").Fetches(), 0);
  EXPECT_NE(Log().find("[virtualfs] error generating accounts.json: 1 requests already wait for the platform server\n"),
            std::string::npos);
  EXPECT_EQ(*ReadFile(*fs, "accounts.json"), "accounts.json rev 1");
  EXPECT_EQ(Fake("accounts").Fetches(), 2) << "the next reader generates as usual";
  // A listing is one request, however many workers make its files.
  Advance(11);
  auto root = fs->OpenFile("/", O_RDONLY, 0);
  const auto listed = (*root)->Readdir(0);
  ASSERT_TRUE(listed) << listed.error().Text();
  EXPECT_EQ(listed->size(), 16u);
}

TEST(TempFileNameTest, RecognisesOfficeTemporaryNames) {
  struct Case {
    const char* name;
    bool temp;
  };
  const Case cases[] = {
      {"~$accounts.xlsx", true},
      {"._accounts.xlsx", true},
      {".~lock.accounts.xlsx#", true},
      {"Word_123", true},
      {"Excel_1", true},
      {"Book1.tmp", true},
      {"a.temp.x", true},
      {"x.sb-1-2", true},
      {"a.bak", true},
      {"a.backup", true},
      {"a~", true},
      {"ABC.TMP", true},
      {"X.Tmp", false},
      {"accounts.xlsx", false},
      {"tasks.csv", false},
      {"..", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsExcelTempFile(c.name), c.temp) << c.name;
  for (const auto& [base, config] : VirtualFileConfigs()) {
    for (const std::string& format : config.Formats) EXPECT_FALSE(IsExcelTempFile(base + "." + format));
  }
}

// The virtual file system behind the real WebDAV handler.
class VirtualFSHandlerTest : public VirtualFSTest, protected testing_support::HandlerCalls {
 protected:
  const Handler& CalledHandler() const override { return *handler_; }

  void SetUp() override {
    VirtualFSTest::SetUp();
    VirtualFSOptions options;
    options.MaxFileBytes = 64;
    fs_ = Make(options);
    handler_ = std::make_unique<Handler>(fs_, std::make_shared<LockManager>(), HandlerOptions{.MaxBodyBytes = 128});
  }

  std::shared_ptr<VirtualFS> fs_;
  std::unique_ptr<Handler> handler_;
};

TEST_F(VirtualFSHandlerTest, PropfindListsTheSixteenFiles) {
  const Response res = Call("PROPFIND", "/", {{"Depth", "1"}});
  ASSERT_EQ(res.Status, 207) << res.Body;
  for (const auto& [base, config] : VirtualFileConfigs()) {
    for (const std::string& format : config.Formats) {
      EXPECT_NE(res.Body.find("<D:href>/" + base + "." + format + "</D:href>"), std::string::npos) << base << format;
    }
  }
  EXPECT_EQ(TotalExports(), 16u);
  EXPECT_EQ(Call("PROPFIND", "/", {{"Depth", "1"}}).Status, 207);
  EXPECT_EQ(TotalExports(), 16u);
}

// A file that cannot be made is answered with the failure for every request that would show its
// content or size; a request that only names it is answered as usual.
TEST_F(VirtualFSHandlerTest, AFileThatCannotBeMadeIsAnsweredWithTheFailure) {
  const std::string failure = "failed to export partners from server: list_failed: 503 Service Unavailable";
  struct Case {
    const char* method;
    const char* target;
    Headers headers;
    int status;
    bool bodyTells;  // the body is the failure's text
    std::string body = "";
  };
  const Case cases[] = {
      {"GET", "/partners.csv", {}, 502, true},
      {"HEAD", "/partners.xlsx", {}, 502, true},
      {"GET", "/partners.json", {{"If-None-Match", "\"x\""}}, 502, true},
      {"PROPFIND", "/partners.yaml", {{"Depth", "0"}}, 502, true},
      {"PROPFIND", "/", {{"Depth", "1"}}, 502, true},
      {"PROPFIND", "/", {{"Depth", "0"}}, 207, false},
      {"GET", "/", {}, 502, true},
      {"COPY", "/partners.csv", {{"Destination", "http://localhost:8090/Copy.tmp"}}, 502, true},
      {"OPTIONS", "/partners.csv", {}, 200, false},
      {"PROPPATCH",
       "/partners.csv",
       {},
       207,
       false,
       R"(<D:propertyupdate xmlns:D="DAV:"><D:set><D:prop><x:a xmlns:x="urn:x">1</x:a></D:prop></D:set>)"
       R"(</D:propertyupdate>)"},
      {"GET", "/accounts.csv", {}, 200, false},
  };
  // On a fresh file system and after the files were served once.
  for (const bool warm : {false, true}) {
    if (warm) {
      Fake("partners").SetExportError(std::nullopt);
      Advance(4);  // past the remembered failure
      ASSERT_EQ(Call("PROPFIND", "/", {{"Depth", "1"}}).Status, 207);
      Advance(11);
    }
    Fake("partners").SetExportError(core::NewError(failure));
    for (const Case& c : cases) {
      const Response res = Call(c.method, c.target, c.headers, c.body);
      EXPECT_EQ(res.Status, c.status) << c.method << " " << c.target << (warm ? " (warm)" : "");
      if (c.bodyTells) {
        EXPECT_EQ(res.Body, failure) << c.method << " " << c.target;
      }
    }
  }
}

TEST_F(VirtualFSHandlerTest, GetServesACachedFileWithStableTags) {
  const Response first = Call("GET", "/clients.yaml");
  ASSERT_EQ(first.Status, 200);
  EXPECT_EQ(first.Body, "clients.yaml rev 1");
  Advance(30);
  const Response second = Call("GET", "/clients.yaml");
  EXPECT_EQ(Fake("clients").Exports().size(), 2u);
  EXPECT_EQ(HeaderOf(second, "ETag"), HeaderOf(first, "ETag"));
  EXPECT_EQ(HeaderOf(second, "Last-Modified"), HeaderOf(first, "Last-Modified"));
  EXPECT_EQ(Call("GET", "/clients.yaml", {{"If-None-Match", HeaderOf(first, "ETag")}}).Status, 304);
}

TEST_F(VirtualFSHandlerTest, AnIfMatchOfAKeptContentNamesTheBaseOfThePut) {
  const Response first = Call("GET", "/partners.csv");
  Fake("partners").SetRevision("2");
  Advance(11);
  ASSERT_EQ(Call("GET", "/partners.csv").Body, "partners.csv rev 2");
  EXPECT_EQ(Call("PUT", "/partners.csv", {{"If-Match", HeaderOf(first, "ETag")}}, "old copy").Status, 204);
  EXPECT_EQ(Fake("partners").Bases().back(), std::vector<std::string>{"partners.csv rev 1"});
  // A tag of no kept content fails as before, and nothing is imported.
  EXPECT_EQ(Call("PUT", "/partners.csv", {{"If-Match", R"("0123")"}}, "other").Status, 412);
  EXPECT_EQ(Fake("partners").Imports().size(), 1u);
}

TEST_F(VirtualFSHandlerTest, ClientsAreToldApartByTheHostOfTheirAddressAndTheirUserAgent) {
  // A request from `address` with `agent` as its User-Agent (none when empty).
  const auto from = [&](std::string method, std::string target, std::string address, std::string agent,
                        Headers headers = {}, std::string body = "") {
    Request request;
    request.Method = std::move(method);
    request.Target = std::move(target);
    request.Headers = std::move(headers);
    request.Headers.emplace_back("Host", "localhost:8090");
    if (!agent.empty()) request.Headers.emplace_back("User-Agent", agent);
    request.Body = std::move(body);
    request.RemoteAddress = std::move(address);
    return handler_->Serve(request);
  };
  ASSERT_EQ(from("GET", "/partners.csv", "127.0.0.1:40001", "office").Status, 200);
  Fake("partners").SetRevision("2");
  Advance(11);
  const Response rev2 = from("GET", "/partners.csv", "[::1]:40002", "office");
  ASSERT_EQ(rev2.Body, "partners.csv rev 2");
  ASSERT_EQ(from("HEAD", "/partners.csv", "127.0.0.1:40003", "sync").Status, 200);
  // A 304 tells that the client holds the content it already had.
  ASSERT_EQ(
      from("GET", "/partners.csv", "127.0.0.1:40004", "mirror", {{"If-None-Match", HeaderOf(rev2, "ETag")}}).Status,
      304);
  // A 304 for a date or for any content, and part of the file, tell nothing about which content the
  // client holds; a range that is the whole file does.
  ASSERT_EQ(
      from("GET", "/partners.csv", "127.0.0.1:40005", "dated", {{"If-Modified-Since", "Fri, 01 Jan 2100 00:00:00 GMT"}})
          .Status,
      304);
  ASSERT_EQ(from("GET", "/partners.csv", "127.0.0.1:40006", "any", {{"If-None-Match", "*"}}).Status, 304);
  ASSERT_EQ(from("GET", "/partners.csv", "127.0.0.1:40007", "preview", {{"Range", "bytes=0-4"}}).Status, 206);
  ASSERT_EQ(from("GET", "/partners.csv", "127.0.0.1:40008", "whole", {{"Range", "bytes=0-"}}).Status, 206);
  Fake("partners").SetImportChanges(false);

  struct Case {
    const char* name;
    std::string address;
    std::string agent;
    std::vector<std::string> bases;
  };
  // Every case saves the same bytes, which are kept from the first save on.
  const std::vector<std::string> all = {"saved", "partners.csv rev 2", "partners.csv rev 1"};
  const Case cases[] = {
      {"the same host and agent on another port", "127.0.0.1:50001", "office", {"partners.csv rev 1"}},
      {"the same agent on another host", "[::1]:50002", "office", {"partners.csv rev 2"}},
      {"a client that only asked for the headers", "127.0.0.1:50003", "sync", all},
      {"a client told its copy is current", "127.0.0.1:50004", "mirror", {"partners.csv rev 2"}},
      {"a client told its copy is as new as a date", "127.0.0.1:50004", "dated", all},
      {"a client told it holds some content", "127.0.0.1:50004", "any", all},
      {"a client that fetched part of the file", "127.0.0.1:50004", "preview", all},
      {"a client that fetched a range of the whole file", "127.0.0.1:50004", "whole", {"partners.csv rev 2"}},
      {"a client never seen", "127.0.0.1:50005", "", all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(from("PUT", "/partners.csv", c.address, c.agent, {}, "saved").Status, 204);
    EXPECT_EQ(Fake("partners").Bases().back(), c.bases);
  }
  // An office save through a rename is the renaming client's: it holds what it was served.
  ASSERT_EQ(from("GET", "/partners.csv", "127.0.0.1:40008", "mounted").Body, "saved");
  ASSERT_EQ(from("PUT", "/lu1.tmp", "127.0.0.1:50006", "mounted", {}, "renamed").Status, 201);
  ASSERT_EQ(
      from("MOVE", "/lu1.tmp", "127.0.0.1:50007", "mounted", {{"Destination", "http://localhost:8090/partners.csv"}})
          .Status,
      204);
  EXPECT_EQ(Fake("partners").Bases().back(), std::vector<std::string>{"saved"});
}

TEST_F(VirtualFSHandlerTest, PutImportsOnce) {
  const Response res = Call("PUT", "/accounts.csv", {}, "id;name\n1;x\n");
  EXPECT_EQ(res.Status, 204) << res.Body;
  EXPECT_EQ(Fake("accounts").Imports(), (std::vector<std::pair<std::string, std::string>>{{"id;name\n1;x\n", "csv"}}));
  EXPECT_EQ(TotalImports(), 1u);
}

TEST_F(VirtualFSHandlerTest, TheOfficeSaveSequenceImportsOnce) {
  ASSERT_EQ(Call("GET", "/accounts.xlsx").Status, 200);
  EXPECT_EQ(Call("PUT", "/~$accounts.xlsx", {}, "owner").Status, 201);
  EXPECT_EQ(Call("PUT", "/ABC.tmp", {}, "workbook").Status, 201);
  EXPECT_EQ(Call("DELETE", "/accounts.xlsx").Status, 204);
  EXPECT_EQ(Call("GET", "/accounts.xlsx").Status, 404);
  const Response moved = Call("MOVE", "/ABC.tmp", {{"Destination", "http://localhost:8090/accounts.xlsx"}});
  EXPECT_EQ(moved.Status, 201) << moved.Body;
  EXPECT_EQ(Fake("accounts").Imports(), (std::vector<std::pair<std::string, std::string>>{{"workbook", "xlsx"}}));
  EXPECT_EQ(TotalImports(), 1u);
  EXPECT_EQ(Call("DELETE", "/~$accounts.xlsx").Status, 204);
  EXPECT_EQ(Call("DELETE", "/ABC.tmp").Status, 403);
  const Response after = Call("GET", "/accounts.xlsx");
  EXPECT_EQ(after.Status, 200);
  EXPECT_EQ(after.Body, "workbook");
}

TEST_F(VirtualFSHandlerTest, AFailedImportAnswersWithAnErrorStatus) {
  struct Case {
    const char* name;
    core::Error failure;
    int status;
  };
  const Case cases[] = {
      {"undecodable", AsConflict(core::NewError("failed to parse json: unexpected end")), 409},
      {"invalid records", AsConflict(core::NewError("failed to import tasks to server: *** 1/1 ***")), 409},
      {"server failure", AsBadGateway(core::NewError("failed to import tasks to server: request_error")), 502},
  };
  for (const Case& c : cases) {
    Fake("tasks").SetImportError(c.failure);
    EXPECT_EQ(Call("PUT", "/tasks.json", {}, "[{}]").Status, c.status) << c.name;
    ASSERT_EQ(Call("PUT", "/Save.tmp", {}, "[{}]").Status / 100, 2) << c.name;
    EXPECT_EQ(Call("DELETE", "/tasks.json").Status, 204) << c.name;
    EXPECT_EQ(Call("MOVE", "/Save.tmp", {{"Destination", "http://localhost:8090/tasks.json"}}).Status, c.status)
        << c.name;
    EXPECT_EQ(Call("GET", "/tasks.json").Status, 404) << c.name << ": the failed import changed nothing";
    EXPECT_EQ(Call("PUT", "/tasks.json", {}, "[{}]").Status, c.status) << c.name;
  }
  Fake("tasks").SetImportError(std::nullopt);
  EXPECT_EQ(Call("PUT", "/tasks.json", {}, "[{}]").Status, 204);
}

TEST_F(VirtualFSHandlerTest, TraversalNamesNeverLeaveTheTempDir) {
  const std::set<std::string> before = OutsideEntries(fs_);
  struct Case {
    const char* target;
    int status;
  };
  const Case cases[] = {
      {"/..%5C..%5Cevil.tmp", 403},  // one URL element holding backslashes
      {"/sub%2Fevil.tmp", 409},      // a folder that does not exist
      {"/%00.tmp", 400},             // no name holds NUL
      {"/x/../../Clean.tmp", 201},   // the handler cleans dot-dot elements: one name in the folder
      {"/a%2F..%2F..%2FAlso.tmp", 201},
  };
  for (const Case& c : cases) EXPECT_EQ(Call("PUT", c.target, {}, "x").Status, c.status) << c.target;
  EXPECT_TRUE(std::filesystem::exists(fs_->TempDir() + "/Clean.tmp"));
  EXPECT_TRUE(std::filesystem::exists(fs_->TempDir() + "/Also.tmp"));
  EXPECT_EQ(OutsideEntries(fs_), before);
  EXPECT_EQ(TotalImports(), 0u);
}

TEST_F(VirtualFSHandlerTest, OverLargeUploadsAreRefusedAndStoreNothing) {
  EXPECT_EQ(Call("PUT", "/accounts.json", {}, std::string(100, 'x')).Status, 413) << "over the file cap";
  EXPECT_EQ(Call("PUT", "/accounts.json", {}, std::string(200, 'x')).Status, 413) << "over the body cap";
  EXPECT_EQ(Call("PUT", "/Big.tmp", {}, std::string(100, 'x')).Status, 413);
  EXPECT_FALSE(std::filesystem::exists(fs_->TempDir() + "/Big.tmp"));
  EXPECT_EQ(TotalImports(), 0u);
}

TEST_F(VirtualFSHandlerTest, RequestsThatOnlyNameAFileMakeNoPlatformCall) {
  EXPECT_EQ(Call("OPTIONS", "/partners.csv").Status, 200);
  const std::string lockBody = R"(<D:lockinfo xmlns:D="DAV:"><D:lockscope><D:exclusive/></D:lockscope>)"
                               R"(<D:locktype><D:write/></D:locktype></D:lockinfo>)";
  const Response locked = Call("LOCK", "/partners.csv", {{"Timeout", "Second-60"}}, lockBody);
  ASSERT_EQ(locked.Status, 200) << locked.Body;
  const std::string token = HeaderOf(locked, "Lock-Token");
  const Response put = Call("PUT", "/partners.csv", {{"If", "(" + token + ")"}}, "id;name\n");
  EXPECT_EQ(put.Status, 204) << put.Body;
  FileInfo saved;
  saved.ContentHash = ContentHashOf("id;name\n");
  EXPECT_EQ(HeaderOf(put, "ETag"), EntityTag(saved)) << "the tag of the saved bytes";
  EXPECT_EQ(Call("UNLOCK", "/partners.csv", {{"Lock-Token", token}}).Status, 204);
  EXPECT_EQ(Call("DELETE", "/clients.json").Status, 204);
  EXPECT_EQ(Fake("partners").Fetches() + Fake("clients").Fetches(), 0);
  // The saved bytes are served as they were saved.
  EXPECT_EQ(Call("GET", "/partners.csv").Body, "id;name\n");
  EXPECT_EQ(Fake("partners").Fetches(), 0);
}

TEST_F(VirtualFSHandlerTest, ARefusedMoveBetweenTableFilesLeavesBoth) {
  ASSERT_EQ(Call("GET", "/accounts.csv").Status, 200);
  EXPECT_EQ(Call("MOVE", "/accounts.json", {{"Destination", "http://localhost:8090/accounts.csv"}}).Status, 403);
  EXPECT_EQ(Call("GET", "/accounts.csv").Status, 200);
  EXPECT_EQ(Call("GET", "/accounts.json").Status, 200);
  EXPECT_EQ(TotalImports(), 0u);
}

TEST_F(VirtualFSHandlerTest, MkcolIsRefused) { EXPECT_EQ(Call("MKCOL", "/dir").Status, 403); }

}  // namespace
}  // namespace dz::webdav
