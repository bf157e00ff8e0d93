// noteblitz: the desktop host of the game.
#include "desktop/Host.h"

int main(int argc, char** argv) { return host::runHost(argc, argv); }
