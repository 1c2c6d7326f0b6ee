/* The floors kelbar and kelbar-batch are measured against.
   floor INFILE OUTFILE: a static program that only copies the file through 32256-byte reads and
   writes (bench/run).
   floor --folder IN OUT JOBS: every file of the folder IN, on JOBS threads, read whole, written
   under a temporary name in the folder OUT, read back and compared, and renamed to its own name
   without replacing any (bench/batch): what a safe copy of the folder costs at least. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char** names;
static size_t count;
static atomic_size_t next;
static int in_dir, out_dir;
static atomic_int failed;

/* The whole file at the descriptor into buf (room for size + 1 bytes); how many bytes, or -1. */
static ssize_t read_whole(int fd, char* buf, size_t room) {
  size_t have = 0;
  for (;;) {
    const ssize_t n = read(fd, buf + have, room - have);
    if (n < 0) return -1;
    if (n == 0) return (ssize_t)have;
    have += (size_t)n;
    if (have == room) return -1;
  }
}

static void* job(void* unused) {
  (void)unused;
  size_t room = 0;
  char *bytes = NULL, *back = NULL;
  for (size_t i; (i = atomic_fetch_add(&next, 1)) < count;) {
    const int in = openat(in_dir, names[i], O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0) goto fail;
    if ((size_t)st.st_size + 1 > room) {
      room = (size_t)st.st_size + 1;
      bytes = realloc(bytes, room);
      back = realloc(back, room);
    }
    const ssize_t size = read_whole(in, bytes, room);
    close(in);
    char temporary[64];
    snprintf(temporary, sizeof temporary, ".floor-%zu.tmp", i);
    const int out = openat(out_dir, temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (size < 0 || out < 0 || write(out, bytes, (size_t)size) != size || close(out) != 0) goto fail;
    const int again = openat(out_dir, temporary, O_RDONLY | O_CLOEXEC);
    if (again < 0 || read_whole(again, back, room) != size || memcmp(bytes, back, (size_t)size) != 0) goto fail;
    close(again);
    if (renameat2(out_dir, temporary, out_dir, names[i], RENAME_NOREPLACE) != 0) goto fail;
    continue;
  fail:
    perror(names[i]);
    atomic_store(&failed, 1);
  }
  free(bytes);
  free(back);
  return NULL;
}

static int folder(const char* from, const char* to, int jobs) {
  DIR* dir = opendir(from);
  if (dir == NULL || mkdir(to, 0777) != 0) return 1;
  for (struct dirent* e; (e = readdir(dir)) != NULL;) {
    if (e->d_name[0] == '.') continue;
    names = realloc(names, (count + 1) * sizeof *names);
    names[count++] = strdup(e->d_name);
  }
  in_dir = dirfd(dir);
  out_dir = open(to, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (out_dir < 0) return 1;
  pthread_t threads[256];
  if (jobs < 1) jobs = 1;
  if (jobs > 256) jobs = 256;
  for (int k = 0; k < jobs; ++k) pthread_create(&threads[k], NULL, job, NULL);
  for (int k = 0; k < jobs; ++k) pthread_join(threads[k], NULL);
  return atomic_load(&failed);
}

int main(int argc, char** argv) {
  if (argc == 5 && strcmp(argv[1], "--folder") == 0) return folder(argv[2], argv[3], atoi(argv[4]));
  static char buffer[32256];
  if (argc != 3) return 2;
  int in = open(argv[1], O_RDONLY);
  int out = open(argv[2], O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (in < 0 || out < 0) return 1;
  ssize_t n;
  while ((n = read(in, buffer, sizeof buffer)) > 0)
    if (write(out, buffer, (size_t)n) != n) return 1;
  return close(out) != 0 || n < 0;
}
