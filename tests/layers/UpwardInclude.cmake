# Compiles, for every layer, one file that includes a header of each layer with
# that layer's include path: those at or below it must compile, those above
# must fail because the header is not found (not for any other reason).
#   COMPILER  the C++ compiler
#   LAYERS    the layers, lowest first
#   HEADERS   one header of each layer, in the same order
#   CHECKS    <layer>=<include folders joined by |>, one a layer
#   WORK      a folder for the probe files
set(failures "")
foreach(check ${CHECKS})
    string(REGEX MATCH "^[^=]+" layer "${check}")
    string(REGEX REPLACE "^[^=]+=" "" folders "${check}")
    string(REPLACE "|" ";" folders "${folders}")
    set(flags "")
    foreach(folder ${folders})
        list(APPEND flags -I${folder})
    endforeach()
    list(FIND LAYERS ${layer} own)
    set(index 0)
    foreach(header ${HEADERS})
        set(probe ${WORK}/${layer}_includes_${index}.cpp)
        file(WRITE ${probe} "#include \"${header}\"\n")
        execute_process(COMMAND ${COMPILER} -std=c++17 -fsyntax-only -DWIN32_LEAN_AND_MEAN -DNOMINMAX ${flags} ${probe}
            RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
        if(index LESS_EQUAL own AND NOT result EQUAL 0)
            string(APPEND failures "${layer} cannot include its own or a lower layer's ${header}:\n${errors}\n")
        elseif(index GREATER own)
            if(result EQUAL 0)
                string(APPEND failures "${layer} can include ${header}, a higher layer's header\n")
            elseif(NOT errors MATCHES "${header}: No such file or directory")
                string(APPEND failures "${layer} including ${header} failed for another reason:\n${errors}\n")
            endif()
        endif()
        math(EXPR index "${index} + 1")
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
