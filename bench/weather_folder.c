/* Fills a folder with distinct synthetic weather files for bench/batch: each is 24 records of
   6200 bytes in layout 1 (framed by the 4-byte little-endian length 6208), a site header at the
   start of every record as tools/make_sample.cpp writes it, and pseudo-random weather bytes
   seeded by the file's number, so no two files are alike.
   Usage: weather_folder DIR LAST [FIRST]     (writes DIR/stFIRST.wth to DIR/stLAST.wth, numbers
   of five digits; FIRST is 1 when left out) */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { recordSize = 6200, records = 24, framed = recordSize + 8 };

static void put_word(unsigned char* body, int word, uint32_t value) {
  for (int i = 0; i < 4; ++i) body[4 * (word - 1) + i] = (unsigned char)(value >> (8 * i));
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: weather_folder DIR LAST [FIRST]\n");
    return 2;
  }
  const long last = atol(argv[2]), first = argc == 4 ? atol(argv[3]) : 1;
  static unsigned char file[records * framed];
  const float latitude = 44.12f, longitude = 123.22f;
  uint32_t lat, lon;
  memcpy(&lat, &latitude, 4);
  memcpy(&lon, &longitude, 4);
  for (long n = first; n <= last; ++n) {
    uint32_t state = 0x2545F491u ^ (uint32_t)(n * 2654435761u);  /* xorshift32, one seed per file */
    if (state == 0) state = 1;
    for (int r = 0; r < records; ++r) {
      unsigned char* frame = file + (size_t)r * framed;
      unsigned char* body = frame + 4;
      const unsigned char marker[4] = {0x40, 0x18, 0x00, 0x00};
      memcpy(frame, marker, 4);
      memcpy(body + recordSize, marker, 4);
      for (int i = 0; i < recordSize; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        body[i] = (unsigned char)(state >> 24);
      }
      memcpy(body, "BENCH STATION       ", 20);
      put_word(body, 6, 1987);
      put_word(body, 7, lat);
      put_word(body, 8, lon);
      put_word(body, 9, 8);
      put_word(body, 10, (uint32_t)(r + 1));
      put_word(body, 14, 4);
    }
    char path[4096];
    snprintf(path, sizeof path, "%s/st%05ld.wth", argv[1], n);
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || write(fd, file, sizeof file) != (ssize_t)sizeof file || close(fd) != 0) {
      perror(path);
      return 1;
    }
  }
  return 0;
}
