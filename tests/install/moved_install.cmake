# Installs the build into <scratch>/first, moves it to <scratch>/moved and runs the programs from
# there; the scratch folder is a fresh one outside the checkout (under TMPDIR or /tmp).
# -DBUILD= the build folder, -DSOURCE= the checkout, -DOBJCOPY= objcopy
set(tmp /tmp)
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(tmp "$ENV{TMPDIR}")
endif()
string(RANDOM LENGTH 12 tag)
set(WORK ${tmp}/hollowmere-install-${tag})
file(MAKE_DIRECTORY ${WORK})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  WORKING_DIRECTORY ${WORK})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(output "${out}${err}" PARENT_SCOPE)
endfunction()

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/first)
file(RENAME ${WORK}/first ${WORK}/moved)
set(prefix ${WORK}/moved)

foreach(f bin/hollowmere bin/hollowmere-server lib/hollowmere/libhm_dev_server.so
          lib/hollowmere/Hollowmere.Host.dll share/hollowmere/assets share/hollowmere/sim/android/base.apk
          share/hollowmere/update-server share/hollowmere/desktop/Hollowmere_HotFix/Hollowmere_HotFix.dll
          share/hollowmere/game-server/app.js share/hollowmere/package-lock.json)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "the install lacks ${f}")
  endif()
endforeach()

# No checkout or build path in what the programs load (debugging information, which a package
# strips, is left out of the look): the checkout's path is a prefix of the build folder's too.
foreach(f bin/hollowmere bin/hollowmere-server lib/hollowmere/libhm_dev_server.so)
  get_filename_component(name ${f} NAME)
  run("objcopy ${f}" ${OBJCOPY} --strip-debug ${prefix}/${f} ${WORK}/${name}.loaded)
  file(STRINGS ${WORK}/${name}.loaded texts)
  string(FIND "${texts}" "${SOURCE}" at)
  if(NOT at EQUAL -1)
    string(SUBSTRING "${texts}" ${at} 200 found)
    message(FATAL_ERROR "${f} names the checkout: ${found}")
  endif()
endforeach()

run("hollowmere-server --help" ${prefix}/bin/hollowmere-server --help)
if(NOT output MATCHES "publish")
  message(FATAL_ERROR "hollowmere-server --help says:\n${output}")
endif()

# The whole demo: the simulated phone's first start against the installed update-server tree,
# the module from the installed packaged content, the game server from the installed packages.
run("hollowmere demo" ${prefix}/bin/hollowmere demo --data-dir ${WORK}/data --game-data ${WORK}/game)
string(FIND "${output}" "InitGame" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the demo from the moved install did not reach the module:\n${output}")
endif()
string(FIND "${output}" "${SOURCE}" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the demo from the moved install used a checkout path:\n${output}")
endif()
message(STATUS "the install ran from ${prefix}")
file(REMOVE_RECURSE ${WORK})
