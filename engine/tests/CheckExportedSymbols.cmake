# Fails unless the engine library's dynamic symbol table defines exactly GetProcessorFactory.
# Usage: cmake -DLIBRARY=<path> -DNM=<nm> -P CheckExportedSymbols.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}: ${errors}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(names "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* " "" name "${line}")
    list(APPEND names "${name}")
endforeach()
if(NOT names STREQUAL "GetProcessorFactory")
    message(FATAL_ERROR "The engine library must export only GetProcessorFactory, it exports: ${names}")
endif()
message(STATUS "Exported: ${names}")
