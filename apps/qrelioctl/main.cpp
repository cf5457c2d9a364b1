/*
 * Hands the arguments to Qrelioctl::Main and returns its result as the exit status.
 */
#include "CommandTable.h"

int main(int argc, char** argv) {
  return Qrelioctl::Main(argc, argv);
}
