#include "window/launch.h"

int main(int argc, char* argv[])
{
    return window::run(argc, argv);
}
