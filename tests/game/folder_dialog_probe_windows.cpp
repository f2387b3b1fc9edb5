// Shows the installer's folder dialog titled by its argument and prints the folder chosen, for
// wine_folder_dialog_test.sh.
#include <cstdio>
#include <string>

#include "game/pick_folder.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string folder = runFolderDialog(argv[1], "").value_or("");  // opens where the shell likes
  std::fwrite(folder.data(), 1, folder.size(), stdout);
  return 0;
}
