/*
 * Runs the file helpers against real temporary folders and the path helpers against tables of
 * names. Windows-style relative names are turned into native paths below a program folder, which
 * comes from a setting, an environment variable or the location of the executable, in that order.
 * The remaining tests cover creating, moving, replacing, reading and deleting files, with weight
 * on what is left on disk after a failure. The program folder setting and the environment are
 * process-wide, so tests that change them save the former value and restore it at the end.
 */
#include "platform/files.h"

#include "testing/file_access.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Reads raw bytes, so a byte order mark or a NUL stays visible to the comparison. A failed read is
// reported but the test goes on with whatever the string holds.
std::string Read(const fs::path& file) {
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(file, bytes)) << file;
  return bytes;
}

// ASSERT_TRUE returns from this helper, not from the calling test, and for that the helper must
// return void. After a failed write the test is marked as failed but continues.
void Write(const fs::path& file, std::string_view bytes) { ASSERT_TRUE(WriteTextFile(file, bytes)) << file; }

// Sets or clears an environment variable for the scope of a test.
class ScopedEnv {
 public:
  // A null value removes the variable, while an empty text sets it to empty; the program folder
  // test needs both. The old value is copied first because setenv may invalidate the pointer
  // getenv returned.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Runs on early returns from a failed ASSERT as well, so later tests see the former environment.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Not copied: the text must outlive this object, as the string literals used here do.
  const char* name_;
  // Empty when the variable did not exist, which differs from existing with an empty value.
  std::optional<std::string> old_;
};

// What follows the last separator is the file name and keeps its case; the parts before it are
// folders and are lowered. So "Log\Day\" is all folders and becomes "log/day/", while "Name.INI"
// is unchanged. Runs of separators shrink to one. A refused name comes back as an empty path.
TEST(FilesTest, ToNativePathLowersFoldersOnly) {
  struct Case {
    const char* windows;
    const char* native;
  };
  const Case kCases[] = {
      {"data\\stocks.json", "data/stocks.json"},
      {"Data\\SP.json", "data/SP.json"},
      {"DATA\\Sub\\File.TXT", "data/sub/File.TXT"},
      {"data/mixed\\Sep.ini", "data/mixed/Sep.ini"},
      {"data\\\\double.json", "data/double.json"},
      {"Log\\", "log/"},
      {"Log\\Day\\", "log/day/"},
      {"Name.INI", "Name.INI"},
      {"..\\Up\\x.ini", "../up/x.ini"},
      {"\xEA\xB0\x80\\A.txt", "\xEA\xB0\x80/A.txt"},  // non-ASCII bytes stay as they are
      // Not relative Windows names: refused.
      {"", ""},
      {"C:\\data\\x.json", ""},
      {"c:x.json", ""},
      {"\\data\\x.json", ""},
      {"\\\\server\\share\\x", ""},
      {"/etc/passwd", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.windows);
    EXPECT_EQ(ToNativePath(c.windows).string(), c.native);
  }
  // The explicit length 3 keeps the embedded NUL in the view; built from the pointer alone, the
  // view would end after "a" and be a valid name.
  EXPECT_TRUE(ToNativePath(std::string_view("a\0b", 3)).empty());
}

TEST(FilesTest, ProgramFolderPrefersSettingThenEnvironmentThenExecutable) {
  const fs::path exeFolder = ExecutablePath().parent_path();
  ASSERT_FALSE(exeFolder.empty());
  // Clears any setting, since it would win over the environment in the blocks below; the returned
  // former value is put back at the end.
  const fs::path previous = SetProgramFolder({});
  {
    ScopedEnv env("TAVU_HOME", nullptr);
    EXPECT_EQ(ProgramFolder(), exeFolder);
  }
  {
    // An empty variable counts as unset and does not yield an empty folder.
    ScopedEnv env("TAVU_HOME", "");
    EXPECT_EQ(ProgramFolder(), exeFolder);
  }
  {
    ScopedEnv env("TAVU_HOME", "/opt/tavu-home");
    EXPECT_EQ(ProgramFolder(), fs::path("/opt/tavu-home"));
    // Returns the former setting, which is empty because it was cleared above. Clearing it again
    // lets the environment value show through.
    EXPECT_TRUE(SetProgramFolder("/srv/set-by-test").empty());
    EXPECT_EQ(ProgramFolder(), fs::path("/srv/set-by-test"));
    EXPECT_EQ(SetProgramFolder({}), fs::path("/srv/set-by-test"));
    EXPECT_EQ(ProgramFolder(), fs::path("/opt/tavu-home"));
  }
  SetProgramFolder(previous);
}

