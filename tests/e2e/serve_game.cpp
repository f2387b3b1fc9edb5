// serve_game: the fake code host with the test game's two archives, for the executable's
// end-to-end tests. Prints the web address, then serves until its standard input closes.
// Usage: serve_game SETUP_SH
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "build_info.h"
#include "fake_host.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  std::string setup((std::istreambuf_iterator<char>(in)), {});
  fake::Host host;
  std::string ref(commit);
  host.archive("quorvane/test-verge-recomp", ref,
               fake::archiveOf("test-verge-recomp-" + ref, {{"setup.sh", setup}}));
  const std::string toolsRef = "0123456789abcdef0123456789abcdef01234567";
  host.archive("quorvane/test-tools", toolsRef,
               fake::archiveOf("test-tools-" + toolsRef, {{"bin/tool.sh", "echo tool\n", 0755}}));
  std::printf("%s\n", host.web().c_str());
  std::fflush(stdout);
  for (std::string line; std::getline(std::cin, line);) {
  }
}
