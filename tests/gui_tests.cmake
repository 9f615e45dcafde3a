add_library(velunka_windowfixture STATIC support/windowfixture.cpp support/windowfixture.h)
target_link_libraries(velunka_windowfixture PUBLIC velunka_gui velunka_testsupport Qt6::Test)

velunka_add_test(tst_window tst_window.cpp LIBS velunka_windowfixture)
velunka_add_test(tst_browse tst_browse.cpp LIBS velunka_windowfixture)
velunka_add_test(tst_edit tst_edit.cpp LIBS velunka_windowfixture)
velunka_add_test(tst_search tst_search.cpp LIBS velunka_windowfixture)
