// zip_directory.cpp: the least a libzip program does to unpack an archive: open it, which reads
// its central directory, and look at every entry's name. bench/unpack_huge.sh measures its peak
// memory beside the installer's whole unpacking, as the floor that libzip itself sets.
//   zip_directory ZIP
#include <zip.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zip_directory ZIP\n");
    return 2;
  }
  int code = 0;
  zip_t* za = zip_open(argv[1], ZIP_RDONLY, &code);
  if (za == nullptr) {
    std::fprintf(stderr, "cannot open %s (libzip error %d)\n", argv[1], code);
    return 1;
  }
  zip_int64_t count = zip_get_num_entries(za, 0), named = 0;
  for (zip_int64_t i = 0; i < count; ++i)
    if (zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW) != nullptr) ++named;
  std::printf("%lld entries\n", static_cast<long long>(named));
  zip_discard(za);
  return 0;
}
