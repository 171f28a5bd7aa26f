# Resources made from other files when CMake configures (again whenever one of them changes):
#  - the manual: README.md's user sections, between its "manual" markers;
#  - the application icon at the sizes of the hicolor theme, drawn from dist/quillmate.svg;
#  - the tool bars' fallback icons, copied from the public-domain Tango icon theme (Debian tango-icon-theme).
# Everything lands in ${QM_GENERATED_DIR}, which the program's second resource file is built from.
set(QM_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(QM_ICON_SIZES 16 22 24 32 48 64 128 256)

# Writes `content` to `file` only when it differs, so an unchanged file causes no rebuild.
function(qm_write_if_changed file content)
  file(WRITE ${file}.tmp "${content}")
  configure_file(${file}.tmp ${file} COPYONLY)
  file(REMOVE ${file}.tmp)
endfunction()

set(readme ${CMAKE_SOURCE_DIR}/README.md)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${readme} ${CMAKE_SOURCE_DIR}/dist/quillmate.svg)
file(READ ${readme} readme_text)
string(FIND "${readme_text}" "<!-- manual -->" manual_begin)
string(FIND "${readme_text}" "<!-- /manual -->" manual_end)
if(manual_begin LESS 0 OR manual_end LESS manual_begin)
  message(FATAL_ERROR "README.md lacks the <!-- manual --> ... <!-- /manual --> markers around its user sections")
endif()
math(EXPR manual_begin "${manual_begin} + 15")
math(EXPR manual_length "${manual_end} - ${manual_begin}")
string(SUBSTRING "${readme_text}" ${manual_begin} ${manual_length} manual_text)
qm_write_if_changed(${QM_GENERATED_DIR}/manual/manual.md "# Quillmate manual\n${manual_text}")

find_program(QM_RSVG_CONVERT rsvg-convert REQUIRED)
set(QM_APP_ICON_FILES)
foreach(size ${QM_ICON_SIZES})
  set(png ${QM_GENERATED_DIR}/appicon/${size}x${size}/quillmate.png)
  if(${CMAKE_SOURCE_DIR}/dist/quillmate.svg IS_NEWER_THAN ${png})
    file(MAKE_DIRECTORY ${QM_GENERATED_DIR}/appicon/${size}x${size})
    execute_process(COMMAND ${QM_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${CMAKE_SOURCE_DIR}/dist/quillmate.svg
                    RESULT_VARIABLE rsvg_failed)
    if(rsvg_failed)
      message(FATAL_ERROR "rsvg-convert could not draw the ${size} px application icon")
    endif()
  endif()
  list(APPEND QM_APP_ICON_FILES ${png})
endforeach()

# The pictures the tool bars fall back on, read from the table of command icons itself: its third column, or
# the theme name where that is nullptr.
set(QM_TANGO_DIR /usr/share/icons/Tango)
set(icon_table ${CMAKE_SOURCE_DIR}/src/app/commandicons.cpp)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${icon_table})
file(STRINGS ${icon_table} icon_rows REGEX "^ *\\{\"ac[A-Za-z0-9]*\", \"")
set(QM_FALLBACK_ICONS)
foreach(row ${icon_rows})
  if(row MATCHES "\\{\"[^\"]+\", \"([^\"]+)\", \"([^\"]+)\"\\}")
    list(APPEND QM_FALLBACK_ICONS ${CMAKE_MATCH_2})
  elseif(row MATCHES "\\{\"[^\"]+\", \"([^\"]+)\", nullptr\\}")
    list(APPEND QM_FALLBACK_ICONS ${CMAKE_MATCH_1})
  endif()
endforeach()
list(REMOVE_DUPLICATES QM_FALLBACK_ICONS)
list(LENGTH QM_FALLBACK_ICONS icon_count)
if(icon_count LESS 10)
  message(FATAL_ERROR "Could not read the command icons from ${icon_table}")
endif()
# The About box names the version of the icons it copied.
set(tango_version_format "\${source:Upstream-Version}")
set(QM_TANGO_VERSION "")
find_program(QM_DPKG_QUERY dpkg-query)
if(QM_DPKG_QUERY)
  execute_process(COMMAND ${QM_DPKG_QUERY} -W -f=${tango_version_format} tango-icon-theme
                  OUTPUT_VARIABLE QM_TANGO_VERSION ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
set(QM_FALLBACK_ICON_FILES)
foreach(size 16x16 22x22 32x32)
  foreach(name ${QM_FALLBACK_ICONS})
    file(GLOB found ${QM_TANGO_DIR}/${size}/*/${name}.png)
    if(NOT found)
      message(FATAL_ERROR "The Tango icon theme (Debian tango-icon-theme) has no ${size} ${name}.png")
    endif()
    list(GET found 0 source)
    configure_file(${source} ${QM_GENERATED_DIR}/icons/${size}/${name}.png COPYONLY)
    list(APPEND QM_FALLBACK_ICON_FILES ${QM_GENERATED_DIR}/icons/${size}/${name}.png)
  endforeach()
endforeach()
