# tessivo_add_test(<name> LABEL <label> SOURCES <files...> LIBS <targets...>)
# Registers a QtTest executable with CTest: offscreen platform, en_US locale, UTC.
set(TESSIVO_TEST_ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;LANG=en_US.UTF-8;LC_ALL=en_US.UTF-8;TZ=UTC;QT_LOGGING_RULES=qt.qpa.*=false")
if(TESSIVO_SANITIZE)
    list(APPEND TESSIVO_TEST_ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp")
endif()

function(tessivo_add_test name)
    cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tessivo_options tessivo_test_user_folders Qt6::Test ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        LABELS "${ARG_LABEL}"
        TIMEOUT 300
        ENVIRONMENT "${TESSIVO_TEST_ENVIRONMENT}")
endfunction()

# tessivo_add_views_test(<name> SOURCES <files...> [LIBS <targets...>])
# A widget test with the label "views", linked with tessivo_views and the widget test support; its
# main is TESSIVO_VIEWS_TEST_MAIN (tests/views/support/ViewsTestMain.h): offscreen, fixed font, en_US.
function(tessivo_add_views_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    tessivo_add_test(${name} LABEL views SOURCES ${ARG_SOURCES}
        LIBS tessivo_views_test_support tessivo_views Qt6::Widgets ${ARG_LIBS})
endfunction()
