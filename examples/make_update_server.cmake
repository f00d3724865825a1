# Lays out the sample update-server tree with the tools themselves, so that the sample and the
# tools cannot drift apart: every release folder under releases/, in version order (publish packs
# each *.bundle and *.manifest folder into a resource bundle, as it does for any release), then
# the pack, all signed with the sample publisher key of keys/ (the key client builds trust by
# default). Its signed index holds for ten years, so a build folder kept for long still runs the
# demo verified. MODULE (a module image) goes out as Hollowmere_HotFix.bytes with the release
# MODULE_RELEASE.
#   cmake -DTOOL=<hollowmere-server> -DEXAMPLES=<this folder> -DMARK=<client build's Md5.txt> -DOUT=<tree>
#         [-DMODULE=<module> -DMODULE_RELEASE=<version>] -P make_update_server.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(GLOB releases RELATIVE ${EXAMPLES}/releases ${EXAMPLES}/releases/v*)
list(SORT releases COMPARE NATURAL)
foreach(version ${releases})
  set(from ${EXAMPLES}/releases/${version})
  # The release that brings the newer build of the sample module is published from a copy of its
  # folder with the module in it as Hollowmere_HotFix.bytes, where a publisher's release has it.
  if(MODULE AND version STREQUAL MODULE_RELEASE)
    set(from ${OUT}.${version})
    file(REMOVE_RECURSE ${from})
    file(COPY ${EXAMPLES}/releases/${version}/ DESTINATION ${from})
    file(COPY_FILE ${MODULE} ${from}/Hollowmere_HotFix.bytes)
  endif()
  execute_process(COMMAND ${TOOL} publish ${OUT} --from ${from} --version ${version}
                          --build-mark ${MARK} --key ${EXAMPLES}/keys/sample-publisher.key --expires-in 3650d
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  if(NOT from STREQUAL ${EXAMPLES}/releases/${version})
    file(REMOVE_RECURSE ${from})
  endif()
endforeach()
execute_process(COMMAND ${TOOL} pack ${OUT} --from ${EXAMPLES}/pack --key ${EXAMPLES}/keys/sample-publisher.key --expires-in 3650d OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
