# vardek_add_test(NAME SOURCES ... [LIBS ...])
# One GoogleTest executable, run whole as one ctest test: a test process costs a start-up, Qt
# and a network, far more than a test case, so the cases share one. The brief output names every
# failing case (ctest --output-on-failure shows it).
function(vardek_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} testsupport GTest::gtest Qt6::Test)
    add_dependencies(${name} runtime_files)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    # Each case has its own watchdog; the whole executable gets a generous limit besides.
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 1200)
endfunction()

# vardek_add_bench(NAME SOURCES ... [LIBS ...])
function(vardek_add_bench name)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    # The bench support runs every benchmark under a QApplication, also those of widget-free
    # libraries.
    target_link_libraries(${name} PRIVATE ${B_LIBS} Qt6::Widgets benchmark::benchmark)
    add_dependencies(${name} runtime_files)
endfunction()
