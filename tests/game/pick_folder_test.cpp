// The folder dialog through stand-ins for zenity and kdialog on PATH: which one runs, with what,
// and how its answer is read.
#include "game/pick_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "env_var.h"
#include "fake_dialog.h"
#include "temp_home.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Dialog : testing::Test {
  TempHome home;
  fs::path bin = home / "bin";
  EnvVar path{"PATH", bin.string()};  // only the stand-ins, never a real dialog

  void SetUp() override { fs::create_directories(bin); }
};

}  // namespace

TEST_F(Dialog, AnswerIsTrimmedAndLosesTrailingSeparators) {
  const struct {
    std::string out;
    int code;
    std::string want;
  } cases[] = {
      {"D:\\Games\\\n", 0, "D:\\Games"},
      {"D:\\\n", 0, "D:"},
      {"/\n", 0, "/"},
      {"\\", 0, "\\"},
      {"/home/me/Games//\n", 0, "/home/me/Games"},
      {" \t/srv/my game/ \r\n\n", 0, "/srv/my game"},
      {"\xc2\xa0/srv/x\xe2\x80\x83\n", 0, "/srv/x"},   // Unicode's white space too
      {"/srv/caf\xe9\xff/\n", 0, "/srv/caf\xe9\xff"},  // bytes that are not UTF-8 stay
      {"/a\n/b\n", 0, "/a\n/b"},                       // several lines stay one answer
      {"", 0, ""},                                     // cancelled
      {" \n \n", 0, ""},
      {"/home/me/Games\n", 1, ""},  // a non-zero exit code, whatever was printed
      {"/home/me/Games\n", 255, ""},
  };
  for (const auto& c : cases) {
    fakeDialog(bin, "zenity", c.out, c.code);
    EXPECT_EQ(runFolderDialog("Pick", "/"), c.want) << c.out << " exit " << c.code;
  }
}

TEST_F(Dialog, ZenityAsksForAFolderWithTheTitle) {
  fakeDialog(bin, "zenity", "/games/verge\n");
  fakeDialog(bin, "kdialog", "/elsewhere\n");
  const std::string title = "The folder Cobalt Verge — \"discs\" $HOME is installed in";
  EXPECT_EQ(runFolderDialog(title, "/srv/my games"), "/games/verge");
  EXPECT_EQ(fakeDialogArgs(bin, "zenity"),
            (std::vector<std::string>{"--file-selection", "--directory", "--title=" + title,
                                      "--filename=/srv/my games/"}));
  EXPECT_EQ(readFile(bin / "zenity.title"), title);
  EXPECT_FALSE(fs::exists(bin / "kdialog.args"));
}

TEST_F(Dialog, KdialogWhenZenityIsMissing) {
  fakeDialog(bin, "kdialog", "/games/verge/\n");
  EXPECT_EQ(runFolderDialog("Where to build it", "/srv/my games"), "/games/verge");
  EXPECT_EQ(fakeDialogArgs(bin, "kdialog"),
            (std::vector<std::string>{"--getexistingdirectory", "/srv/my games", "--title", "Where to build it"}));
  EXPECT_EQ(readFile(bin / "kdialog.title"), "Where to build it");
}

TEST_F(Dialog, CancelledZenityDoesNotOpenKdialog) {
  fakeDialog(bin, "zenity", "", 1);
  fakeDialog(bin, "kdialog", "/games/verge\n");
  EXPECT_EQ(runFolderDialog("Pick", "/"), "");
  EXPECT_TRUE(fs::exists(bin / "zenity.done"));
  EXPECT_FALSE(fs::exists(bin / "kdialog.args"));
}

// No dialog at all is told apart from a cancelled one: the user is told what to install.
TEST_F(Dialog, NothingWithoutADialogProgram) {
  EXPECT_EQ(runFolderDialog("Pick", "/"), std::nullopt);
  // A file of the name that cannot run is no dialog either.
  writeFile(bin / "zenity", "#!/bin/sh\necho /games\n");
  fs::permissions(bin / "zenity", fs::perms(0644));
  EXPECT_EQ(runFolderDialog("Pick", "/"), std::nullopt);
}

// A dialog still open when the installer ends goes with it; one that has ended is not looked for.
TEST_F(Dialog, OpenDialogsEndWithTheInstaller) {
  fakeDialog(bin, "kdialog", "/games\n");
  EXPECT_EQ(runFolderDialog("Pick", "/"), "/games");
  endFolderDialogs();  // nothing open: nothing happens

  writeFile(bin / "zenity", "#!/bin/sh\necho $$ > \"$0.pid\"\nexec sleep 600\n");
  fs::permissions(bin / "zenity", fs::perms(0755));
  std::optional<std::string> answer;
  std::thread dialog([&] { answer = runFolderDialog("Pick", "/"); });
  for (int i = 0; i < 2000 && readFile(bin / "zenity.pid").empty(); ++i) std::this_thread::sleep_for(5ms);
  ASSERT_FALSE(readFile(bin / "zenity.pid").empty());
  endFolderDialogs();
  dialog.join();  // the dialog's end is its answer: nothing chosen
  EXPECT_EQ(answer, "");
}
