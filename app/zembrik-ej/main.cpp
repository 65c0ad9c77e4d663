// zembrik-ej: the translation server.  Arguments: --headless to run
// without windows, then "/MODE=SERVER" or a file to open after start-up.
#include "app/shell.h"

int main(int argc, char **argv)
{
    return shell_main(argc, argv);
}
