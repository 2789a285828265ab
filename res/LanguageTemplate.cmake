# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the translators' language template from the built-in text table:
#   cmake -DTEXT_TABLE=res/TextTable.inc -DVERSION=1.2.3.4 -DOUTPUT=Quillvane-template.plng -P res/LanguageTemplate.cmake
# Values are quoted so that leading and trailing blanks survive the INI reader.
file(STRINGS "${TEXT_TABLE}" lines REGEX "^QV_TEXT\\(")
set(content
"; Quillvane language file template.
;
; To translate Quillvane, copy this file into the Languages subfolder of the
; KeePass program directory, where KeePass 1.35 and later keep their own
; language files, or into the program directory itself, and name it after the
; language KeePass uses, followed by _Quillvane.plng, for example
; Languages\\German_Quillvane.plng.  The Languages subfolder is looked at
; first, then the program directory.  If no file of the full name exists in
; either, the name is shortened at its last '_' or '-': for the language
; Deutsch_Schweiz the file Deutsch_Quillvane.plng is used, for pt-BR the file
; pt_Quillvane.plng, again from Languages first.
;
; Save the file in the system's ANSI code page (for German, Windows-1252) or
; as UTF-16 (little-endian) with a byte-order mark.  UTF-8 without a
; byte-order mark shows every character beyond ASCII wrongly.
;
; Each line below replaces one built-in text.  Write a line break as \\n.
; A value holds at most 200 characters; a missing or empty value keeps the
; English text.  Where the English text holds %s or %d, keep it exactly once
; and write any other percent sign as %%; otherwise the English text is used.

[Quillvane]
")
foreach(line IN LISTS lines)
    if(line MATCHES "^QV_TEXT\\(([0-9]+), \"([^\"]*)\", \"(.*)\"\\)$")
        if(NOT CMAKE_MATCH_2 STREQUAL "")
            string(REPLACE "\" QV_VERSION_TEXT \"" "${VERSION}" text "${CMAKE_MATCH_3}")
            string(APPEND content "${CMAKE_MATCH_2}=\"${text}\"\n")
        endif()
    else()
        message(FATAL_ERROR "Unreadable text table line: ${line}")
    endif()
endforeach()
file(WRITE "${OUTPUT}" "${content}")
