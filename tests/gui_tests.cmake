add_library(velunka_windowfixture STATIC support/windowfixture.cpp support/windowfixture.h)
target_link_libraries(velunka_windowfixture PUBLIC velunka_gui velunka_testsupport Qt6::Test)

velunka_add_test(tst_window tst_window.cpp LIBS velunka_windowfixture)
