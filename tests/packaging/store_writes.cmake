# A test of the build itself: every write of every table is an operation of the store. No
# source under src/ outside src/store holds SQL that writes (INSERT INTO, UPDATE ... SET,
# DELETE FROM, REPLACE INTO, CREATE TABLE/INDEX/VIEW/TRIGGER/TEMP..., ALTER TABLE, DROP
# TABLE/INDEX/...) in a string literal: "...", u"..."_s, R"(...)", adjacent literals taken as
# one. Comments and the program's own texts that only contain such words do not count: only the
# shape of a statement inside a literal does. Each finding is named by file and line.
#   cmake -DSOURCE_DIR=<source> -P store_writes.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT IS_DIRECTORY "${SOURCE_DIR}/src")
    message(FATAL_ERROR "No folder src under \"${SOURCE_DIR}\": nothing to check.")
endif()

# Characters that CMake's lists take as their own (; [ ] \) are put aside as control characters
# while a file is cut into its pieces, and put back in what is shown.
string(ASCII 1 SEMI)
string(ASCII 2 OPEN)
string(ASCII 3 CLOSE)
string(ASCII 4 BS)

# The pieces of a source, in order: a line's end, a comment, a string literal, a character
# literal, and anything else (code) up to the next of them. A character literal is one character
# (up to four bytes of UTF-8) or an escape; a digit separator (1'000) is taken away first.
set(char_body "[^'${BS}\n][^'${BS}\n]?[^'${BS}\n]?[^'${BS}\n]?")
set(piece "\n|//[^\n]*|/\\*([^*]|\\*+[^*/])*\\*+/|\"([^\"${BS}\n]|${BS}.)*\"|'(${BS}[^'\n]*|${char_body})'|[^\n/\"']+|[/'\"]")
# Between two literals that C++ joins: blanks, the suffix of the first (_s) and the prefix of the
# second (u8, u, U, L).
set(joining "^[ \t\n]*(_[A-Za-z0-9_]*)?[ \t\n]*(u8|u|U|L)?[ \t\n]*$")

# The statements that write, on the literal's text in upper case with its blanks made one space.
set(writes
    "INSERT( OR [A-Z]+)? INTO "
    "REPLACE INTO "
    "UPDATE ([^ ]+ )?SET "
    "DELETE FROM "
    "CREATE ((OR REPLACE|UNIQUE|TEMP|TEMPORARY|VIRTUAL|UNLOGGED|MATERIALIZED) )*(TABLE|INDEX|VIEW|TRIGGER|TEMP|TEMPORARY|SEQUENCE|SCHEMA|FUNCTION|TYPE|ROLE|USER|RULE|DATABASE) "
    "ALTER (TABLE|INDEX|VIEW|SEQUENCE|SCHEMA|TYPE|ROLE|USER|DATABASE) "
    "DROP (TABLE|INDEX|VIEW|TRIGGER|SEQUENCE|SCHEMA|FUNCTION|TYPE|ROLE|USER|OWNED|DATABASE) "
    "TRUNCATE (TABLE )?[\"A-Z_]")
list(JOIN writes "|" write)
# The one exception: the restore's administration of a server's databases (src/backup). It makes
# the restored database beside the one in use and swaps their names, on the server's maintenance
# database: no table of the program is written there, and no connection of the store can do it,
# for the store's connection is to the very database being replaced.
set(allowed_folder "^src/backup/")
set(allowed "^(CREATE|DROP|ALTER) DATABASE")

# Raw literals become ordinary ones first, a line of the literal for a line of the source, so
# that the pieces and the lines stay as they were.
function(plain_raw_literals text out)
    set(done "")
    while(TRUE)
        string(REGEX MATCH "(^|[^A-Za-z0-9_])(u8|u|U|L)?R\"[^ ()${BS}\t\n\"]*\\(" head "${text}")
        if(NOT head)
            break()
        endif()
        string(FIND "${text}" "${head}" at)
        string(REGEX REPLACE "^.*R\"([^(]*)\\($" "\\1" delimiter "${head}")
        string(LENGTH "${head}" head_length)
        math(EXPR body_at "${at} + ${head_length}")
        string(SUBSTRING "${text}" 0 ${body_at} before)
        string(SUBSTRING "${text}" ${body_at} -1 rest)
        string(FIND "${rest}" ")${delimiter}\"" end)
        if(end LESS 0) # no end: left as it is
            string(APPEND done "${before}")
            set(text "${rest}")
            continue()
        endif()
        string(SUBSTRING "${rest}" 0 ${end} body)
        string(LENGTH ")${delimiter}\"" end_length)
        math(EXPR after_at "${end} + ${end_length}")
        string(SUBSTRING "${rest}" ${after_at} -1 text)
        string(REGEX REPLACE "(u8|u|U|L)?R\"[^(]*\\($" "" before "${before}")
        string(REPLACE "${BS}" "${BS}${BS}" body "${body}")
        string(REPLACE "\"" "${BS}\"" body "${body}")
        string(REPLACE "\n" " \"\n\"" body "${body}")
        string(APPEND done "${before}\"${body}\"")
    endwhile()
    set(${out} "${done}${text}" PARENT_SCOPE)
