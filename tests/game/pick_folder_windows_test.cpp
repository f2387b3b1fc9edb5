// The Windows folder dialog's command as powershell.exe receives it, through a stand-in found on
// PATH: its four words, the script whole, and the title in its environment.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/pick_folder.h"

namespace fs = std::filesystem;

namespace {

fs::path here() {
  wchar_t buf[MAX_PATH];
  GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return fs::path(buf).parent_path();
}

std::vector<std::string> lines(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::string> out;
  for (std::size_t from = 0; from < s.size();) {
    std::size_t nl = s.find('\n', from);
    out.push_back(s.substr(from, nl - from));
    from = nl + 1;
  }
  return out;
}

}  // namespace

TEST(FolderDialogWindows, PowerShellGetsTheScriptAndTheTitle) {
  const fs::path dir = fs::temp_directory_path() / L"pick folder test", record = dir / L"record.txt";
  fs::create_directories(dir / L"bin");
  fs::copy_file(here() / L"fake_powershell.exe", dir / L"bin" / L"powershell.exe", fs::copy_options::overwrite_existing);
  ASSERT_TRUE(SetEnvironmentVariableW(L"PATH", (dir / L"bin").c_str()));
  ASSERT_TRUE(SetEnvironmentVariableW(L"RECORD", record.c_str()));
  ASSERT_TRUE(SetEnvironmentVariableW(L"RECORD_VARIABLE", L"PICK_TITLE"));
  ASSERT_TRUE(SetEnvironmentVariableW(L"PICK_TITLE", L"inherited and replaced"));

  const std::string title = "The folder Kobalt \xc3\x9c" "ber \"x\" $env:PATH & %PATH% is installed in";
  auto dialogs = folderDialogs(title);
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
  fs::remove_all(dir);
}
