# Lays out the sample update-server tree with the tools themselves, so that the sample and the
# tools cannot drift apart: every release folder under releases/, in version order, then the pack.
#   cmake -DTOOL=<hollowmere-server> -DEXAMPLES=<this folder> -DMARK=<client build's Md5.txt> -DOUT=<tree> -P make_update_server.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(GLOB releases RELATIVE ${EXAMPLES}/releases ${EXAMPLES}/releases/v*)
list(SORT releases COMPARE NATURAL)
foreach(version ${releases})
  execute_process(COMMAND ${TOOL} publish ${OUT} --from ${EXAMPLES}/releases/${version} --version ${version}
                          --build-mark ${MARK}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
execute_process(COMMAND ${TOOL} pack ${OUT} --from ${EXAMPLES}/pack OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
