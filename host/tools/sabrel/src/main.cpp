/*
 * Runs the tool, with signal handling set up before files are created.
 */
#include "sabrel/cmdline.h"
#include "sabrel/textfile.h"

int main(int argc, char** argv) {
  sabrel::RemoveNewFilesOnSignals();
  return sabrel::RunSabrel(argc, argv, std::cout);
}
