include(GNUInstallDirs)

# The command line, the commands and the start that picks a command or the
# window. It runs on QtCore alone, so that a command run from a terminal does
# not load the window's libraries.
add_library(velunka_cli STATIC
  cli/commandline.cpp cli/commandline.h
  cli/commands.cpp cli/commands.h
  cli/launch.cpp cli/launch.h
  cli/htmlpage.cpp cli/htmlpage.h
)
target_link_libraries(velunka_cli PUBLIC velunka_core ${CMAKE_DL_LIBS})
# The page html writes: its markup, style and script, built in.
qt_add_resources(velunka_cli velunka_page PREFIX /html BASE ${PROJECT_SOURCE_DIR}/cli/html
                 FILES ${PROJECT_SOURCE_DIR}/cli/html/page.html ${PROJECT_SOURCE_DIR}/cli/html/page.css
                       ${PROJECT_SOURCE_DIR}/cli/html/page.js)
# Where the window's part is installed: the program's own folder of the
# machine's library folder (lib/x86_64-linux-gnu/velunka on Debian), and
# where that is seen from the program.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(VELUNKA_MODULE_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/velunka)
else()
  set(VELUNKA_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/velunka)
endif()
file(RELATIVE_PATH velunka_window_from_program ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${VELUNKA_MODULE_DIR}/velunka-window.so)
target_compile_definitions(velunka_cli PRIVATE VELUNKA_VERSION="${PROJECT_VERSION}"
                           VELUNKA_WINDOW_MODULE_FROM_PROGRAM="${velunka_window_from_program}")

# The window and its handlers, one for each part of the work.
add_library(velunka_gui STATIC
  window/app.cpp window/app.h
  window/browsehandler.cpp window/browsehandler.h
  window/canvas.cpp window/canvas.h
  window/cardedit.cpp window/cardedit.h
  window/cardview.cpp window/cardview.h
  window/dialogs.cpp window/dialogs.h
  window/edithandler.cpp window/edithandler.h
  window/editingbuttons.h
  window/fonts.cpp window/fonts.h
  window/layout.h
  window/mainwindow.cpp window/mainwindow.h
  window/messages.cpp window/messages.h
  window/namelist.cpp window/namelist.h
  window/namemodel.cpp window/namemodel.h
  window/picture.cpp window/picture.h
  window/searchhandler.cpp window/searchhandler.h
  window/startup.cpp
  window/windowparts.h
  resources/resources.qrc
)
target_link_libraries(velunka_gui PUBLIC velunka_core Qt6::Widgets)
target_compile_definitions(velunka_gui PRIVATE VELUNKA_VERSION="${PROJECT_VERSION}")

# The sample persons that fill a new per-user data folder. Built in, so that
# the program seeds the same sample from the build tree, run.sh and the
# installed package, with no installed copy to look for.
set(VELUNKA_ROW_FILES あ行.txt か.txt きこ.txt さし.txt すそ.txt たち.txt つの.txt は行.txt まよ.txt ら行.txt)
list(TRANSFORM VELUNKA_ROW_FILES PREPEND ${PROJECT_SOURCE_DIR}/data/sample/ OUTPUT_VARIABLE velunka_sample_files)
qt_add_resources(velunka_core velunka_sample PREFIX /sample BASE ${PROJECT_SOURCE_DIR}/data/sample
                 FILES ${velunka_sample_files})

# The window's part, loaded by the program when it opens the window. Its
# references to itself stay within it.
add_library(velunka_window MODULE window/windowmodule.cpp)
set_target_properties(velunka_window PROPERTIES PREFIX "" OUTPUT_NAME velunka-window)
target_link_libraries(velunka_window PRIVATE velunka_gui)
target_link_options(velunka_window PRIVATE -Wl,-Bsymbolic)
if(NOT VELUNKA_SANITIZE AND NOT VELUNKA_LIBFUZZER)
  target_link_options(velunka_window PRIVATE -Wl,--no-undefined)
endif()

add_executable(velunka main.cpp)
target_link_libraries(velunka PRIVATE velunka_cli)
add_dependencies(velunka velunka_window)
