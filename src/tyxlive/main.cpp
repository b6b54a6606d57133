// tyxlive: a live two-channel analyser on the active back end; frames as
// JSON lines or a summary line on the terminal.
#include "tyxlive/run.h"

int main(int argc, char** argv) { return tyxlive_main(argc, argv, nullptr); }
