/* Fills a folder with distinct synthetic weather files for bench/batch, in the four layouts in
   turn (file n in layout (n - 1) % 4 + 1), as a user's folder holds them: each is 24 records of a
   6200-byte body, a site header at the start of every body as tools/make_sample.cpp writes it, and
   pseudo-random weather bytes seeded by the file's number, so no two files are alike. The framing:
   layout 1 the 4-byte little-endian length 6208 before and after each body; layout 2 the length
   6200; layout 3 a lead byte 0x4B, each body in pieces of 128 bytes between 0x81 and 0x81, its last
   piece between two bytes of its length, and 0x82 at the end; layout 4 a lead byte 0xFD and each
   body between E1 60 and 60 E9.
   Usage: weather_folder DIR LAST [FIRST]     (writes DIR/stFIRST.wth to DIR/stLAST.wth, numbers
   of five digits; FIRST is 1 when left out) */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { recordSize = 6200, records = 24, pieces = (recordSize + 127) / 128 };
enum { largest = 1 + records * (recordSize + 2 * pieces) + 1 };

static void put_word(unsigned char* body, int word, uint32_t value) {
  for (int i = 0; i < 4; ++i) body[4 * (word - 1) + i] = (unsigned char)(value >> (8 * i));
}

static unsigned char* put(unsigned char* at, const void* bytes, size_t size) {
  memcpy(at, bytes, size);
  return at + size;
}

static unsigned char* put_length(unsigned char* at, uint32_t length) {
  for (int i = 0; i < 4; ++i) *at++ = (unsigned char)(length >> (8 * i));
  return at;
}

/* One body framed in the layout, written at `at`; where the next begins. */
static unsigned char* frame(unsigned char* at, int layout, const unsigned char* body) {
  switch (layout) {
    case 1: return put_length(put(put_length(at, recordSize + 8), body, recordSize), recordSize + 8);
    case 2: return put_length(put(put_length(at, recordSize), body, recordSize), recordSize);
    case 4: return put(put(put(at, "\xE1\x60", 2), body, recordSize), "\x60\xE9", 2);
    default:
      for (size_t done = 0; done < recordSize; done += 128) {
        const size_t left = recordSize - done, piece = left > 128 ? 128 : left;
        const unsigned char mark = left > 128 ? 0x81 : (unsigned char)left;
        *at++ = mark;
        at = put(at, body + done, piece);
        *at++ = mark;
      }
      return at;
  }
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: weather_folder DIR LAST [FIRST]\n");
    return 2;
  }
  const long last = atol(argv[2]), first = argc == 4 ? atol(argv[3]) : 1;
  static unsigned char file[largest], body[recordSize];
  const float latitude = 44.12f, longitude = 123.22f;
  uint32_t lat, lon;
  memcpy(&lat, &latitude, 4);
  memcpy(&lon, &longitude, 4);
  for (long n = first; n <= last; ++n) {
    const int layout = (int)((n - 1) % 4) + 1;
    uint32_t state = 0x2545F491u ^ (uint32_t)(n * 2654435761u);  /* xorshift32, one seed per file */
    if (state == 0) state = 1;
    unsigned char* end = file;
    if (layout == 3) *end++ = 0x4B;
    if (layout == 4) *end++ = 0xFD;
    for (int r = 0; r < records; ++r) {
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
      end = frame(end, layout, body);
    }
    if (layout == 3) *end++ = 0x82;
    const size_t size = (size_t)(end - file);
    char path[4096];
    snprintf(path, sizeof path, "%s/st%05ld.wth", argv[1], n);
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || write(fd, file, size) != (ssize_t)size || close(fd) != 0) {
      perror(path);
      return 1;
    }
  }
  return 0;
}
