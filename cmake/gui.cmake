# The window and its handlers, by what they do.
add_library(velunka_gui STATIC
  window/app.cpp window/app.h
  window/canvas.cpp window/canvas.h
  window/cardedit.cpp window/cardedit.h
  window/fonts.cpp window/fonts.h
  window/layout.h
  window/mainwindow.cpp window/mainwindow.h
  window/messages.cpp window/messages.h
  window/namelist.h
  window/picture.cpp window/picture.h
  window/settings.cpp window/settings.h
  window/startup.cpp
  browse/namemodel.cpp browse/namemodel.h
  browse/rowbuttons.cpp
  browse/nameselection.cpp
  edit/newentry.cpp
  edit/overwrite.cpp
  edit/deletion.cpp
  search/searchbutton.cpp
  search/resultselection.cpp
  resources/resources.qrc
)
target_link_libraries(velunka_gui PUBLIC velunka_core Qt6::Widgets)

add_executable(velunka main.cpp)
target_link_libraries(velunka PRIVATE velunka_gui)
