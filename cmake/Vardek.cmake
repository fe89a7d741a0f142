# vardek_add_test(NAME SOURCES ... [LIBS ...])
# One GoogleTest executable; its cases are registered one by one with ctest.
function(vardek_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} testsupport GTest::gtest Qt6::Test)
    add_dependencies(${name} runtime_files)
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# vardek_add_bench(NAME SOURCES ... [LIBS ...])
function(vardek_add_bench name)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
    add_dependencies(${name} runtime_files)
endfunction()
