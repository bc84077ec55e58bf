# The command-line help is written once, in data/command-line-help.txt, and becomes both the text of
# `pallimar --help` (a C++ string in a generated header) and the man page pallimar.1. The man page is
# made by these rules:
#   the first paragraph ("Usage: …" and its continuation lines)  -> SYNOPSIS
#   other paragraphs                                              -> DESCRIPTION
#   "Heading:" alone on a line                                    -> a section of that name
#   "  term   text" (two spaces, the term, two or more spaces)    -> a tagged paragraph
#   "  term" alone                                                -> a tagged paragraph whose text
#   a more deeply indented line                                      follows on such lines

function(_pallimar_roff_escape text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(pallimar_command_line_help source header manpage version)
  file(READ "${source}" help)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  file(WRITE "${header}.tmp" "// Generated from ${source}; edit that file.\n#pragma once\n"
             "inline constexpr const char* commandLineHelpText = R\"help(${help})help\";\n"
             "inline constexpr const char* programVersion = \"${version}\";\n")
  file(COPY_FILE "${header}.tmp" "${header}" ONLY_IF_DIFFERENT)

  # One list element per line, empty lines kept (";" would split a line, so it is stood in for).
  string(ASCII 30 sep)
  string(REPLACE ";" "${sep}" help "${help}")
  string(REGEX REPLACE "\n$" "" help "${help}")
  string(REPLACE "\n" ";" lines "${help}")

  string(CONCAT roff ".TH PALLIMAR 1 \"\" \"Pallimar ${version}\" \"User Commands\"\n.SH NAME\n"
         "pallimar \\- calendar wallpaper for every monitor, kept up to date from the tray\n.SH SYNOPSIS\n")
  set(part synopsis)
  set(blank FALSE)
  foreach(line IN LISTS lines)
    string(REPLACE "${sep}" ";" line "${line}")
    if(line STREQUAL "")
      if(part STREQUAL "synopsis")
        set(part description)
        string(APPEND roff ".SH DESCRIPTION\n")
      else()
        set(blank TRUE)
      endif()
    elseif(part STREQUAL "synopsis")
      string(REGEX REPLACE "^(Usage:)? +" "" line "${line}")
      _pallimar_roff_escape("${line}" line)
      string(APPEND roff "${line}\n.br\n")
    elseif(line MATCHES "^([A-Za-z ]+):$")
      string(TOUPPER "${CMAKE_MATCH_1}" heading)
      string(APPEND roff ".SH ${heading}\n")
      set(blank FALSE)
    elseif(line MATCHES "^  ([^ ].*[^ ]|[^ ])  +(.*)$")
      _pallimar_roff_escape("${CMAKE_MATCH_1}" term)
      _pallimar_roff_escape("${CMAKE_MATCH_2}" text)
      string(APPEND roff ".TP 14\n\\fB${term}\\fR\n${text}\n")
    elseif(line MATCHES "^  ([^ ].*)$")
      _pallimar_roff_escape("${CMAKE_MATCH_1}" term)
      string(APPEND roff ".TP 14\n\\fB${term}\\fR\n")
    elseif(line MATCHES "^   +(.*)$")
      _pallimar_roff_escape("${CMAKE_MATCH_1}" text)
      string(APPEND roff "${text}\n")
    else()
      _pallimar_roff_escape("${line}" text)
      if(blank)
        string(APPEND roff ".PP\n")
        set(blank FALSE)
      endif()
      string(APPEND roff "${text}\n")
    endif()
  endforeach()
  file(WRITE "${manpage}.tmp" "${roff}")
  file(COPY_FILE "${manpage}.tmp" "${manpage}" ONLY_IF_DIFFERENT)
endfunction()
