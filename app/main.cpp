/*
 * Passes the command line unchanged to RunDorvane, whose result becomes the process's exit code.
 */
#include "Startup.h"

int main(int argc, char** argv)
{
    return RunDorvane(argc, argv);
}
