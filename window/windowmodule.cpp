#include "window/app.h"

#include <QtGlobal>

// What the program calls, once it has loaded this part of itself with the
// window's libraries, to open the window.
extern "C" Q_DECL_EXPORT int velunka_run_window(int* argc, char** argv)
{
    return window::runWindow(*argc, argv);
}
