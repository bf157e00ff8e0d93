#pragma once
// The desktop host: parses the host's own options, brings up the engine layer (window or
// headless surface) and drives frames until the game ends or --frames is reached.

namespace host {

int runHost(int argc, char** argv);

}  // namespace host
