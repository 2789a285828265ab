# SPDX-License-Identifier: GPL-2.0-or-later
# Reads every #include of every layer's sources and fails on one that climbs
# out of the layers' folders (a ".." step, an absolute or a backslashed path),
# one the checks cannot read (a computed include), or one that names a folder
# of a higher layer.  The compiler finds a quoted include in the including
# file's own folder first, so "../ui/OptionsDialog.h" would compile in spite
# of the layers' include paths; this is what catches it.
#   SOURCE  the source tree, the layers' folders in it
#   LAYERS  the layers, lowest first
#   STAMP   a file written when every include passed (optional)
set(failures "")
set(index 0)
foreach(layer ${LAYERS})
    file(GLOB files RELATIVE ${SOURCE} ${SOURCE}/${layer}/*.cpp ${SOURCE}/${layer}/*.h)
    list(SORT files)
    foreach(file ${files})
        file(STRINGS ${SOURCE}/${file} lines REGEX "^[ \t]*#[ \t]*include")
        foreach(line ${lines})
            if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^\">]*)[\">]")
                string(APPEND failures "${file}: an include the layer check cannot read: ${line}\n")
                continue()
            endif()
            set(included "${CMAKE_MATCH_1}")
            if(included MATCHES "(^|/)\\.\\.(/|$)" OR included MATCHES "^/" OR included MATCHES "^[A-Za-z]:"
               OR included MATCHES "\\\\")
                string(APPEND failures "${file}: an include that climbs out of its folder: ${line}\n")
                continue()
            endif()
            string(REGEX MATCH "^[^/]+" folder "${included}")
            list(FIND LAYERS "${folder}" below)
            if(below GREATER index AND included MATCHES "/")
                string(APPEND failures "${file}: includes ${included} of the higher layer ${folder}\n")
            endif()
        endforeach()
    endforeach()
    math(EXPR index "${index} + 1")
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
if(STAMP)
    file(WRITE ${STAMP} "")
endif()
