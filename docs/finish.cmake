# After doxygen: fails the docs build when doxygen wrote any warning other
# than an undocumented record field (the count and the first warnings are
# printed; the fields without a description are counted), and keeps of the
# man pages' link pages only those of the headers' calls, globals, types and
# macros: the record fields' link pages would put names such as "count" or
# "index" into section 3. Run with -DOUT=<the docs output directory>.
set(LOG "${OUT}/doxygen-warnings.log")
if(NOT EXISTS "${LOG}")
  message(FATAL_ERROR "no doxygen warning log at ${LOG}")
endif()
file(STRINGS "${LOG}" lines REGEX "warning:|error:")
set(fields 0)
set(failures "")
foreach(line IN LISTS lines)
  if(line MATCHES "warning: Member .* \\(variable\\) of (struct|union) .* is not documented\\.$")
    math(EXPR fields "${fields} + 1")
  else()
    list(APPEND failures "${line}")
  endif()
endforeach()
list(LENGTH failures count)
if(count GREATER 0)
  list(SUBLIST failures 0 20 first)
  string(REPLACE ";" "\n" first "${first}")
  message(FATAL_ERROR "API reference: ${count} doxygen warnings (see ${LOG}):\n${first}")
endif()

file(GLOB pages "${OUT}/man/man3/*.3")
set(kept 0)
foreach(page IN LISTS pages)
  file(STRINGS "${page}" first LIMIT_COUNT 1)
  if(first MATCHES "^\\.so man3/(.*)\\.3$" AND NOT CMAKE_MATCH_1 MATCHES "\\.h$")
    file(REMOVE "${page}")
  else()
    math(EXPR kept "${kept} + 1")
  endif()
endforeach()
message(STATUS "API reference: 0 doxygen warnings (${fields} record fields without a description); "
               "${kept} man pages in ${OUT}/man/man3")
