// The resource file and the command-line argument: which names the data files get.
#include "dict/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/console_capture.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using test::ConsoleCapture;
using test::TempDir;

// Checks how the resource file and the first argument turn into a font folder, a dictionary name
// and an index name. The resource tests put murv.rc where Murvrc looks, let it change a default
// FileNames and compare the result. The argument tests hand CommandLine a hand-built argv and
// compare its names and its printed line. One of them starts from names as a resource file leaves
// them, since the argument replaces two of them and keeps the folder.
struct Names {
  std::string kanjidir, Dname, ZKXname;
};

void ExpectNames(const FileNames& got, const Names& want, const std::string& label) {
  EXPECT_EQ(got.kanjidir, want.kanjidir) << label;
  EXPECT_EQ(got.Dname, want.Dname) << label;
  EXPECT_EQ(got.ZKXname, want.ZKXname) << label;
}

Names Defaults() { return {"", "mirdo", "mirdo.zkx"}; }
// dir must already end in its separator, since the names are joined without adding one: "/k/"
// gives "/k/mirdo" and "/k/mirdo.zkx".
Names InDir(const std::string& dir) { return {dir, dir + "mirdo", dir + "mirdo.zkx"}; }

// Runs Murvrc on a resource file of these bytes, found through MURVRC.
FileNames ReadRc(const TempDir& dir, const std::string& rc) {
  // MURVRC holds the folder, not the file; Murvrc adds the separator and murv.rc itself, so the
  // file must lie directly in dir before the call.
  dir.Write("murv.rc", rc);
  Environment env;
  env.vars["MURVRC"] = dir.path();
  FileNames names;
  Murvrc(names, env);
  return names;
}

TEST(Murvrc, ResourceFileCases) {
  // Both strings put byte 78 of the line at a telling place: after 78 letters the rest of a split
  // line would begin with the key, and "kanjipath " with 68 letters is 10 + 68 = 78 bytes, so a
  // split there would lose the z's.
  const std::string x78(78, 'x');
  const std::string y68(68, 'y');
  const struct {
    const char* label;
    std::string rc;
    Names want;
  } cases[] = {
      {"key, space, value, CR LF", "kanjipath /k/kanji\r\n", InDir("/k/kanji/")},
      {"no line end at the end of the file", "kanjipath /k", InDir("/k/")},
      {"key in capitals", "KANJIPATH /k\n", InDir("/k/")},
      {"key in mixed case", "KanjiPath /k\n", InDir("/k/")},
      {"key followed by more letters", "kanjipathes /k\n", InDir("/k/")},
      {"a shorter word is no key", "kanji /k\n", Defaults()},
      {"eight letters of the key are not enough", "kanjipat /k\n", Defaults()},
      {"leading blanks and several tabs", " \t kanjipath\t\t/k\tmore words here\n", InDir("/k/")},
      {"value led by a form feed and a CR", "kanjipath \f\r/k\n", InDir("/k/")},
      {"value ending in the separator", "kanjipath /k/\n", InDir("/k//")},
      {"relative value", "kanjipath data\n", InDir("data/")},
      {"the first of two directory lines counts", "kanjipath /one\nkanjipath /two\n",
       InDir("/one/")},
      {"other lines before it are skipped",
       "# a comment\n\n   \t \nfontsize 16\nkanjipath /k\n", InDir("/k/")},
      {"directory line without a value", "kanjipath\n", Defaults()},
      {"blanks only after the key", "kanjipath  \t \r\n", Defaults()},
      {"reading stops at a directory line without a value", "kanjipath\nkanjipath /k\n",
       Defaults()},
      // Only space and tab end the first word, so a form feed or a line end
      // directly behind the key belongs to it and no second word is left.
      {"form feed glued to the key", "kanjipath\f/k\n", Defaults()},
      {"value on the next line", "kanjipath\n/k\n", Defaults()},
      {"no directory line", "colour 7\nlevel2 1\n", Defaults()},
      {"empty file", "", Defaults()},
      {"a long line is one line, not pieces", x78 + "kanjipath /k\n", Defaults()},
      {"a long line whose middle holds the key", std::string(70, 'x') + " kanjipath /k\n",
       Defaults()},
      {"a long value is read whole",
       "kanjipath " + y68 + std::string(132, 'z') + "\n", InDir(y68 + std::string(132, 'z') + "/")},
      {"a zero byte ends the line", std::string("kanjipath /k\0/rest\n", 19), InDir("/k/")},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so no case can read the murv.rc of the one before.
    TempDir dir;
    ExpectNames(ReadRc(dir, c.rc), c.want, c.label);
  }
}

TEST(Murvrc, NoResourceFileKeepsTheDefaults) {
  TempDir dir;
  Environment env;
  env.vars["MURVRC"] = dir.path();
  FileNames names;
  Murvrc(names, env);
  ExpectNames(names, Defaults(), "MURVRC names a folder without murv.rc");
}

TEST(Murvrc, WithoutTheVariableTheCurrentDirectoryIsRead) {
  TempDir dir;
  dir.Write("murv.rc", "kanjipath /here\n");
  // The current directory belongs to the whole process, so it is put back before the check and
  // before dir goes away; the empty Environment keeps a MURVRC of the real environment out.
  auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  FileNames names;
  Murvrc(names, Environment{});
  std::filesystem::current_path(before);
  ExpectNames(names, InDir("/here/"), "murv.rc in the current directory");
}

