// The Windows folder dialog's command as powershell.exe receives it, through a stand-in found on
// PATH: its four words, the script whole, and the title in its environment.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/split.h"
#include "env_var.h"
#include "game/pick_folder.h"
#include "scratch.h"

namespace fs = std::filesystem;

namespace {

fs::path here() {
  wchar_t buf[MAX_PATH];
  GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return fs::path(buf).parent_path();
}

// The file's lines, without an empty one after the last line end.
std::vector<std::string> lines(const fs::path& p) {
  std::string s = readFile(p);
  std::vector<std::string> out;
  for (std::string_view line : split(s, '\n')) out.emplace_back(line);
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

}  // namespace

TEST(FolderDialogWindows, PowerShellGetsTheScriptAndTheTitle) {
  Scratch dir("pick folder test");
  const fs::path record = dir / "record.txt";
  fs::create_directories(dir / "bin");
  fs::copy_file(here() / L"fake_powershell.exe", dir / "bin" / "powershell.exe");
  EnvVar path("PATH", pathText(dir / "bin")), rec("RECORD", pathText(record)),
      variable("RECORD_VARIABLE", "PICK_TITLE"), stale("PICK_TITLE", "inherited and replaced");

  const std::string title =
      "The folder Kobalt \xc3\x9c"
      "ber \"x\" $env:PATH & %PATH% is installed in";
  auto dialogs = folderDialogs(title, "C:\\Games");
  ASSERT_EQ(dialogs.size(), 1u);
  auto ran = dialogs[0].output();
  ASSERT_TRUE(ran) << ran.error().text;
  EXPECT_EQ(ran->second, 0);
  EXPECT_EQ(ran->first, "");  // nothing chosen: nothing printed
  auto words = lines(record);
  ASSERT_EQ(words.size(), 5u);
  EXPECT_EQ(words[0], "-NoProfile");
  EXPECT_EQ(words[1], "-STA");
  EXPECT_EQ(words[2], "-Command");
  const std::string& script = words[3];
  EXPECT_TRUE(script.starts_with("Add-Type -AssemblyName System.Windows.Forms; ")) << script;
  EXPECT_NE(script.find("New-Object System.Windows.Forms.FolderBrowserDialog"), std::string::npos) << script;
  EXPECT_NE(script.find(".Description = $env:PICK_TITLE"), std::string::npos) << script;
  EXPECT_NE(script.find(".ShowDialog() -eq 'OK'"), std::string::npos) << script;
  EXPECT_NE(script.find(".SelectedPath"), std::string::npos) << script;
  // PowerShell reads a double quote in its command line as its own: the script holds none.
  EXPECT_EQ(script.find('"'), std::string::npos) << script;
  EXPECT_EQ(words[4], "PICK_TITLE=" + title);
}
