#include "shell/WinMain.h"

// Hands the command line to WinMain and returns its exit code.
int main(int argc, char **argv) {
    return WinMain(argc, argv);
}
