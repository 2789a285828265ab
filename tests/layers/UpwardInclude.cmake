# SPDX-License-Identifier: GPL-2.0-or-later
# Compiles, for every layer, one file that includes a header of each layer with
# that layer's include path: those at or below it must compile, those above
# must fail because the header is not found (not for any other reason).  Every
# header of a layer must also compile alone with its own layer's path, so a
# header that reaches up fails here even if no file of its layer includes it.
#   COMPILER  the C++ compiler
#   SOURCE    the source tree, the layers' folders in it
#   LAYERS    the layers, lowest first
#   CHECKS    <layer>=<include folders joined by |>, one a layer
#   WORK      a folder for the probe files
set(failures "")
# The first header of each layer by name stands for the layer.
set(HEADERS "")
foreach(layer ${LAYERS})
    file(GLOB headers RELATIVE ${SOURCE} ${SOURCE}/${layer}/*.h)
    list(SORT headers)
    list(GET headers 0 header)
    list(APPEND HEADERS ${header})
endforeach()
function(compile_probe name header)
    set(probe ${WORK}/${name}.cpp)
    file(WRITE ${probe} "#include \"${header}\"\n")
    execute_process(COMMAND ${COMPILER} -std=c++17 -fsyntax-only -DWIN32_LEAN_AND_MEAN -DNOMINMAX ${flags} ${probe}
        RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
    set(result ${result} PARENT_SCOPE)
    set(errors "${errors}" PARENT_SCOPE)
endfunction()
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
        compile_probe(${layer}_includes_${index} ${header})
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
    file(GLOB own_headers RELATIVE ${SOURCE} ${SOURCE}/${layer}/*.h)
    foreach(header ${own_headers})
        string(MAKE_C_IDENTIFIER ${header} name)
        compile_probe(${name} ${header})
        if(NOT result EQUAL 0)
            string(APPEND failures "${header} does not compile with its layer's include path:\n${errors}\n")
        endif()
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