// The depth below the program folder may not drop under zero at any step. "data\..\x.ini" goes to
// 1, then 0, and is accepted with its ".." left in the text. In "a\.\..\..\etc\passwd" the depth
// runs 1, 1, 0, -1, so it is refused even though it descends again afterwards.
TEST(FilesTest, ProgramFileStaysInsideProgramFolder) {
  const fs::path previous = SetProgramFolder("/home/tavu");
  struct Case {
    const char* windows;
    const char* file;  // "" = refused
  };
  const Case kCases[] = {
      {"Data\\stocks.json", "/home/tavu/data/stocks.json"},
      {"data\\..\\x.ini", "/home/tavu/data/../x.ini"},
      {".\\x.ini", "/home/tavu/./x.ini"},
      {"..\\x.ini", ""},
      {"data\\..\\..\\x.ini", ""},
      {"a\\.\\..\\..\\etc\\passwd", ""},
      {"C:\\x.ini", ""},
      {"\\etc\\passwd", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.windows);
    EXPECT_EQ(ProgramFile(c.windows).string(), c.file);
  }
  // An empty name means the program folder itself here, although ToNativePath turns it into the
  // same empty path as a refused name.
  EXPECT_EQ(ProgramFile(""), fs::path("/home/tavu"));
  SetProgramFolder(previous);
}

TEST(FilesTest, ForceDirectoriesCreatesEveryLevel) {
  tavu_testing::TempFolder temp;
  const fs::path deep = temp.Path() / "a" / "b" / "c";
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_TRUE(ForceDirectories(deep));  // already there
  Write(temp.Path() / "file", "x");
  // A regular file stands where a parent folder would be needed, so nothing can be created below
  // it.
  EXPECT_FALSE(ForceDirectories(temp.Path() / "file" / "sub"));
}

TEST(FilesTest, RenameNoReplaceNeverOverwrites) {
  tavu_testing::TempFolder temp;
  const fs::path from = temp.Path() / "from.txt";
  const fs::path to = temp.Path() / "to.txt";
  Write(from, "new");
  Write(to, "old");
  EXPECT_FALSE(RenameNoReplace(from, to));
  EXPECT_EQ(Read(from), "new");
  EXPECT_EQ(Read(to), "old");

  // Frees the target name; the same call that was refused above must now succeed.
  ASSERT_TRUE(DeleteFile(to));
  EXPECT_TRUE(RenameNoReplace(from, to));
  EXPECT_FALSE(FileExists(from));
  EXPECT_EQ(Read(to), "new");
}

TEST(FilesTest, MoveToBackupReplacesOldBackup) {
  tavu_testing::TempFolder temp;
  const fs::path file = temp.Path() / "codes.dat";
  const fs::path backup = temp.Path() / "codes.bak";
  EXPECT_FALSE(MoveToBackup(file, backup));  // nothing to move

  Write(file, "first");
  EXPECT_TRUE(MoveToBackup(file, backup));
  EXPECT_FALSE(FileExists(file));
  EXPECT_EQ(Read(backup), "first");

  // The backup still holds "first" at this point, so this move has to replace an existing file,
  // unlike RenameNoReplace.
  Write(file, "second");
  EXPECT_TRUE(MoveToBackup(file, backup));
  EXPECT_EQ(Read(backup), "second");
}

TEST(FilesTest, WriteFileAtomicReplacesContentAndKeepsMode) {
  tavu_testing::TempFolder temp;
  const fs::path file = temp.Path() / "settings.json";
  EXPECT_TRUE(WriteFileAtomic(file, "one"));
  EXPECT_EQ(Read(file), "one");
  // Sets the mode between the two writes: the second write replaces the content and must carry
  // 0640 over to the result.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  // The length 9 counts the NUL in the middle; without it the string would end after "two".
  EXPECT_TRUE(WriteFileAtomic(file, std::string("two\0bytes", 9)));
  EXPECT_EQ(Read(file), std::string("two\0bytes", 9));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries and keeps the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // One entry means that no temporary file stayed behind next to the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
}

TEST(FilesTest, WriteFileAtomicFailureLeavesTargetAndNoTemporary) {
  tavu_testing::TempFolder temp;
  // The target is a folder with a file in it: the final rename fails, also for root.
  const fs::path target = temp.Path() / "occupied";
  ASSERT_TRUE(ForceDirectories(target));
  Write(target / "inside.txt", "kept");
  EXPECT_FALSE(WriteFileAtomic(target, "lost"));
  EXPECT_TRUE(DirectoryExists(target));
  EXPECT_EQ(Read(target / "inside.txt"), "kept");
  // The parent folder is missing, and the write neither creates it nor reports success.
  EXPECT_FALSE(WriteFileAtomic(temp.Path() / "missing" / "x.json", "lost"));
  // The iterator does not descend, so the folder "occupied" is the single entry expected; a
  // leftover temporary would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
}

