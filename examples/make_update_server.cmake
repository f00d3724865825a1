# Lays out the sample update-server tree with the tools themselves, so that the sample and the
# tools cannot drift apart: every release folder under releases/, in version order (publish packs
# each *.bundle and *.manifest folder into a resource bundle, as it does for any release), then
# the pack, all signed with the sample publisher key of keys/ (the key client builds trust by
# default). Its signed index holds for ten years, so a build folder kept for long still runs the
# demo verified.
#   cmake -DTOOL=<hollowmere-server> -DEXAMPLES=<this folder> -DMARK=<client build's Md5.txt> -DOUT=<tree> -P make_update_server.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(GLOB releases RELATIVE ${EXAMPLES}/releases ${EXAMPLES}/releases/v*)
list(SORT releases COMPARE NATURAL)
foreach(version ${releases})
  execute_process(COMMAND ${TOOL} publish ${OUT} --from ${EXAMPLES}/releases/${version} --version ${version}
                          --build-mark ${MARK} --key ${EXAMPLES}/keys/sample-publisher.key --expires-in 3650d
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
execute_process(COMMAND ${TOOL} pack ${OUT} --from ${EXAMPLES}/pack --key ${EXAMPLES}/keys/sample-publisher.key --expires-in 3650d OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
