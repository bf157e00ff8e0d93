#include "desktop/Host.h"

#include <cstdio>

namespace host {

int runHost(int argc, char** argv) {
    std::fprintf(stderr, "noteblitz: the host loop is not built yet\n");
    return 1;
}

}  // namespace host
