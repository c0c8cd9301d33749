# Installs the sample configuration with line 13 naming the installed word
# lists.  Run when installing, so that the prefix is the one given then
# (`cmake --install build --prefix X`, or the configured one); DESTDIR only
# moves where the file is written, never what it names.
# Set by the install rule beforehand: vorda_cfg_source, vorda_datadir.
if(IS_ABSOLUTE "${vorda_datadir}")
  set(dir "${vorda_datadir}/vorda")
else()
  set(dir "${CMAKE_INSTALL_PREFIX}/${vorda_datadir}/vorda")
endif()
file(READ "${vorda_cfg_source}" text)
# Line 13 is the dictionary directory; every other line stays as it is.
set(head "")
set(rest "${text}")
foreach(line RANGE 1 12)
  string(FIND "${rest}" "\n" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "${vorda_cfg_source} has fewer than 13 lines")
  endif()
  math(EXPR end "${end} + 1")
  string(SUBSTRING "${rest}" 0 ${end} piece)
  string(APPEND head "${piece}")
  string(SUBSTRING "${rest}" ${end} -1 rest)
endforeach()
string(FIND "${rest}" "\n" end)
if(end EQUAL -1)
  set(rest "\n")
else()
  string(SUBSTRING "${rest}" ${end} -1 rest)
endif()
set(target "$ENV{DESTDIR}${dir}/VORDA.CFG")
message(STATUS "Installing: ${target} (word lists: ${dir}/dict)")
file(WRITE "${target}" "${head}${dir}/dict${rest}")
# Listed with the other installed files (install_manifest.txt).
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
