# valmoro_fetch_schema(<folder>)
#
# Fetches the Ministry of Finance's FA(3) schema set into <folder>, so that a
# checkout without a schema folder beside it still builds: the four files are
# downloaded from where the Ministry publishes them, each is checked against the
# SHA-256 digest pinned in fa3-schema.sha256 beside this file, and that list is
# written as the folder's CHECKSUM.sha256. The folder then holds the set as the
# build expects it in VALMORO_SCHEMA_DIR. A folder that already holds the pinned
# set (from an earlier configure) is kept without any download.
#
# The files are kept byte for byte as published: their import and include
# locations name the remote folders, which valmoro maps onto the neighbouring
# texts when it compiles the set, so nothing needs rewriting (and a copy with
# rewritten locations would not match the pins).
#
# The environment variable VALMORO_SCHEMA_SITE replaces http://crd.gov.pl, for a
# mirror of the Ministry's folders (or a local copy in tests).
#
# Also runs on its own: cmake -DDEST=<folder> -P cmake/Fa3Schema.cmake
#
# valmoro_compare_schema_with_pins(<folder>) (below) warns when a schema folder
# the build was given differs from the pinned digests.

set(_VALMORO_FA3_PINS "${CMAKE_CURRENT_LIST_DIR}/fa3-schema.sha256")

# Where a file of the set lies below the Ministry's site: the main schema in the
# folder of the structure, the type schemas in the shared DefinicjeTypy folder
# its import names.
function(_valmoro_fa3_location name out)
  if(name STREQUAL "schemat.xsd")
    set(${out} "wzor/2025/06/25/13775/${name}" PARENT_SCOPE)
  else()
    set(${out} "xml/schematy/dziedzinowe/mf/2022/01/05/eD/DefinicjeTypy/${name}" PARENT_SCOPE)
  endif()
endfunction()

# TRUE in <out> when <folder> holds every pinned file with its digest and the
# pinned list as its CHECKSUM.sha256.
function(_valmoro_fa3_holds_pinned_set folder names digests out)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT EXISTS "${folder}/CHECKSUM.sha256")
    return()
  endif()
  file(READ "${folder}/CHECKSUM.sha256" list)
  file(READ "${_VALMORO_FA3_PINS}" pinned)
  if(NOT list STREQUAL pinned)
    return()
  endif()
  foreach(name digest IN ZIP_LISTS names digests)
    if(NOT EXISTS "${folder}/${name}")
      return()
    endif()
    file(SHA256 "${folder}/${name}" found)
    if(NOT found STREQUAL digest)
      return()
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

# The pinned file names and their digests, in the list's order.
function(_valmoro_fa3_read_pins names_out digests_out)
  file(STRINGS "${_VALMORO_FA3_PINS}" pins)
  set(names "")
  set(digests "")
  foreach(line IN LISTS pins)
    if(NOT line MATCHES "^([0-9a-f]+)  ([A-Za-z0-9_.-]+)$")
      message(FATAL_ERROR "${_VALMORO_FA3_PINS}: not a \"<sha256>  <file name>\" line: ${line}")
    endif()
    list(APPEND digests "${CMAKE_MATCH_1}")
    list(APPEND names "${CMAKE_MATCH_2}")
  endforeach()
  set(${names_out} "${names}" PARENT_SCOPE)
  set(${digests_out} "${digests}" PARENT_SCOPE)
endfunction()

# valmoro_compare_schema_with_pins(<folder>)
#
# Warns, naming each file, when a schema folder given to the build holds files
# other than the published ones. Not an error: a build may knowingly embed
# another set (a newer one under test, say). But valmoro names whatever it
# embeds by the official ruleset's identifier, so a changed schemat.xsd must
# not get there unnoticed.
function(valmoro_compare_schema_with_pins folder)
  _valmoro_fa3_read_pins(names digests)
  set(differing "")
  foreach(name digest IN ZIP_LISTS names digests)
    if(NOT EXISTS "${folder}/${name}")
      continue()  # a missing file stops the build elsewhere, with its own message
    endif()
    file(SHA256 "${folder}/${name}" found)
    if(NOT found STREQUAL digest)
      string(APPEND differing "  ${name}: expected SHA-256 ${digest}, found ${found}\n")
    endif()
  endforeach()
  if(differing)
    message(WARNING
      "The FA(3) schema folder ${folder} differs from the Ministry's published set:\n"
      "${differing}"
      "valmoro embeds these files all the same, under the official ruleset's name (FA3_XSD_2026-01-25_v1.0.0). "
      "If that is not intended, point VALMORO_SCHEMA_DIR at the published set. "
      "The published digests are pinned in ${_VALMORO_FA3_PINS}.")
  endif()
