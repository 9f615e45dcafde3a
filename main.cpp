/*
 * Hands the command line to cli::run and returns its result as the process exit status.
 */
#include "cli/launch.h"

int main(int argc, char* argv[])
{
    return cli::run(argc, argv);
}
