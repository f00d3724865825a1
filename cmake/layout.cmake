# The programs find their own files from where they run (platform/system/install_layout.h): an
# installed program in <prefix>/bin uses <prefix>/share/hollowmere and <prefix>/lib/hollowmere.
# The build folder holds the same two folders as links to what the build and the checkout have,
# so a program run from the build folder finds the same names; `cmake --install` copies them.
set(HM_LAYOUT_DATA share/hollowmere)
set(HM_LAYOUT_LIB lib/hollowmere)
set(HM_PINUS_PACKAGES ${CMAKE_SOURCE_DIR}/tests/interop/pinus-server)
set(HM_NODE_MODULES_DIR ${CMAKE_SOURCE_DIR}/.deps/pinus/node_modules)

# name in the data folder -> where the build or the checkout has it
set(HM_LAYOUT_DATA_ENTRIES
    assets ${HM_ASSETS_DIR}
    sim ${HM_SIM_DIR}
    update-server ${HM_EXAMPLE_SERVER_DIR}
    desktop ${HM_DESKTOP_DIR}
    game-server ${CMAKE_SOURCE_DIR}/examples/game-server
    node_modules ${HM_NODE_MODULES_DIR})
set(HM_LAYOUT_LIB_ENTRIES
    Hollowmere.Host.dll ${HM_MANAGED_DIR}/Hollowmere.Host.dll
    Hollowmere.Host.xml ${HM_MANAGED_DIR}/Hollowmere.Host.xml
    libhm_dev_server.so ${CMAKE_BINARY_DIR}/libhm_dev_server.so)

function(_hm_link_entries folder)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/${folder})
  while(ARGN)
    list(POP_FRONT ARGN name target)
    set(link ${CMAKE_BINARY_DIR}/${folder}/${name})
    if(NOT IS_SYMLINK ${link})
      file(REMOVE_RECURSE ${link})
      file(CREATE_LINK ${target} ${link} SYMBOLIC)
    endif()
  endwhile()
endfunction()
_hm_link_entries(${HM_LAYOUT_DATA} ${HM_LAYOUT_DATA_ENTRIES})
_hm_link_entries(${HM_LAYOUT_LIB} ${HM_LAYOUT_LIB_ENTRIES})

# The install: the two programs, the demo's update-server module and the host API assembly that
# modules compile against, the app package, the simulated installs, the sample update-server tree,
# the desktop module folder and the sample game server with its Node packages.
install(TARGETS hollowmere hollowmere-server RUNTIME DESTINATION bin)
install(TARGETS hm_dev_server LIBRARY DESTINATION ${HM_LAYOUT_LIB})
install(FILES ${HM_MANAGED_DIR}/Hollowmere.Host.dll DESTINATION ${HM_LAYOUT_LIB})
# Its documentation comments beside it, where a module author's editor looks for them.
install(FILES ${HM_MANAGED_DIR}/Hollowmere.Host.xml DESTINATION ${HM_LAYOUT_LIB})
install(FILES ${HM_MANAGED_DIR}/Hollowmere.Host.dll.mdb DESTINATION ${HM_LAYOUT_LIB} OPTIONAL)
install(DIRECTORY ${HM_ASSETS_DIR}/ DESTINATION ${HM_LAYOUT_DATA}/assets)
install(DIRECTORY ${HM_SIM_DIR}/ DESTINATION ${HM_LAYOUT_DATA}/sim)
install(DIRECTORY ${HM_EXAMPLE_SERVER_DIR}/ DESTINATION ${HM_LAYOUT_DATA}/update-server)
install(DIRECTORY ${HM_DESKTOP_DIR}/ DESTINATION ${HM_LAYOUT_DATA}/desktop)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/game-server/ DESTINATION ${HM_LAYOUT_DATA}/game-server)
# The game server's packages as scripts/setup.sh installed them; without them, the lockfile beside
# lets `npm ci --prefix <prefix>/share/hollowmere` fetch them into the same place.
install(FILES ${HM_PINUS_PACKAGES}/package.json ${HM_PINUS_PACKAGES}/package-lock.json DESTINATION ${HM_LAYOUT_DATA})
install(DIRECTORY ${HM_NODE_MODULES_DIR}/ DESTINATION ${HM_LAYOUT_DATA}/node_modules USE_SOURCE_PERMISSIONS OPTIONAL)
