#include "window/app.h"

#include <QString>
#include <QtGlobal>

// What the program calls, once it has loaded this part of itself with the
// window's libraries, to open the window on the folder the command line
// names (UTF-8, empty for none). noDisplay is the line to print, in the
// user's language, when no display can be reached.
extern "C" Q_DECL_EXPORT int velunka_run_window(int* argc, char** argv, const char* folder, const char* noDisplay)
{
    return window::runWindow(*argc, argv, QString::fromUtf8(folder), noDisplay);
}
