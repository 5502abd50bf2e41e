# The workbooks are read back with openpyxl (Debian's python3-openpyxl): take the first
# python3 that has it.
find_package(Python3 COMPONENTS Interpreter)
set(XLSX_PYTHON "")
foreach(candidate /usr/bin/python3 ${Python3_EXECUTABLE})
    execute_process(COMMAND ${candidate} -c "import openpyxl"
        RESULT_VARIABLE has_openpyxl OUTPUT_QUIET ERROR_QUIET)
    if(has_openpyxl EQUAL 0)
        set(XLSX_PYTHON ${candidate})
        break()
    endif()
endforeach()
if(NOT XLSX_PYTHON)
    message(WARNING "no python3 with openpyxl; the workbook tests will fail")
    set(XLSX_PYTHON python3)
endif()
set(DUMP_XLSX_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/dump_xlsx.py)
