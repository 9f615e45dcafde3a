add_library(velunka_windowfixture STATIC support/windowfixture.cpp support/windowfixture.h)
target_link_libraries(velunka_windowfixture PUBLIC velunka_gui velunka_testsupport Qt6::Test)

velunka_add_test(tst_window tst_window.cpp LIBS velunka_windowfixture)
target_compile_definitions(tst_window PRIVATE SAMPLE_DIR="${PROJECT_SOURCE_DIR}/data/sample")
velunka_add_test(tst_browse tst_browse.cpp LIBS velunka_windowfixture)
velunka_add_test(tst_edit tst_edit.cpp LIBS velunka_windowfixture)
velunka_add_test(tst_search tst_search.cpp LIBS velunka_windowfixture)

# The sample's cards and the notice fit their boxes at larger scale factors too.
foreach(scale 1.5 2)
  add_test(NAME tst_window_fit_at_${scale} COMMAND tst_window sampleCardsFitTheirBoxes noticeBox)
  set_tests_properties(tst_window_fit_at_${scale} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;QT_SCALE_FACTOR=${scale}" TIMEOUT 600)
endforeach()

velunka_add_test(tst_lists tst_lists.cpp LIBS velunka_gui)
