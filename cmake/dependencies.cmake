# Debian's packages for all of these are listed in scripts/packages.txt.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets PrintSupport Test)
find_package(SQLite3 3.39 REQUIRED)
find_package(PostgreSQL REQUIRED)
find_package(GTest REQUIRED)
find_library(DECIMAL_LIBRARY bidgcc000 REQUIRED)
find_library(XLSXWRITER_LIBRARY xlsxwriter REQUIRED)

# The first python3 on the PATH is often a private one, which does not see the system's modules.
function(has_xlrd result interpreter)
    execute_process(COMMAND ${interpreter} -I -c "import xlrd" RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
    if(failed)
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()
find_program(PYTHON_WITH_XLRD python3 HINTS /usr/bin VALIDATOR has_xlrd REQUIRED)
