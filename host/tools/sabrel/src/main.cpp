#include "sabrel/cmdline.h"

int main(int argc, char** argv) { return sabrel::RunSabrel(argc, argv, std::cout); }
