/* The floor a conversion is measured against: a static program that only copies the file
   through 32256-byte reads and writes. Usage: floor INFILE OUTFILE */
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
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