endfunction()

function(valmoro_fetch_schema dest)
  get_filename_component(dest "${dest}" ABSOLUTE)
  _valmoro_fa3_read_pins(names digests)

  _valmoro_fa3_holds_pinned_set("${dest}" "${names}" "${digests}" kept)
  if(kept)
    message(STATUS "FA(3) schema set: ${dest} (downloaded earlier, digests verified)")
    return()
  endif()

  set(site "$ENV{VALMORO_SCHEMA_SITE}")
  if(site STREQUAL "")
    set(site "http://crd.gov.pl")
  endif()
  string(REGEX REPLACE "/+$" "" site "${site}")

  # Downloaded beside the folder and renamed into place once every file is
  # verified, so a failed or interrupted download never looks like a set.
  string(RANDOM LENGTH 8 tag)
  set(part "${dest}.part-${tag}")
  file(REMOVE_RECURSE "${part}")
  file(MAKE_DIRECTORY "${part}")
  foreach(name digest IN ZIP_LISTS names digests)
    _valmoro_fa3_location("${name}" location)
    set(url "${site}/${location}")
    message(STATUS "Downloading ${url}")
    file(DOWNLOAD "${url}" "${part}/${name}" STATUS status LOG log TIMEOUT 120 INACTIVITY_TIMEOUT 30 TLS_VERIFY ON)
    list(GET status 0 code)
    list(GET status 1 reason)
    string(REGEX REPLACE "^\"(.*)\"$" "\\1" reason "${reason}")
    # An HTTP error says no more than that; the server's status code is in the log.
    if(log MATCHES "The requested URL returned error: [0-9]+")
      set(reason "${CMAKE_MATCH_0}")
    endif()
    if(NOT code EQUAL 0)
      file(REMOVE_RECURSE "${part}")
      message(FATAL_ERROR
        "Could not download the FA(3) schema file ${name} from ${url}: ${reason}\n"
        "valmoro embeds the Ministry of Finance's FA(3) schema set when it is built. Without access to "
        "${site}, download through a mirror of the Ministry's folders: set the environment variable "
        "VALMORO_SCHEMA_SITE to its address (it takes the place of http://crd.gov.pl; the files are "
        "looked for at the same paths below it), e.g. VALMORO_SCHEMA_SITE=https://mirror.example make run. "
        "Or put schemat.xsd, StrukturyDanych_v10-0E.xsd, ElementarneTypyDanych_v10-0E.xsd and "
        "KodyKrajow_v10-0E.xsd in one folder, write its list with 'make schema-checksum SCHEMA_DIR=<folder>' "
        "and configure with -DVALMORO_SCHEMA_DIR=<folder> (with make: CMAKE_ARGS=-DVALMORO_SCHEMA_DIR=<folder>).")
    endif()
    file(SHA256 "${part}/${name}" found)
    if(NOT found STREQUAL digest)
      file(REMOVE_RECURSE "${part}")
      message(FATAL_ERROR
        "The FA(3) schema file ${name} downloaded from ${url} is not the pinned one:\n"
        "  expected SHA-256 ${digest}\n"
        "  found    SHA-256 ${found}\n"
        "Nothing was kept. The digests are pinned in ${_VALMORO_FA3_PINS}.")
    endif()
  endforeach()
  file(COPY_FILE "${_VALMORO_FA3_PINS}" "${part}/CHECKSUM.sha256")
  file(REMOVE_RECURSE "${dest}")
  file(RENAME "${part}" "${dest}")
  message(STATUS "FA(3) schema set: ${dest} (downloaded, digests verified)")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEST)
    message(FATAL_ERROR "usage: cmake -DDEST=<folder> -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  valmoro_fetch_schema("${DEST}")
endif()