TEST(FilesTest, TextFilesDropBomOnReadAndWriteNone) {
  tavu_testing::TempFolder temp;
  const fs::path file = temp.Path() / "notice.txt";
  // Three bytes of UTF-8 byte order mark come before six bytes of text; reading as text must
  // return just the six.
  Write(file, "\xEF\xBB\xBF\xED\x95\x9C\xEA\xB8\x80");
  std::string text;
  ASSERT_TRUE(ReadTextFile(file, text));
  EXPECT_EQ(text, "\xED\x95\x9C\xEA\xB8\x80");
  ASSERT_TRUE(WriteTextFile(file, text));
  // Compares through the raw read, as ReadTextFile would hide a mark that the writer had added.
  EXPECT_EQ(Read(file), text);
  EXPECT_FALSE(ReadTextFile(temp.Path() / "missing.txt", text));
  EXPECT_FALSE(ReadFileBytes(temp.Path(), text));  // a folder
}

TEST(FilesTest, ExistenceAndDeletion) {
  tavu_testing::TempFolder temp;
  const fs::path file = temp.Path() / "f";
  EXPECT_FALSE(FileExists(file));
  EXPECT_FALSE(LastWriteTime(file).has_value());
  Write(file, "x");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_FALSE(FileExists(temp.Path()));
  EXPECT_TRUE(LastWriteTime(file).has_value());
  EXPECT_FALSE(DeleteFile(temp.Path()));  // never a folder
  EXPECT_TRUE(DeleteFile(file));
  EXPECT_FALSE(DeleteFile(file));
}

// Callers tell a missing file from one they cannot read, and notice a folder in a file's place;
// the read says why it failed. A file without read permission is unreadable for the test too
// when it runs as root.
TEST(FilesTest, KindsAndReadFailuresAreToldApart) {
  tavu_testing::TempFolder temp;
  const fs::path file = temp.Path() / "f";
  const fs::path locked = temp.Path() / "locked";
  Write(file, "x");
  Write(locked, "secret rows");
  ASSERT_TRUE(tavu_testing::MakeUnreadable(locked));
  // A fifo is neither a regular file nor a folder. It is only classified here, not read, since
  // opening one for reading normally blocks until a writer appears.
  ASSERT_EQ(::mkfifo((temp.Path() / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(FileKindOf(temp.Path() / "missing"), FileKind::Missing);
  EXPECT_EQ(FileKindOf(temp.Path() / "missing" / "below"), FileKind::Missing);
  EXPECT_EQ(FileKindOf(fs::path()), FileKind::Missing);
  EXPECT_EQ(FileKindOf(file), FileKind::File);
  // Finding out the kind needs no read permission on the file itself, so a locked file is still a
  // File and not Missing.
  EXPECT_EQ(FileKindOf(locked), FileKind::File);
  EXPECT_EQ(FileKindOf(temp.Path()), FileKind::Folder);
  EXPECT_EQ(FileKindOf(temp.Path() / "fifo"), FileKind::Other);

  // Given a recognisable content to show that a failed read leaves the caller's buffer as it was.
  std::string bytes = "untouched";
  std::error_code error;
  EXPECT_FALSE(ReadFileBytes(temp.Path(), bytes, error));
  EXPECT_EQ(error.value(), EISDIR);
  EXPECT_EQ(bytes, "untouched");
  EXPECT_FALSE(ReadFileBytes(temp.Path() / "missing", bytes, error));
  EXPECT_EQ(error.value(), ENOENT);
  {
    // Held for this block alone, so the read of the ordinary file below runs without it.
    tavu_testing::NoFileOverride asUser;
    ASSERT_TRUE(asUser.Active());
    EXPECT_FALSE(ReadFileBytes(locked, bytes, error));
    EXPECT_EQ(error.value(), EACCES);
  }
  EXPECT_TRUE(ReadFileBytes(file, bytes, error));
  // The variable still holds EACCES from the read before, so a successful read has to clear it.
  EXPECT_FALSE(error);
  EXPECT_EQ(bytes, "x");
}

TEST(FilesTest, IsWebAddressAcceptsOnlyHttpWithHost) {
  struct Case {
    const char* url;
    bool web;
  };
  const Case kCases[] = {
      {"http://example.com", true},
      {"https://example.com/path?q=1#top", true},
      {"HTTPS://Example.COM/", true},
      {"http://user:pw@host:8080/x", true},
      {"http://[::1]:80/", true},
      {"https://www.example.com/\xEA\xB0\x80", true},
      {"", false},
      {"example.com", false},
      {"//example.com", false},
      {"/relative/path", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"http:example.com", false},
      {"http://", false},
      {"http:///path", false},
      {"http://user@/x", false},
      {"http://host:port/", false},
      {"http://[::1/", false},
      {" http://example.com", false},
      {"http://exa mple.com", false},
      {"http://example.com/\nSet-Cookie", false},
      {"httpx://example.com", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsWebAddress(c.url), c.web);
  }
}

}  // namespace
}  // namespace platform
