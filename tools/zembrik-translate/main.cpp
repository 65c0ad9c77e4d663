// zembrik-translate: starts the engine on an engine directory and translates
// English lines.  Until the engine's start-up lands it reports the engine
// directory it would use.
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    const char *dir = ZK_ENGINE_DIR_DEFAULT;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--engine-dir") == 0)
            dir = argv[i + 1];
    std::printf("engine directory: %s\n", dir);
    std::printf("engine start-up: not available in this build\n");
    return 2;
}