endfunction()

function(shown text out)
    string(REPLACE "${SEMI}" ";" text "${text}")
    string(REPLACE "${OPEN}" "[" text "${text}")
    string(REPLACE "${CLOSE}" "]" text "${text}")
    string(REPLACE "${BS}" "\\" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(found 0)
set(report "")
set(literals 0)
file(GLOB_RECURSE sources "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.h")
list(SORT sources)
foreach(source IN LISTS sources)
    file(RELATIVE_PATH where "${SOURCE_DIR}" "${source}")
    if(where MATCHES "^src/store/")
        continue()
    endif()
    file(READ "${source}" text)
    string(REPLACE "\r" "" text "${text}")
    string(REPLACE ";" "${SEMI}" text "${text}")
    string(REPLACE "[" "${OPEN}" text "${text}")
    string(REPLACE "]" "${CLOSE}" text "${text}")
    string(REPLACE "\\" "${BS}" text "${text}")
    string(REGEX REPLACE "([0-9])'([0-9])" "\\1\\2" text "${text}")
    plain_raw_literals("${text}" text)
    string(REGEX MATCHALL "${piece}" pieces "${text}")

    # The literals of the file, those C++ joins taken as one, each with the line it starts on.
    # Only a comment can hold a line's end inside a piece.
    set(line 1)
    set(literal_line 0)
    set(statements "")
    foreach(p IN LISTS pieces)
        if(p STREQUAL "\n")
            math(EXPR line "${line} + 1")
            if(literal_line)
                string(APPEND between "\n")
            endif()
        elseif(p MATCHES "^\"")
            if(NOT literal_line)
                set(literal "")
                set(literal_line ${line})
            endif()
            string(REGEX REPLACE "^\"(.*)\"$" "\\1" body "${p}")
            string(APPEND literal "${body}")
            set(between "")
        elseif(p MATCHES "^/[*]")
            string(REGEX MATCHALL "\n" ends "${p}")
            list(LENGTH ends n)
            math(EXPR line "${line} + ${n}")
        elseif(literal_line AND NOT p MATCHES "^//")
            string(APPEND between "${p}")
            if(NOT between MATCHES "${joining}")
                list(APPEND statements "${literal_line}:${literal}")
                set(literal_line 0)
            endif()
        endif()
    endforeach()
    if(literal_line)
        list(APPEND statements "${literal_line}:${literal}")
    endif()

    foreach(s IN LISTS statements)
        math(EXPR literals "${literals} + 1")
        string(REGEX REPLACE "^([0-9]+):.*$" "\\1" at "${s}")
        string(REGEX REPLACE "^[0-9]+:" "" body "${s}")
        # Escapes inside the literal (\n, \t, \") read as the blanks and quotes they are.
        string(REPLACE "${BS}n" " " upper "${body}")
        string(REPLACE "${BS}t" " " upper "${upper}")
        string(REPLACE "${BS}\"" "\"" upper "${upper}")
        string(TOUPPER "${upper}" upper)
        string(REGEX REPLACE "[ \t\n]+" " " upper " ${upper} ")
        string(REGEX MATCHALL "[^A-Z_](${write})" hits "${upper}")
        foreach(hit IN LISTS hits)
            string(SUBSTRING "${hit}" 1 -1 hit)
            if(where MATCHES "${allowed_folder}" AND hit MATCHES "${allowed}")
                continue()
            endif()
            shown("${body}" text_shown)
            string(APPEND report "\n  ${where}:${at}: ${hit}... in \"${text_shown}\"")
            math(EXPR found "${found} + 1")
            break()
        endforeach()
    endforeach()
endforeach()

if(literals EQUAL 0)
    message(FATAL_ERROR "No string literal under ${SOURCE_DIR}/src: the check read nothing.")
endif()
if(found GREATER 0)
    message(FATAL_ERROR "SQL that writes a table outside src/store (${found}); every write is an "
                        "operation of the store:${report}")
endif()
message(STATUS "No SQL that writes outside src/store, in ${literals} string literals.")
