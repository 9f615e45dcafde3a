#include "window/app.h"
#include "window/launch.h"

int main(int argc, char* argv[])
{
    QString folder;
    if (const std::optional<int> exitCode = window::runCommand(argc, argv, &folder))
        return *exitCode;
    return window::runWindow(argc, argv, folder);
}
