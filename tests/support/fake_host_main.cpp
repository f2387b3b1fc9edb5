// fake_host_main.cpp: the fake code host as a program: serves a folder on 127.0.0.1 and prints
// its address (and, with "https", the certificate to trust on the next line) until stdin closes.
#include <iostream>
#include <string>

#include "fake_host.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: fake_host_main FOLDER [https]\n";
    return 2;
  }
  bool https = argc > 2 && std::string(argv[2]) == "https";
  fake::Host host(https ? fake::Host::Scheme::https : fake::Host::Scheme::http);
  host.serveFolder(argv[1]);
  std::cout << host.web() << "\n";
  if (https) std::cout << host.certFile().string() << "\n";
  std::cout.flush();
  for (std::string line; std::getline(std::cin, line);) {}
  return 0;
}
