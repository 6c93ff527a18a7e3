# The check of store_writes.cmake itself, on the small tree beside it (store_writes/src): it
# names every write in every shape a literal can have, by file and line, and nothing else: not
# a comment, not a text of the program, not the store's own writes, not the restore's
# administration of a server's databases.
#   cmake -DCHECK=<store_writes.cmake> -DTREE=<store_writes> -P store_writes_check.cmake
execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${TREE} -P "${CHECK}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
    message(FATAL_ERROR "The check passed a tree full of writes:\n${out}")
endif()
string(REGEX MATCHALL "\n    src/[^:\n]+:[0-9]+:" named "${out}")
set(found "")
foreach(n IN LISTS named)
    string(REGEX REPLACE "^\n    (.*):$" "\\1" n "${n}")
    list(APPEND found "${n}")
endforeach()
set(expected
    src/backup/restore.cpp:11        # DROP TABLE: in the restore too, a table is the store's
    src/reports/writes.cpp:11        # u"..."_s
    src/reports/writes.cpp:12        # two literals joined, across lines
    src/reports/writes.cpp:14        # R"(...)" across lines
    src/reports/writes.cpp:16        # R"sql(...)sql" holding )"
    src/reports/writes.cpp:17        # after a character literal '"', in lower case
    src/reports/writes.cpp:18        # after a digit separator
    src/reports/writes.cpp:19        # after a literal ending in an escaped backslash
    src/reports/writes.cpp:20        # after an escaped quote and a semicolon
    src/reports/writes.cpp:21        # after a literal holding //
    src/reports/writes.cpp:22        # CREATE UNIQUE INDEX
    src/reports/writes.cpp:23)       # CREATE DATABASE outside the restore
if(NOT found STREQUAL expected)
    list(JOIN expected "\n  " e)
    list(JOIN found "\n  " f)
    message(FATAL_ERROR "The check named:\n  ${f}\ninstead of:\n  ${e}\n\nIts output:\n${out}")
endif()
list(LENGTH found n)
message(STATUS "The check named the ${n} writes of the sample tree and nothing else.")
