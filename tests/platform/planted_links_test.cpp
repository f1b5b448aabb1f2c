// Links followed as the kernel's protected_symlinks follows them: by link owner, folder owner and folder mode.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/ordinary_file.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::TempDir;

// The tests run as root, so uid 0 is "us" and this id is the stranger who plants links.
constexpr uid_t kOther = 65534;  // another user; only root can give files to it

// Each case builds one folder with one link and asks both the link judge and the two openers about
// it. A link is refused when the folder is sticky and writable by others, and the link's owner is
// neither the caller nor the folder's owner. Only the second case meets all of these; each case
// after it changes one condition and is followed again.
TEST(PlantedLinksTest, ALinkIsFollowedByItsOwnerFolderAndFolderMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's links needs root";
  TempDir dir;
  const std::string target = dir.Write("notes", "my notes");
  struct Case {
    const char* what;
    mode_t folder_mode;
    uid_t folder_owner;
    uid_t link_owner;
    bool followed;
  } cases[] = {
      {"our own link in a sticky shared folder", 01777, 0, 0, true},
      {"another's link in our sticky shared folder", 01777, 0, kOther, false},
      {"the folder owner's link in their sticky shared folder", 01777, kOther, kOther, true},
      {"another's link in a shared folder without the sticky bit", 0777, 0, kOther, true},
      {"another's link in a sticky folder only its owner writes", 01755, 0, kOther, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A fresh folder for each case, f0 to f4, because mkdir fails on a name that exists.
    const std::string folder = dir.File("f" + std::to_string(n++));
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string link = folder + "/words.zkx";
    std::filesystem::create_symlink(target, link);
    // lchown changes the link itself; chown would go through it and give the target away instead.
    ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0);
    ASSERT_EQ(::chown(folder.c_str(), c.folder_owner, c.folder_owner), 0);
    // The mode is set here and not in mkdir, which applies the umask: with 022, 01777 would become
    // 01755, and the second case would turn into the last one, which is followed.
    ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);

    std::string followed;
    // Cleared so that an errno left by the setup cannot pass for the refusal's EACCES.
    errno = 0;
    EXPECT_EQ(FollowTrustedLinks(link, followed), c.followed) << c.what;
    struct stat st{};
    const int fd = OpenOrdinaryFile(link, st);
    EXPECT_EQ(fd >= 0, c.followed) << c.what;
    if (fd >= 0) {
      EXPECT_EQ(followed, target) << c.what;
      ::close(fd);
    } else {
      EXPECT_EQ(errno, EACCES) << c.what;
      // Writing is tried only through a refused link. A followed one would empty the target that
      // later cases still read.
      EXPECT_EQ(OpenOutputFile(link), -1) << c.what;
      EXPECT_EQ(errno, EACCES) << c.what;
    }
    // An opener that truncated before judging the link would leave this empty.
    EXPECT_EQ(TempDir::Read(target), "my notes") << c.what;
  }
}

TEST(PlantedLinksTest, EveryLinkOfAChainIsJudgedAndRelativeLinksResolveFromTheirFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("a/b"));
  std::filesystem::create_directory(dir.File("store"));
  const std::string target = dir.Write("store/real", "real");
  // a/b/first -> ../second (a/second) -> ../store/real
  std::filesystem::create_symlink("../second", dir.File("a/b/first"));
  // Read from a, the link's own folder, this leads to store/real. Read from a/b, where the chain
  // began, it would lead to a/store/real, which does not exist.
  std::filesystem::create_symlink("../store/real", dir.File("a/second"));
  std::string followed;
  ASSERT_TRUE(FollowTrustedLinks(dir.File("a/b/first"), followed));
  // Compared in canonical form, since the followed name may still hold ".." steps.
  EXPECT_EQ(std::filesystem::canonical(followed), std::filesystem::canonical(target));
  // Not a link: the name itself; a dangling link: the name it leads to.
  ASSERT_TRUE(FollowTrustedLinks(target, followed));
  EXPECT_EQ(followed, target);
  std::filesystem::create_symlink("nothing", dir.File("dangling"));
  ASSERT_TRUE(FollowTrustedLinks(dir.File("dangling"), followed));
  EXPECT_EQ(followed, dir.File("nothing"));
  // A loop ends.
  std::filesystem::create_symlink("loop2", dir.File("loop1"));
  std::filesystem::create_symlink("loop1", dir.File("loop2"));
  errno = 0;
  EXPECT_FALSE(FollowTrustedLinks(dir.File("loop1"), followed));
  EXPECT_EQ(errno, ELOOP);

  // The skip stands this late so that the checks above also run for an ordinary user.
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's links needs root";
  // Our own link to a link planted in a sticky shared folder: refused there.
  std::filesystem::create_directory(dir.File("pub"));
  ::chmod(dir.File("pub").c_str(), 01777);
  std::filesystem::create_symlink(target, dir.File("pub/planted"));
  ASSERT_EQ(::lchown(dir.File("pub/planted").c_str(), kOther, kOther), 0);
  // This first link belongs to the caller and passes by itself, so the refusal has to come from
  // judging the second.
  std::filesystem::create_symlink(dir.File("pub/planted"), dir.File("ours"));
  errno = 0;
  EXPECT_FALSE(FollowTrustedLinks(dir.File("ours"), followed));
  EXPECT_EQ(errno, EACCES);
}

TEST(OutputFileTest, AnOrdinaryFileIsEmptiedAndANewOneMadeAnythingElseRefused) {
  TempDir dir;
  const std::string old = dir.Write("old", "old content");
  int fd = OpenOutputFile(old);
  ASSERT_GE(fd, 0);
  // The new text is shorter than the old on purpose: without truncation the file would read "new
  // content".
  ASSERT_EQ(::write(fd, "new", 3), 3);
  ::close(fd);
  EXPECT_EQ(TempDir::Read(old), "new");
  fd = OpenOutputFile(dir.File("fresh"));
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("fresh")));

  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
  std::filesystem::create_directory(dir.File("folder"));
  // A FIFO, two character devices and a folder. A plain blocking open of the FIFO for writing
  // would hang here, as nobody reads from it.
  for (const std::string& path : {dir.File("fifo"), std::string("/dev/full"), std::string("/dev/null"),
                                  dir.File("folder")}) {
    errno = 0;
    EXPECT_EQ(OpenOutputFile(path), -1) << path;
    // A folder may fail in the open itself with EISDIR, so either error counts as a refusal.
    EXPECT_TRUE(errno == EINVAL || errno == EISDIR) << path << " errno " << errno;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir.File("fifo")));
}

}  // namespace
}  // namespace zelk