TEST(Murvrc, TheSeparatorIsAppendedToTheVariable) {
  TempDir dir;
  dir.Write("murv.rc", "kanjipath /k\n");
  Environment env;
  env.vars["MURVRC"] = dir.path() + "/";  // gives "//", which names the same file
  FileNames names;
  Murvrc(names, env);
  ExpectNames(names, InDir("/k/"), "MURVRC ending in a separator");

  // The separator is ours: "<dir>/sub" finds sub/murv.rc, never "<dir>/submurv.rc".
  std::filesystem::create_directory(dir.File("sub"));
  // Each candidate file names another folder, so the result shows which one was opened.
  dir.Write("sub/murv.rc", "kanjipath /in-sub\n");
  dir.Write("submurv.rc", "kanjipath /beside-sub\n");
  env.vars["MURVRC"] = dir.File("sub");
  FileNames joined;
  Murvrc(joined, env);
  ExpectNames(joined, InDir("/in-sub/"), "MURVRC without a separator");
}

TEST(Murvrc, LongValuesAreNeverCut) {
  TempDir dir;
  // A real folder whose path is longer than 300 characters.
  std::string deep = dir.path();
  while (deep.size() < 320) deep += "/" + std::string(40, 'd');
  // Each round adds 41 characters, a separator and a 40-letter component, so the path gets long
  // while its components stay short enough for the file system.
  std::filesystem::create_directories(deep);
  const std::string value = "/" + std::string(60, 'v');
  {
    std::FILE* rc = std::fopen((deep + "/murv.rc").c_str(), "w");
    ASSERT_NE(rc, nullptr);
    std::fprintf(rc, "kanjipath %s\n", value.c_str());
    std::fclose(rc);
  }
  Environment env;
  env.vars["MURVRC"] = deep;
  FileNames names;
  Murvrc(names, env);
  ExpectNames(names, InDir(value + "/"), "deep MURVRC, 61-character value");
  // 61 characters of value, the separator and the 9 of "mirdo.zkx": 61 + 1 + 9 = 71.
  EXPECT_EQ(names.ZKXname.size(), 71u);

  // One path component longer than the system allows: no file, no message.
  env.vars["MURVRC"] = dir.path() + "/" + std::string(300, 'n');
  FileNames none;
  Murvrc(none, env);
  ExpectNames(none, Defaults(), "300-character folder name");
}

struct CommandLineRun {
  FileNames names;
  std::string printed;
};

// Works on its own copy of names and returns it as CommandLine leaves it, with the captured
// output; a caller passes names only to start from something other than the defaults.
CommandLineRun RunCommandLine(const std::vector<std::string>& args,
                              FileNames names = FileNames{}) {
  TempDir dir;
  ConsoleCapture console(dir);
  std::vector<const char*> argv;
  for (const auto& arg : args) argv.push_back(arg.c_str());
  // As in main, the list ends in a null pointer that argc does not count; the other pointers lead
  // into args, which outlives the call.
  argv.push_back(nullptr);
  CommandLine(names, static_cast<int>(args.size()), argv.data(), console.con);
  return {names, console.out()};
}

TEST(CommandLine, IndexNameFromTheArgument) {
  const std::string long_name = "dic/" + std::string(96, 'w');
  const struct {
    std::string arg, index;
  } cases[] = {
      {"words.dat", "words.zkx"},
      {"words", "words.zkx"},
      {"c/dic/words", "c/dic/words.zkx"},
      {"/a/jp.dir/words", "/a/jp.dir/words.zkx"},
      {"../words", "../words.zkx"},
      {"./words.txt", "./words.zkx"},
      {"a.b.c", "a.zkx"},
      {"dir.d/a.b.c", "dir.d/a.zkx"},
      {".hidden", ".hidden.zkx"},
      {"dir/.hidden.dat", "dir/.hidden.zkx"},
      {"..odd.dat", "..odd.zkx"},
      {"my words.txt", "my words.zkx"},
      {" words.dat", " words.zkx"},
      {"words.", "words.zkx"},
      // No name in the last component: nothing to cut.
      {"..", "...zkx"},
      {".", "..zkx"},
      {"dir/", "dir/.zkx"},
      {"a/..", "a/...zkx"},
      {"", ".zkx"},
      {long_name + ".dat", long_name + ".zkx"},
      {long_name, long_name + ".zkx"},
  };
  for (const auto& c : cases) {
    CommandLineRun run = RunCommandLine({"zelk", c.arg});
    EXPECT_EQ(run.names.Dname, c.arg) << "argument '" << c.arg << "'";
    EXPECT_EQ(run.names.ZKXname, c.index) << "argument '" << c.arg << "'";
    EXPECT_EQ(run.printed,
              "Commandline request to use files " + c.arg + " and " + c.index + " \n")
        << "argument '" << c.arg << "'";
  }
}

// Only the first argument counts; a second one is passed to show that it changes neither a name
// nor the printed line.
TEST(CommandLine, TheArgumentDecidesBothNamesButNotTheFontFolder) {
  FileNames from_rc;
  from_rc.kanjidir = "/k/";
  from_rc.Dname = "/k/mirdo";
  from_rc.ZKXname = "/k/mirdo.zkx";
  CommandLineRun run = RunCommandLine({"zelk", "w.dat", "ignored.dat"}, from_rc);
  ExpectNames(run.names, {"/k/", "w.dat", "w.zkx"}, "argument after a resource folder");
  EXPECT_EQ(run.printed, "Commandline request to use files w.dat and w.zkx \n");
}

TEST(CommandLine, NoArgumentChangesNothing) {
  CommandLineRun run = RunCommandLine({"zelk"});
  ExpectNames(run.names, Defaults(), "no argument");
  EXPECT_EQ(run.printed, "");
}

}  // namespace
}  // namespace zelk
