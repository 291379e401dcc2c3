// fdatdump: lists the records of a job log; see dump.h.
#include <cstdio>

#include "tools/fdatdump/dump.h"

int main(int argc, char** argv) {
  int status = fdatdump::Run(argc, argv, stdout, stderr);
  if (std::fflush(stdout) != 0 && status == 0) status = 1;
  return status;
}
